/*
 * Runs two channels of noise through qv::FixedDelay in a repeating pattern of uneven block sizes,
 * once in place and once from a separate input block. It then checks every output sample and the
 * history the line keeps. Finally it checks that reset() leaves the history flat.
 */
#include "DspTestHelpers.h"
#include "dsp/FixedDelay.h"

#include <gtest/gtest.h>

namespace
{
using brazzle::test::fillWithNoise;
using brazzle::test::makeSpec;

// Blocks shorter than the delay, as long, and longer, in place and into another block:
// every sample comes out exactly the delay later, and the history shows the last ones
// that went in.
TEST (FixedDelay, DelaysEverySampleExactlyWhateverTheBlockSizes)
{
    constexpr int delay = 32;
    constexpr int length = 4000;
    juce::AudioBuffer<float> input (2, length);
    fillWithNoise (input, 7);

    for (const bool inPlace : { true, false })
    {
        qv::FixedDelay<float> line (delay);
        line.prepare (makeSpec (48000.0, 512, 2));

        juce::AudioBuffer<float> output (2, length);
        output.makeCopyOf (input);
        juce::dsp::AudioBlock<float> in (input), out (output);
        // The sizes fall just below, at and above the delay of 32 and reach the prepared 512, so
        // the delay wraps inside blocks and across block boundaries. The pattern repeats until
        // 4000 samples are used, and jmin clips the last block.
        const int sizes[] = { 1, 31, 32, 33, 5, 100, 512, 17, 64 };

        for (int start = 0, i = 0; start < length; ++i)
        {
            const auto size = (size_t) juce::jmin (sizes[i % 9], length - start);
            auto outBlock = out.getSubBlock ((size_t) start, size);

            if (inPlace)
                line.process (juce::dsp::ProcessContextReplacing<float> (outBlock));
            else
                line.process (juce::dsp::ProcessContextNonReplacing<float> (in.getSubBlock ((size_t) start, size), outBlock));

            start += (int) size;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int n = 0; n < length; ++n)
                ASSERT_EQ (output.getSample (ch, n), n < delay ? 0.0f : input.getSample (ch, n - delay)) << inPlace << " " << n;

            for (int n = 0; n < delay; ++n)
                ASSERT_EQ (line.getHistory().getSample (ch, n), input.getSample (ch, length - delay + n));
        }

        line.reset();
        // A min-max range of zero length means every history sample holds the same value.
        EXPECT_EQ (line.getHistory().findMinAndMax().getLength(), 0.0f);
    }
}
} // namespace
