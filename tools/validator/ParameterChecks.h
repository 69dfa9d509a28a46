#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** The parameters' text forms as a host uses them: value to text and back, and
    whatever a user may type. */
void runParameterChecks (ValidationContext& ctx);
} // namespace brazzle::validator
