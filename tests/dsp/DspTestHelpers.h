/*
 * Shared helpers for the DSP tests: they build a ProcessSpec, fill buffers with a deterministic
 * sine or seeded noise, offer a modulation source whose block the test writes directly, and
 * compare audio blocks bit for bit. sameBits goes through bitsOf, so it tells -0 from +0 and one
 * NaN bit pattern from another, and it reports the first sample that differs. rms gives the level
 * of one plain array, summed in double.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace brazzle::test
{
inline juce::dsp::ProcessSpec makeSpec (double sampleRate, int maximumBlockSize, int numChannels)
{
    // The fields go in ProcessSpec's order: sample rate, maximum block size, channel count.
    return { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
}

inline void fillWithSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude = 0.5f)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (channel, n, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * n / sampleRate
                                                                        + 0.3 * channel));
}

inline void fillWithNoise (juce::AudioBuffer<float>& buffer, int seed, float amplitude = 0.5f)
{
    // The same seed always gives the same sequence, so two paths fed with it see identical noise.
    // All channels draw from one generator, so channel 1 carries on where channel 0 stopped.
    juce::Random random (seed);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (channel, n, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

/** A modulation source that hands out a block its owner fills directly. */
template <typename Source>
struct FixedModulationSource  : Source
{
    FixedModulationSource (int numChannels, int numSamples) : buffer (numChannels, numSamples)
    {
        // The buffer starts cleared, so the source hands out silence until its owner writes into
        // buffer.
        buffer.clear();
    }

    juce::dsp::AudioBlock<float> getBlock() override  { return juce::dsp::AudioBlock<float> (buffer); }

    juce::AudioBuffer<float> buffer;
};

/** A sample's bits, for comparisons that tell -0 from +0 and one NaN from another. */
inline std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    // memcpy copies the float's bytes into the integer, so the comparison sees the exact bit
    // pattern.
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

/** Whether two blocks hold the same samples bit for bit; the first difference if not. */
inline ::testing::AssertionResult sameBits (const juce::dsp::AudioBlock<const float>& actual,
                                            const juce::dsp::AudioBlock<const float>& expected)
{
    // The shapes are checked first, so the sample loop never reads past the end of the shorter
    // block.
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "shape " << actual.getNumChannels() << "x" << actual.getNumSamples() << " vs "
                                             << expected.getNumChannels() << "x" << expected.getNumSamples();

    for (size_t channel = 0; channel < actual.getNumChannels(); ++channel)
        for (size_t n = 0; n < actual.getNumSamples(); ++n)
            if (bitsOf (actual.getSample ((int) channel, (int) n)) != bitsOf (expected.getSample ((int) channel, (int) n)))
                return ::testing::AssertionFailure() << "channel " << channel << ", sample " << n << ": "
                                                     << actual.getSample ((int) channel, (int) n) << " vs "
                                                     << expected.getSample ((int) channel, (int) n);

    return ::testing::AssertionSuccess();
}

inline float rms (const float* samples, int numSamples)
{
    double sum = 0.0;

    // The sum is kept in double for precision over long spans. An empty span gives NaN from 0/0.
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];

    return (float) std::sqrt (sum / numSamples);
}
} // namespace brazzle::test
