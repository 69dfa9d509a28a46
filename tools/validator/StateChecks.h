#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** The host's saved state: read and restored, parameters coming back, the state read
    after a restore identical to the one restored, and unusable plug-in data ignored. */
void runStateChecks (ValidationContext& ctx);
} // namespace brazzle::validator
