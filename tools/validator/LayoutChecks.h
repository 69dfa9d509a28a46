#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** The channel layouts a host may ask for: accepted ones applied and run, refused ones
    left alone. */
void runLayoutChecks (ValidationContext& ctx);
} // namespace brazzle::validator
