#pragma once

#include "ProcessorMembers.h"

namespace qv
{
/** Runs each member processor on the same input and writes each member's result into
    its own slice of an internal buffer. Combining the slices is left to the owner.

    Slice i holds channels i * N to i * N + N - 1 of the buffer, N being the channel count
    given to prepare. A block with more channels or samples than were prepared is only
    processed as far as the buffer reaches.
*/
template <typename SampleType, typename... Processors>
class ProcessorParallel : public detail::ProcessorMembers<Processors...>
{
    using Members = detail::ProcessorMembers<Processors...>;

public:
    using Members::numProcessors;

    ProcessorParallel() = default;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        numChannels = spec.numChannels;
        numSamplesProcessed = 0;
        buffer.setSize ((int) (numProcessors * numChannels), (int) spec.maximumBlockSize);
        buffer.clear();

        this->prepareMembers (spec);
    }

    /** Clears the slices and every member's signal history and keeps the settings;
        allocates nothing. */
    void reset() noexcept
    {
        buffer.clear();
        this->resetMembers();
    }

    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        static_assert (std::is_same_v<typename ProcessContext::SampleType, SampleType>);

        const auto& input = context.getInputBlock();

        jassert (input.getNumChannels() <= numChannels);
        jassert (input.getNumSamples() <= (size_t) buffer.getNumSamples());

        const auto channelsToUse = juce::jmin (input.getNumChannels(), numChannels);
        numSamplesProcessed = juce::jmin (input.getNumSamples(), (size_t) buffer.getNumSamples());

        const auto memberInput = input.getSubsetChannelBlock (0, channelsToUse)
                                      .getSubBlock (0, numSamplesProcessed);
        size_t index = 0;

        boost::hana::for_each (this->processors, [&] (auto& processor)
        {
            auto slice = getSlice (index++).getSubsetChannelBlock (0, channelsToUse);
            processor.process (juce::dsp::ProcessContextNonReplacing<SampleType> (memberInput, slice));
        });
    }

    /** Member i's output of the last block: N channels, as many samples as were processed. */
    juce::dsp::AudioBlock<SampleType> getSlice (size_t index) noexcept
    {
        jassert (index < numProcessors);

        return juce::dsp::AudioBlock<SampleType> (buffer)
                   .getSubsetChannelBlock (index * numChannels, numChannels)
                   .getSubBlock (0, numSamplesProcessed);
    }

    /** Member i's slice for a block of the given length, whether or not the members
        ran on that block. */
    juce::dsp::AudioBlock<SampleType> getSlice (size_t index, size_t numSamples) noexcept
    {
        jassert (index < numProcessors && numSamples <= (size_t) buffer.getNumSamples());
        return juce::dsp::AudioBlock<SampleType> (buffer)
                   .getSubsetChannelBlock (index * numChannels, numChannels)
                   .getSubBlock (0, juce::jmin (numSamples, (size_t) buffer.getNumSamples()));
    }

    /** For an owner that has written the slices of a block itself, for instance by
        running two members in one loop: getSlice (index) then covers that block. */
    void setNumSamplesWritten (size_t numSamples) noexcept
    {
        jassert (numSamples <= (size_t) buffer.getNumSamples());
        numSamplesProcessed = juce::jmin (numSamples, (size_t) buffer.getNumSamples());
    }

    juce::AudioBuffer<SampleType>& getBuffer() noexcept  { return buffer; }

private:
    juce::AudioBuffer<SampleType> buffer;
    size_t numChannels = 0, numSamplesProcessed = 0;
};
} // namespace qv
