#pragma once

#include "ValidationContext.h"

namespace brazzle::validator
{
/** Several host threads at once: state restored from a background thread while the
    editor is open and audio runs, and parameters moved on the message thread while
    the audio thread reads them. */
void runConcurrencyChecks (ValidationContext& ctx);
} // namespace brazzle::validator
