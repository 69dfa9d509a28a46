#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstring>

namespace qv
{
/** A delay by a whole number of samples, the same on every channel: the signals that
    bypass a processing path are delayed by that path's own delay, so that the two meet
    in time again.

    The history is kept oldest sample first, so that a block moves through it with a
    few block copies instead of a ring index per sample; the samples come out bit for
    bit. A separate input block is read before the output is written, so the two may
    be the same memory.
*/
template <typename SampleType>
class FixedDelay
{
public:
    explicit FixedDelay (int delayInSamples) noexcept
        : delay (static_cast<size_t> (delayInSamples))
    {
        jassert (delayInSamples > 0);
    }

    /** Sizes the history for the channels and clears it. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        history.setSize (static_cast<int> (spec.numChannels), static_cast<int> (delay));
        scratch.setSize (1, static_cast<int> (delay));
        reset();
    }

    /** Clears the history; allocates nothing. */
    void reset() noexcept
    {
        history.clear();
    }

    /** The last samples that went in, oldest first, for one channel: the input that a
        processor of the same delay would still have to put out. */
    juce::dsp::AudioBlock<const SampleType> getHistory() const noexcept
    {
        return juce::dsp::AudioBlock<const SampleType> (history);
    }

    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& input = context.getInputBlock();
        const auto& output = context.getOutputBlock();

        jassert (input.getNumSamples() == output.getNumSamples());
        jassert (output.getNumChannels() <= (size_t) history.getNumChannels());

        const auto numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels(), (size_t) history.getNumChannels());

        for (size_t channel = 0; channel < numChannels; ++channel)
            processChannel (input.getChannelPointer (channel), output.getChannelPointer (channel),
                            history.getWritePointer ((int) channel), output.getNumSamples());
    }

private:
    void processChannel (const SampleType* in, SampleType* out, SampleType* past, size_t numSamples) noexcept
    {
        auto* newest = scratch.getWritePointer (0);
        constexpr auto size = sizeof (SampleType);

        if (numSamples >= delay)
        {
            std::memcpy (newest, in + numSamples - delay, delay * size);
            std::memmove (out + delay, in, (numSamples - delay) * size);
            std::memcpy (out, past, delay * size);
            std::memcpy (past, newest, delay * size);
            return;
        }

        std::memcpy (newest, in, numSamples * size);
        std::memcpy (out, past, numSamples * size);
        std::memmove (past, past + numSamples, (delay - numSamples) * size);
        std::memcpy (past + delay - numSamples, newest, numSamples * size);
    }

    size_t delay;
    juce::AudioBuffer<SampleType> history;
    juce::AudioBuffer<SampleType> scratch;

    JUCE_DECLARE_NON_COPYABLE (FixedDelay)
};
} // namespace qv
