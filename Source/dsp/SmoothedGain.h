#pragma once

#include <juce_dsp/juce_dsp.h>

#include <type_traits>

namespace qv::detail
{
/** How many of a moving smoothed value's next values are computed at a time. They
    live on the stack, so a host that hands over a very large block must not be
    able to make this grow with it. */
inline constexpr size_t smoothedGainChunkSize = 256;

/** Takes a smoothed value's next numSamples values a bounded piece at a time, the piece
    on the stack, and hands each piece to use (offset, values, length) in turn. */
template <typename SmoothedValueType, typename Use>
void forNextValuesInPieces (SmoothedValueType& value, size_t numSamples, Use&& use) noexcept
{
    using ValueType = std::decay_t<decltype (value.getNextValue())>;
    ValueType values[smoothedGainChunkSize];

    for (size_t offset = 0; offset < numSamples; offset += smoothedGainChunkSize)
    {
        const auto length = juce::jmin (smoothedGainChunkSize, numSamples - offset);

        for (size_t i = 0; i < length; ++i)
            values[i] = value.getNextValue();

        use (offset, values, length);
    }
}

/** Multiplies every channel of a block by the successive values of a smoothed value,
    advancing the value once per sample index (not once per channel sample). */
template <typename SmoothedValueType, typename SampleType>
void applySmoothedGain (SmoothedValueType& value, const juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (! value.isSmoothing())
    {
        // Unity changes nothing, not even a NaN's payload.
        if (value.getTargetValue() != SampleType (1))
            block.multiplyBy (value.getTargetValue());

        return;
    }

    if (numChannels == 1)
    {
        auto* samples = block.getChannelPointer (0);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] *= value.getNextValue();

        return;
    }

    forNextValuesInPieces (value, numSamples, [&block, numChannels] (size_t offset, const SampleType* gains, size_t length)
    {
        for (size_t channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::multiply (block.getChannelPointer (channel) + offset, gains, (int) length);
    });
}
} // namespace qv::detail
