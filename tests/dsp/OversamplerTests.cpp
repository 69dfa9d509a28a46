#include "DspTestHelpers.h"
#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <cstring>

// The oversampler against the framework's, which it must match bit for bit: up-sampled
// blocks, down-sampled output and latency, for every order the plug-in uses, mono,
// stereo and a third channel, blocks of every size, and signals that bring the states
// into the snap-to-zero range and out again.
namespace
{
using FrameworkOversampler = juce::dsp::Oversampling<float>;
using brazzle::test::sameBits;
} // namespace

TEST (PolyphaseOversampler, MatchesTheFrameworksOversamplerBitForBit)
{
    // Loud, tiny (states snap to zero), silent, loud again.
    constexpr float amplitudes[] = { 0.7f, 1.0e-9f, 0.0f, 0.0f, 0.9f, 2.0e-8f, 0.3f };

    for (const size_t order : { 0u, 1u, 2u, 3u, 4u })
    {
        for (const size_t numChannels : { 1u, 2u, 3u })
        {
            for (const int blockSize : { 1, 7, 64, 512 })
            {
                SCOPED_TRACE ("order " + std::to_string (order) + ", " + std::to_string (numChannels) + " channels, blocks of "
                              + std::to_string (blockSize));

                FrameworkOversampler expected (numChannels, order, FrameworkOversampler::filterHalfBandPolyphaseIIR, false, true);
                expected.initProcessing ((size_t) blockSize);
                qv::PolyphaseOversampler actual;
                actual.prepare (numChannels, order, (size_t) blockSize);

                ASSERT_EQ (actual.getLatencyInSamples(), expected.getLatencyInSamples());
                ASSERT_EQ (actual.getOversamplingFactor(), expected.getOversamplingFactor());

                for (size_t block = 0; block < std::size (amplitudes); ++block)
                {
                    juce::AudioBuffer<float> input ((int) numChannels, blockSize);
                    brazzle::test::fillWithNoise (input, 500 + (int) block, amplitudes[block]);
                    auto expectedOutput = input, actualOutput = input;

                    auto expectedUp = expected.processSamplesUp (juce::dsp::AudioBlock<const float> (input));
                    auto actualUp = actual.processSamplesUp (juce::dsp::AudioBlock<const float> (input));
                    ASSERT_TRUE (sameBits (actualUp, expectedUp)) << "up, block " << block;

                    // Something to bring down that is not just what went up.
                    for (auto* up : { &expectedUp, &actualUp })
                        for (size_t channel = 0; channel < up->getNumChannels(); ++channel)
                            for (size_t n = 0; n < up->getNumSamples(); ++n)
                                up->setSample ((int) channel, (int) n, std::tanh (3.0f * up->getSample ((int) channel, (int) n)));

                    juce::dsp::AudioBlock<float> expectedBlock (expectedOutput), actualBlock (actualOutput);
                    expected.processSamplesDown (expectedBlock);
                    actual.processSamplesDown (actualBlock);
                    ASSERT_TRUE (sameBits (actualBlock, expectedBlock)) << "down, block " << block;
                }
            }
        }
    }
}

TEST (PolyphaseOversampler, ResetReturnsToTheStartAndFewerChannelsLeaveTheOthersAlone)
{
    FrameworkOversampler expected (2, 2, FrameworkOversampler::filterHalfBandPolyphaseIIR, false, true);
    expected.initProcessing (64);
    qv::PolyphaseOversampler actual;
    actual.prepare (2, 2, 64);

    for (int block = 0; block < 6; ++block)
    {
        // A block of the left channel only in the middle, a reset after the fourth.
        const int numChannels = block == 2 ? 1 : 2;
        juce::AudioBuffer<float> input (numChannels, 64);
        brazzle::test::fillWithNoise (input, 600 + block, 0.5f);
        auto expectedOutput = input, actualOutput = input;

        if (block == 4)
        {
            expected.reset();
            actual.reset();
        }

        auto expectedUp = expected.processSamplesUp (juce::dsp::AudioBlock<const float> (input));
        auto actualUp = actual.processSamplesUp (juce::dsp::AudioBlock<const float> (input));
        ASSERT_TRUE (sameBits (actualUp.getSubsetChannelBlock (0, (size_t) numChannels),
                               expectedUp.getSubsetChannelBlock (0, (size_t) numChannels))) << "up, block " << block;

        juce::dsp::AudioBlock<float> expectedBlock (expectedOutput), actualBlock (actualOutput);
        expected.processSamplesDown (expectedBlock);
        actual.processSamplesDown (actualBlock);
        ASSERT_TRUE (sameBits (actualBlock, expectedBlock)) << "down, block " << block;
    }
}
