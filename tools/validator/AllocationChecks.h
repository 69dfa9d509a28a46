#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** Counts the heap allocations made on the audio thread inside the hosted plug-in's
    processBlock, after a warm-up, with parameters moving between blocks. */
void runAllocationChecks (ValidationContext& ctx);
} // namespace brazzle::validator
