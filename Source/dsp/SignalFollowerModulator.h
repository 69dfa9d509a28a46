#pragma once

#include "ModulationSubscription.h"
#include "PoleSmoothedValue.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qv
{
/** A modulation source that follows its input: a one-pole low-pass of each channel's
    samples (no rectification), then a per-channel fractional delay whose length the
    owner sets, for a stereo spread of the modulation.
*/
template <typename SampleType>
class SignalFollowerModulator  : public ModulationSource<SampleType>
{
public:
    /** A delay of up to 100 ms with linear interpolation between samples. Longer delay
        times than the buffer holds are limited to what it holds. */
    class FractionalDelayLine
    {
    public:
        explicit FractionalDelayLine (SampleType startDelayMs) noexcept
            : delayTimeMs (50.0f, startDelayMs)
        {
        }

        void prepare (double newSampleRate)
        {
            sampleRate = newSampleRate;
            delayTimeMs.reset (sampleRate);

            const auto required = (int) std::ceil (sampleRate * 0.001 * 100.0);
            const auto length = smallestPowerOfTwoNotBelow (required);

            buffer.setSize (1, length);
            buffer.clear();
            mask = length - 1;
            writeIndex = 0;
        }

        /** Clears the history and keeps the delay and its glide; allocates nothing. */
        void reset() noexcept
        {
            buffer.clear();
            writeIndex = 0;
        }

        /** The delay in milliseconds; a change glides over 50 ms. */
        void setTargetValue (SampleType newDelayMs) noexcept
        {
            delayTimeMs.setTargetValue (newDelayMs);
        }

        void process (SampleType* samples, size_t numSamples) noexcept
        {
            const auto length = buffer.getNumSamples();

            if (length < 2)
                return;

            auto* history = buffer.getWritePointer (0);
            const auto longestDelay = static_cast<SampleType> (length - 2);

            auto split = [&] (SampleType ms) noexcept
            {
                const auto delay = juce::jlimit (SampleType (0), longestDelay,
                                                 static_cast<SampleType> (static_cast<double> (ms) * 0.001 * sampleRate));
                const auto whole = (int) delay;
                return std::make_pair (whole, delay - static_cast<SampleType> (whole));
            };

            // whole + 1 is at most the length, a power of two, so masking wraps the
            // older index as adding the length to a negative one would.
            auto tap = [&] (size_t n, int whole, SampleType fraction, double complement) noexcept
            {
                history[writeIndex] = samples[n];
                const auto older = (writeIndex - whole - 1) & mask;

                samples[n] = static_cast<SampleType> (complement * static_cast<double> (history[(older + 1) & mask])
                                                      + static_cast<double> (fraction * history[older]));

                writeIndex = (writeIndex + 1) & mask;
            };

            // A settled delay is split into its whole and fractional part once per block.
            if (! delayTimeMs.isSmoothing())
            {
                const auto [whole, fraction] = split (delayTimeMs.getTargetValue());
                const auto complement = 1.0 - static_cast<double> (fraction);

                for (size_t n = 0; n < numSamples; ++n)
                    tap (n, whole, fraction, complement);

                return;
            }

            for (size_t n = 0; n < numSamples; ++n)
            {
                const auto [whole, fraction] = split (delayTimeMs.getNextValue());
                tap (n, whole, fraction, 1.0 - static_cast<double> (fraction));
            }
        }

        /** Takes the samples into the history and moves the delay's glide on, exactly
            as process does, without reading anything back: for blocks whose delayed
            signal nobody uses. */
        void write (const SampleType* samples, size_t numSamples) noexcept
        {
            if (buffer.getNumSamples() < 2)
                return;

            auto* history = buffer.getWritePointer (0);
            const bool gliding = delayTimeMs.isSmoothing();

            for (size_t n = 0; n < numSamples; ++n)
            {
                if (gliding)
                    delayTimeMs.getNextValue();

                history[writeIndex] = samples[n];
                writeIndex = (writeIndex + 1) & mask;
            }
        }

        double sampleRate = 0.0;
        int writeIndex = 0;
        int mask = 0;
        PoleSmoothedValue<SampleType> delayTimeMs;
        juce::AudioBuffer<SampleType> buffer;

    private:
        static int smallestPowerOfTwoNotBelow (int value) noexcept
        {
            auto v = (unsigned int) juce::jmax (1, value) - 1u;
            v |= v >> 1;
            v |= v >> 2;
            v |= v >> 4;
            v |= v >> 8;
            v |= v >> 16;
            return (int) (v + 1u);
        }

        JUCE_DECLARE_NON_COPYABLE (FractionalDelayLine)
    };

    SignalFollowerModulator() = default;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        const auto numChannels = (int) spec.numChannels;

        smoothingCoefficient = static_cast<SampleType> (std::exp (-ln100 / (static_cast<double> (smoothingTimeMs) * spec.sampleRate * 0.001)));

        if (envelopes.size() != (size_t) numChannels)
            envelopes.assign ((size_t) numChannels, SampleType (0));

        while (delayLines.size() < numChannels)
            delayLines.add (new FractionalDelayLine (initialDelayMs));

        for (auto* line : delayLines)
            line->prepare (spec.sampleRate);

        outputBuffer.setSize (numChannels, (int) spec.maximumBlockSize);
        outputBuffer.clear();
        outputBlock = {};
    }

    /** Clears the envelopes, the delay lines and the last output block and keeps the
        settings; allocates nothing. */
    void reset() noexcept
    {
        std::fill (envelopes.begin(), envelopes.end(), SampleType (0));

        for (auto* line : delayLines)
            line->reset();

        outputBuffer.clear();
    }

    /** Follows the block (which is only read) and hands the result to every subscriber.
        Only as many channels and samples as were prepared are followed. */
    void process (const juce::dsp::AudioBlock<const SampleType>& block) noexcept
    {
        const auto followed = follow (block, [] (FractionalDelayLine& line, SampleType* samples, size_t numSamples)
        {
            line.process (samples, numSamples);
        });

        outputBlock = followed;

        for (auto* subscription : this->subscriptions)
            subscription->block = subscription->source->getBlock();
    }

    /** Follows the block as process does, so that the envelopes and the delay lines
        end exactly where they would, but makes no output: for blocks in which no
        subscriber uses the modulation. The subscribers receive an empty block, which
        they take for silence. */
    void advance (const juce::dsp::AudioBlock<const SampleType>& block) noexcept
    {
        follow (block, [] (FractionalDelayLine& line, const SampleType* samples, size_t numSamples)
        {
            line.write (samples, numSamples);
        });

        outputBlock = {};

        for (auto* subscription : this->subscriptions)
            subscription->block = {};
    }

    juce::dsp::AudioBlock<SampleType> getBlock() override  { return outputBlock; }

    float smoothingTimeMs = 10.0f;
    SampleType smoothingCoefficient = 0;
    std::vector<SampleType> envelopes;
    SampleType initialDelayMs = 0;
    juce::OwnedArray<FractionalDelayLine> delayLines;
    juce::AudioBuffer<SampleType> outputBuffer;
    juce::dsp::AudioBlock<SampleType> outputBlock;

private:
    static constexpr double ln100 = 4.605170185988091;

    /** Runs each channel's envelope over the block into the output buffer and hands it
        to the channel's delay line as delay (line, samples, count) does; returns the
        followed part of the buffer. */
    template <typename Delay>
    juce::dsp::AudioBlock<SampleType> follow (const juce::dsp::AudioBlock<const SampleType>& block, Delay&& delay) noexcept
    {
        jassert (block.getNumChannels() <= envelopes.size());
        jassert (block.getNumSamples() <= (size_t) outputBuffer.getNumSamples());

        const auto numChannels = juce::jmin (block.getNumChannels(), envelopes.size());
        const auto numSamples = juce::jmin (block.getNumSamples(), (size_t) outputBuffer.getNumSamples());

        const auto coefficient = smoothingCoefficient;
        auto step = [coefficient] (SampleType envelope, SampleType input) noexcept { return (envelope - input) * coefficient + input; };

        // Two channels at a time, so that their recursions overlap.
        size_t channel = 0;

        for (; channel + 1 < numChannels; channel += 2)
        {
            const auto* input0 = block.getChannelPointer (channel);
            const auto* input1 = block.getChannelPointer (channel + 1);
            auto* output0 = outputBuffer.getWritePointer ((int) channel);
            auto* output1 = outputBuffer.getWritePointer ((int) channel + 1);
            auto envelope0 = envelopes[channel];
            auto envelope1 = envelopes[channel + 1];

            for (size_t n = 0; n < numSamples; ++n)
            {
                const auto x0 = input0[n];
                const auto x1 = input1[n];
                envelope0 = step (envelope0, x0);
                envelope1 = step (envelope1, x1);
                output0[n] = envelope0;
                output1[n] = envelope1;
            }

            envelopes[channel] = envelope0;
            envelopes[channel + 1] = envelope1;
        }

        if (channel < numChannels)
        {
            const auto* input = block.getChannelPointer (channel);
            auto* output = outputBuffer.getWritePointer ((int) channel);
            auto envelope = envelopes[channel];

            for (size_t n = 0; n < numSamples; ++n)
                output[n] = envelope = step (envelope, input[n]);

            envelopes[channel] = envelope;
        }

        for (channel = 0; channel < numChannels; ++channel)
            delay (*delayLines.getUnchecked ((int) channel), outputBuffer.getWritePointer ((int) channel), numSamples);

        return numChannels == 0 ? juce::dsp::AudioBlock<SampleType>()
                                : juce::dsp::AudioBlock<SampleType> (outputBuffer).getSubsetChannelBlock (0, numChannels)
                                                                                  .getSubBlock (0, numSamples);
    }
};
} // namespace qv
