#include "DspTestHelpers.h"
#include "dsp/SignalFollowerModulator.h"

#include <gtest/gtest.h>

using brazzle::test::makeSpec;

namespace
{
using Follower = qv::SignalFollowerModulator<float>;
using Subscription = qv::ModulationSubscription<float>;

// The follower takes a read-only block, so the buffer is wrapped as AudioBlock<const float>.
void process (Follower& follower, const juce::AudioBuffer<float>& buffer)
{
    follower.process (juce::dsp::AudioBlock<const float> (buffer));
}

// Reference recursion starting from 0: y[n] = (y[n-1] - x[n]) * c + x[n]. With c = 0.9 and a
// constant input of 1, it gives 0.1, 0.19, 0.271 and so on, and the remaining gap shrinks by c
// each sample. Exact comparisons against it mean this order of operations is part of what the
// tests require.
std::vector<float> followerSignal (const float* input, int numSamples, float coefficient)
{
    std::vector<float> envelope ((size_t) numSamples);
    float state = 0.0f;

    for (int n = 0; n < numSamples; ++n)
    {
        state = (state - input[n]) * coefficient + input[n];
        envelope[(size_t) n] = state;
    }

    return envelope;
}
} // namespace

TEST (SignalFollower, StepReaches099AfterTenMilliseconds)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        // Ten milliseconds in samples: 441 at 44.1 kHz, 480 at 48 kHz, 960 at 96 kHz and 1920 at
        // 192 kHz.
        const auto steps = (int) (10.0 * sampleRate * 0.001);

        Follower follower;
        follower.prepare (makeSpec (sampleRate, steps, 2));
        // 4.605170185988091 is ln 100, so the coefficient is exp(-ln 100 / steps). Raised to the
        // power steps it gives 0.01, which means a unit step closes 99% of its gap in exactly 10
        // ms.
        EXPECT_EQ (follower.smoothingCoefficient, (float) std::exp (-4.605170185988091 / (10.0 * sampleRate * 0.001)));

        juce::AudioBuffer<float> step (2, steps);
        juce::FloatVectorOperations::fill (step.getWritePointer (0), 1.0f, steps);
        juce::FloatVectorOperations::fill (step.getWritePointer (1), 1.0f, steps);
        process (follower, step);

        const auto block = follower.getBlock();
        ASSERT_EQ (block.getNumSamples(), (size_t) steps);
        EXPECT_NEAR (std::pow ((double) follower.smoothingCoefficient, steps), 0.01, 1.0e-6);

        // The recursion rounds at every sample, which leaves it a few ulps from 0.99.
        EXPECT_NEAR (block.getSample (0, steps - 1), 0.99f, 1.0e-6f);
        // Both channels received the same step, so they must produce identical envelopes.
        EXPECT_EQ (block.getSample (1, steps - 1), block.getSample (0, steps - 1));
        // One sample earlier the envelope is still below 0.99, so the step does not arrive early.
        EXPECT_LT (block.getSample (0, steps - 2), 0.99f);
    }
}

TEST (SignalFollower, ZeroDelayGivesTheFollowerSignalOfTheSameSample)
{
    Follower follower;
    follower.prepare (makeSpec (48000.0, 512, 2));

    juce::AudioBuffer<float> input (2, 512);
    brazzle::test::fillWithNoise (input, 4);
    process (follower, input);

    for (int channel = 0; channel < 2; ++channel)
    {
        // With no initial delay, the output must equal the reference envelope of the same sample
        // on each channel, bit for bit.
        const auto expected = followerSignal (input.getReadPointer (channel), 512, follower.smoothingCoefficient);

        for (int n = 0; n < 512; ++n)
            ASSERT_EQ (follower.getBlock().getSample (channel, n), expected[(size_t) n]) << channel << ", " << n;
    }
}

TEST (SignalFollower, DelayOfTwoAndAHalfSamplesAveragesTheSamplesTwoAndThreeBack)
{
    Follower follower;
    // At 1 kHz, 2.5 ms is 2.5 samples. The expected value is the midpoint between the envelope two
    // and three samples back, so the fractional part is read by linear interpolation.
    follower.initialDelayMs = 2.5f;
    follower.prepare (makeSpec (1000.0, 64, 1));

    juce::AudioBuffer<float> input (1, 64);
    brazzle::test::fillWithNoise (input, 6);
    process (follower, input);

    const auto envelope = followerSignal (input.getReadPointer (0), 64, follower.smoothingCoefficient);
    // Envelope samples before the start count as 0, as from a delay line that starts cleared.
    auto at = [&] (int n) { return n < 0 ? 0.0f : envelope[(size_t) n]; };

    for (int n = 0; n < 64; ++n)
        ASSERT_EQ (follower.getBlock().getSample (0, n), (float) (0.5 * at (n - 2) + (double) (0.5f * at (n - 3)))) << n;
}

TEST (SignalFollower, DelayBufferHoldsAHundredMillisecondsRoundedUpToAPowerOfTwo)
{
    struct Case { double sampleRate; int length; };
    // Each length is the smallest power of two that holds 100 ms. 100 samples need 128, 4410 or
    // 4800 need 8192, 9600 needs 16384, and 17640 or 19200 need 32768. At 163840 Hz, 100 ms is
    // exactly 16384, which stays 16384 rather than doubling.
    const Case cases[] = { { 1000.0, 128 }, { 44100.0, 8192 }, { 48000.0, 8192 }, { 96000.0, 16384 },
                           { 176400.0, 32768 }, { 192000.0, 32768 }, { 163840.0, 16384 } };

    for (const auto& c : cases)
    {
        Follower follower;
        follower.prepare (makeSpec (c.sampleRate, 64, 2));

        ASSERT_EQ (follower.delayLines.size(), 2);

        for (auto* line : follower.delayLines)
        {
            EXPECT_EQ (line->buffer.getNumSamples(), c.length) << c.sampleRate;
            // With a power-of-two length, length - 1 has every lower bit set, so an index can be
            // wrapped with a bitwise and.
            EXPECT_EQ (line->mask, c.length - 1);
        }
    }
}

TEST (SignalFollower, DelayChangeGlidesFiftyMillisecondsThenLandsExactly)
{
    Follower follower;
    follower.prepare (makeSpec (48000.0, 2400, 1));

    auto& delay = follower.delayLines[0]->delayTimeMs;
    follower.delayLines[0]->setTargetValue (1.5f);
    // The glide lasts 50 ms, which is 2400 samples at 48 kHz.
    EXPECT_EQ (delay.getCountdown(), 2400);

    juce::AudioBuffer<float> input (1, 2399);
    input.clear();
    process (follower, input);
    EXPECT_TRUE (delay.isSmoothing());
    // After 2399 of the 2400 steps the value is within 1.1% of the target but still gliding. The
    // last sample lands it exactly on 1.5 and ends the glide.
    EXPECT_NEAR (delay.getCurrentValue(), 1.5f, 0.011f * 1.5f);

    input.setSize (1, 1);
    input.clear();
    process (follower, input);
    EXPECT_FALSE (delay.isSmoothing());
    EXPECT_EQ (delay.getCurrentValue(), 1.5f);
}

TEST (SignalFollower, DelayBeyondTheBufferIsLimitedToWhatItHolds)
{
    Follower follower;
    // At 1 kHz, 500 ms would be 500 samples, far more than the 128-sample buffer holds.
    follower.initialDelayMs = 500.0f;
    follower.prepare (makeSpec (1000.0, 256, 1));

    juce::AudioBuffer<float> input (1, 256);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 1.0f, 256);
    process (follower, input);

    const auto block = follower.getBlock();

    for (int n = 0; n < 256; ++n)
    {
        ASSERT_TRUE (std::isfinite (block.getSample (0, n)));
        // With a constant input of 1, the output stays exactly 0 for the first 126 samples and no
        // longer. So the delay is held to what the buffer holds, and reading near its end gives
        // only finite values.
        ASSERT_EQ (block.getSample (0, n) == 0.0f, n < 126) << n;
    }
}

TEST (SignalFollower, RePrepareKeepsEnvelopesOnlyForTheSameChannelCount)
{
    Follower follower;
    follower.prepare (makeSpec (48000.0, 128, 2));

    juce::AudioBuffer<float> input (2, 128);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 0.5f, 128);
    juce::FloatVectorOperations::fill (input.getWritePointer (1), 0.5f, 128);
    process (follower, input);
    const auto reached = follower.envelopes[0];
    ASSERT_GT (reached, 0.0f);

    follower.prepare (makeSpec (96000.0, 128, 2));
    // Re-preparing with the same two channels keeps the envelope reached, even across a
    // sample-rate change.
    EXPECT_EQ (follower.envelopes[0], reached);

    follower.prepare (makeSpec (96000.0, 128, 1));
    ASSERT_EQ (follower.envelopes.size(), 1u);
    // Fewer channels resize the envelopes and restart them at 0, while both delay lines stay
    // allocated.
    EXPECT_EQ (follower.envelopes[0], 0.0f);
    EXPECT_EQ (follower.delayLines.size(), 2);
}

TEST (SignalFollower, BlockLongerThanPreparedIsFollowedAsFarAsTheBufferReaches)
{
    Follower follower;
    follower.prepare (makeSpec (48000.0, 64, 2));

    juce::AudioBuffer<float> input (2, 1000);
    brazzle::test::fillWithNoise (input, 8);
    process (follower, input);

    // A 1000-sample block into a follower prepared for 64 publishes only the 64 samples its output
    // buffer holds.
    EXPECT_EQ (follower.getBlock().getNumSamples(), 64u);
    EXPECT_EQ (follower.getBlock().getNumChannels(), 2u);
}

// Blocks advanced without output leave the follower exactly where processing them
// would: the blocks processed after them match, whatever the delay did meanwhile.
TEST (SignalFollower, AdvancingWithoutOutputEndsWhereProcessingWould)
{
    constexpr int blockSize = 96, numBlocks = 40;
    juce::AudioBuffer<float> input (2, blockSize * numBlocks);
    brazzle::test::fillWithNoise (input, 41);

    // Both followers receive the same input and the same delay changes. `advanced` skips output
    // for blocks 3–19 and 25, which span the change at block 5. After that it must match
    // `processed` exactly.
    Follower processed, advanced;

    for (auto* follower : { &processed, &advanced })
    {
        follower->prepare (makeSpec (48000.0, blockSize, 2));
        follower->delayLines[0]->setTargetValue (1.5f);
        follower->delayLines[1]->setTargetValue (0.25f);
    }

    for (int b = 0; b < numBlocks; ++b)
    {
        // The delays change while the follower only advances, and glide on after it.
        if (b == 5 || b == 22)
            for (auto* follower : { &processed, &advanced })
            {
                follower->delayLines[0]->setTargetValue (b == 5 ? 3.75f : 0.0f);
                follower->delayLines[1]->setTargetValue (b == 5 ? 0.0f : 2.2f);
            }

        const auto block = juce::dsp::AudioBlock<const float> (input).getSubBlock ((size_t) (b * blockSize), blockSize);
        const bool withoutOutput = (b >= 3 && b < 20) || b == 25;
        processed.process (block);

        if (withoutOutput)
        {
            advanced.advance (block);
            // While only advancing, the follower publishes an empty block.
            EXPECT_EQ (advanced.getBlock().getNumSamples(), 0u) << b;
            continue;
        }

        advanced.process (block);

        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t n = 0; n < blockSize; ++n)
                ASSERT_EQ (advanced.getBlock().getSample ((int) channel, (int) n), processed.getBlock().getSample ((int) channel, (int) n))
                    << b << ": " << channel << ", " << n;
    }
}

TEST (ModulationSubscription, SubscribersReceiveBlocksAndLeaveOnDestruction)
{
    Follower follower;
    // Each subscription registers itself with the follower when it is constructed. Before any
    // processing, its block is empty.
    auto first = std::make_unique<Subscription> ("@mod/SignalFollower", &follower);
    Subscription second ("@mod/SignalFollower", &follower);

    EXPECT_EQ (follower.subscriptions.size(), 2);
    EXPECT_TRUE (first->block.getNumSamples() == 0);
    EXPECT_EQ (second.sourceId, "@mod/SignalFollower");

    follower.prepare (makeSpec (48000.0, 32, 2));
    juce::AudioBuffer<float> input (2, 32);
    brazzle::test::fillWithNoise (input, 10);
    process (follower, input);

    // A subscriber's block points straight into the follower's output buffer; it is not a separate
    // buffer.
    EXPECT_EQ (first->block.getChannelPointer (0), follower.outputBuffer.getReadPointer (0));
    EXPECT_EQ (second.block.getNumSamples(), 32u);

    first.reset();
    // Destroying a subscription removes only that entry and leaves the other in place.
    EXPECT_EQ (follower.subscriptions.size(), 1);
    EXPECT_EQ (follower.subscriptions[0], &second);

    // Shrinking the input to 16 samples shows that each process call republishes the block at the
    // new length.
    input.setSize (2, 16, true);
    process (follower, input);
    EXPECT_EQ (second.block.getNumSamples(), 16u);
}
