#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** Audio through the plug-in: every sample rate and block size under random
    automation, a rate change without release, and blocks longer than announced. */
void runProcessingChecks (ValidationContext& ctx);
} // namespace brazzle::validator
