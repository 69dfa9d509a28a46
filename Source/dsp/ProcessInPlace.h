#pragma once

#include <juce_dsp/juce_dsp.h>

namespace qv::detail
{
/** The block that a processor working in place runs on: the context's output block,
    with the input block's samples copied into it first when the context keeps them
    apart. */
template <typename ProcessContext>
typename ProcessContext::AudioBlockType blockToProcessInPlace (const ProcessContext& context) noexcept
{
    const auto& output = context.getOutputBlock();

    if constexpr (ProcessContext::usesSeparateInputAndOutputBlocks())
        output.copyFrom (context.getInputBlock());

    return output;
}
} // namespace qv::detail
