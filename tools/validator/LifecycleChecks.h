#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** What a host asks right after loading: latency and tail, the programs, and the
    editor opened and closed, also while audio runs. */
void runLifecycleChecks (ValidationContext& ctx);
} // namespace brazzle::validator
