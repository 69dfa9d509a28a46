/*
 * Renders test signals through the full processor via ProcessorFixture and checks the chain's
 * behaviour against measured levels, reference renders and the main processor's exposed state. The
 * render helper builds a fresh fixture per call, prepares it at a given rate and block size and
 * processes a copy of the input in one go, so every render starts from a newly prepared chain. The
 * round-trip helper rebuilds the dry reference the bypassed chain should match exactly. Several
 * tests read internal smoothers, paths and delay lines through getMainProcessor, and all of them
 * must call prepare before processing.
 */
#include "ChainTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

namespace
{
using brazzle::test::ProcessorFixture;
using brazzle::test::RealtimeGuard;
using brazzle::test::rms;
using brazzle::test::sine;

// Rates covering the common range, so each oversampling order the processor picks for a rate gets
// exercised.
constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
// Block sizes from very small to large, including one that is not a power of two.
constexpr int blockSizes[] = { 32, 480, 1024 };

juce::AudioBuffer<float> render (std::map<juce::String, float> settings, const juce::AudioBuffer<float>& input,
                                 double rate, int blockSize)
{
    // A one-channel input builds the fixture in its mono layout; anything else is treated as
    // stereo.
    ProcessorFixture fixture (settings, input.getNumChannels() == 1);
    fixture.prepare (rate, blockSize);
    juce::AudioBuffer<float> output;
    output.makeCopyOf (input);
    fixture.process (output);
    return output;
}

// The input through an oversampler like the processor's and back, with nothing between
// but the shaping path's delay at the oversampled rate.
juce::AudioBuffer<float> oversamplerRoundTrip (const juce::AudioBuffer<float>& input, double rate, int blockSize)
{
    // The order comes from the processor's own choice for this rate, so the reference uses the
    // same up and down factor as the chain.
    const auto order = BrazzleAudioProcessor::oversamplingOrderFor (rate);
    juce::dsp::Oversampling<float> oversampler (static_cast<size_t> (input.getNumChannels()), static_cast<size_t> (order),
                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, true);
    oversampler.initProcessing (static_cast<size_t> (blockSize));

    // The shaping path's delay is counted in oversampled samples; shifting right by the order
    // divides by 2^order to give base-rate samples, e.g. a delay of 8 at order 2 becomes 2.
    const int pathDelay = MainProcessor::pathDelaySamples >> order;
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    output.clear();

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        output.copyFrom (ch, pathDelay, input, ch, 0, input.getNumSamples() - pathDelay);

    juce::dsp::AudioBlock<float> whole (output);

    // Processing in blocks of the prepared size keeps the oversampler inside the block length
    // given to initProcessing; the last sub-block is shortened by jmin when the length is not a
    // multiple.
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        auto block = whole.getSubBlock (static_cast<size_t> (start),
                                        static_cast<size_t> (juce::jmin (blockSize, output.getNumSamples() - start)));
        oversampler.processSamplesUp (block);
        oversampler.processSamplesDown (block);
    }

    return output;
}

// With the default settings only the low band is shaped: a tone well above the
// crossover passes at its level, while one below it goes through the low band's
// tone filter (its 500 Hz peak sits 6 dB down at the centre tone setting).
TEST (SignalChain, DefaultSettingsShapeOnlyTheLowBand)
{
    for (const double rate : rates)
    {
        for (const int block : blockSizes)
        {
            // A quarter second per render, with the level measured from the halfway point on so
            // the filters have settled.
            const int length = static_cast<int> (rate * 0.25);
            const auto high = render ({}, sine (2, length, 9000.0, rate), rate, block);
            const auto low = render ({}, sine (2, length, 500.0, rate), rate, block);
            const int settled = length / 2;
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));

            // 0.5/√2 is the RMS of a sine with peak 0.5, so a ratio of one reads as 0 dB.
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (high, 0, settled) / (0.5f / std::sqrt (2.0f))), 0.0f, 0.1f);
            // The low tone is measured on the second channel, so both channels get covered across
            // the two checks.
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (low, 1, settled) / (0.5f / std::sqrt (2.0f))), -6.0f, 0.5f);
        }
    }

    // A separate short render at default settings confirms from the path flags that only the band
    // path ran, not the full-band one.
    ProcessorFixture fixture;
    fixture.prepare (48000.0, 256);
    auto buffer = sine (2, 256, 100.0, 48000.0);
    fixture.process (buffer);
    const auto run = fixture.processor.getMainProcessor().getPathsRunInLastBlock();
    EXPECT_TRUE (run.band);
    EXPECT_FALSE (run.fullBand);
}

// Mix and output gain, checked against renders of the same input: at mix 0 the output
// is the dry signal whatever the output gain; the output gain scales only the wet
// signal; mix 0.5 blends the two halves.
TEST (SignalChain, MixAndOutputGainCombineDryAndWet)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const int length = static_cast<int> (rate * 0.2);
        const auto input = sine (2, length, 220.0, rate, 0.8f);
        const std::map<juce::String, float> shaped { { "saturator:type", 2.0f }, { "saturator:drive", 12.0f } };

        // Each variant copies the shaped settings and overrides only mix, output gain and
        // crossover bypass, so the renders differ in nothing else.
        auto with = [&] (float mix, float gain, float bypass) {
            auto settings = shaped;
            settings["global:mix"] = mix;
            settings["global:outputGain"] = gain;
            settings["crossover:bypass"] = bypass;
            return render (settings, input, rate, 512);
        };

        // 50 ms lets the smoothers and filters settle before any sample is compared.
        const int settled = static_cast<int> (rate * 0.05);

        for (const float bypass : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, crossover bypass " + juce::String (bypass));
            const auto dry = with (0.0f, 0.0f, bypass);
            const auto dryLoud = with (0.0f, 24.0f, bypass);
            const auto wet = with (1.0f, 0.0f, bypass);
            const auto wetQuiet = with (1.0f, -24.0f, bypass);
            const auto half = with (0.5f, -24.0f, bypass);
            const float quiet = juce::Decibels::decibelsToGain (-24.0f);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int n = settled; n < length; ++n)
                {
                    // Exact equality: at mix 0 the output gain must not touch the dry signal at
                    // all, even at +24 dB.
                    ASSERT_EQ (dry.getSample (ch, n), dryLoud.getSample (ch, n)) << n;
                    // −24 dB is a gain of about 0.063 on the wet render; the tolerance allows for
                    // float rounding in the gain multiply.
                    ASSERT_NEAR (wetQuiet.getSample (ch, n), wet.getSample (ch, n) * quiet, 1.0e-6f) << n;
                    // The half-mix render also uses −24 dB, so its wet half must carry that gain
                    // while its dry half carries none.
                    ASSERT_NEAR (half.getSample (ch, n), 0.5f * dry.getSample (ch, n) + 0.5f * quiet * wet.getSample (ch, n),
                                 1.0e-6f) << n;
                }
            }

            // Bypassed, the dry signal is the raw input after the oversampler's round
            // trip; with the crossover active it is the recombined split, equally loud
            // but phase-shifted.
            const auto roundTrip = oversamplerRoundTrip (input, rate, 512);
            double difference = 0.0;

            for (int n = settled; n < length; ++n)
            {
                if (bypass > 0.5f)
                {
                    // Bypassed, the dry signal has to match the oversampler round trip sample for
                    // sample, so the chain's dry path must use the same filter type, order and
                    // delay alignment.
                    ASSERT_EQ (dry.getSample (0, n), roundTrip.getSample (0, n)) << n;
                }

                // The difference is summed in both cases but only checked when the crossover is
                // active.
                difference += std::abs (dry.getSample (0, n) - roundTrip.getSample (0, n));
            }

            if (bypass < 0.5f)
            {
                // A mean absolute difference above 0.01 shows that the recombined split is really
                // phase-shifted rather than a copy of the round trip.
                EXPECT_GT (difference / (length - settled), 1.0e-2);
            }

            // Either way, the dry level stays within 0.01 of the input's RMS.
            EXPECT_NEAR (rms (dry, 0, settled), rms (input, 0, settled), 0.01f);
        }
    }
}

// Toggling crossover bypass has to run band and full-band paths together for exactly the fade's
// length, then only the destination path.
TEST (SignalChain, BypassSwitchRunsBothPathsForFortyMilliseconds)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        constexpr int block = 64;
        ProcessorFixture fixture;
        fixture.prepare (rate, block);
        // Fade and block lengths are counted at the chain's rate, which can be the oversampled
        // rate rather than the host rate.
        const double chainRate = fixture.processor.getChainSpec().sampleRate;
        const int fadeSamples = static_cast<int> (std::floor (0.04 * chainRate));
        // The chain block is the host block scaled by the oversampling factor, e.g. 64 samples
        // become 256 at a factor of 4.
        const int chainBlock = block * static_cast<int> (chainRate / rate);
        auto& chain = fixture.processor.getMainProcessor();

        auto countBlocks = [&] (bool fullOnlyAtEnd) {
            int both = 0, fullOnly = 0, bandOnly = 0;
            // Twice the fade in blocks plus four leaves room for the whole fade and several blocks
            // after it in which only the target path runs.
            for (int i = 0; i < 2 * fadeSamples / chainBlock + 4; ++i)
            {
                auto buffer = sine (2, block, 300.0, rate);
                fixture.process (buffer);
                const auto run = chain.getPathsRunInLastBlock();
                both += run.band && run.fullBand;
                fullOnly += run.fullBand && ! run.band;
                bandOnly += run.band && ! run.fullBand;
            }
            // The second value is the count of blocks in which only the destination path ran:
            // full-band-only after switching to bypass, band-only after switching back.
            return std::make_tuple (both, fullOnlyAtEnd ? fullOnly : bandOnly);
        };

        fixture.set ("crossover:bypass", 1.0f);
        auto [bothOn, fullOnly] = countBlocks (true);
        // Ceiling division: the block where the fade ends still runs both paths, e.g. a
        // 7680-sample fade in 256-sample blocks gives 30 blocks.
        EXPECT_EQ (bothOn, (fadeSamples + chainBlock - 1) / chainBlock) << rate;
        EXPECT_GT (fullOnly, 0);

        fixture.set ("crossover:bypass", 0.0f);
        auto [bothOff, bandOnly] = countBlocks (false);
        EXPECT_EQ (bothOff, (fadeSamples + chainBlock - 1) / chainBlock) << rate;
        EXPECT_GT (bandOnly, 0);
    }
}

// The band blend advances only inside the band step: switched while the crossover is
// bypassed it waits, and plays its 40 ms once band processing runs again.
TEST (SignalChain, BandFadeWaitsWhileTheCrossoverIsBypassed)
{
    ProcessorFixture fixture ({ { "crossover:bypass", 1.0f } });
    fixture.prepare (48000.0, 128);
    auto& chain = fixture.processor.getMainProcessor();
    auto block = [&] { auto b = sine (2, 128, 300.0, 48000.0); fixture.process (b); };

    for (int i = 0; i < 100; ++i)
        block();

    fixture.set ("crossover:band", 1.0f);

    for (int i = 0; i < 100; ++i)
        block();

    // After 100 bypassed blocks the blend is still marked as smoothing but has not moved from 0.
    EXPECT_TRUE (chain.bandBlend.isSmoothing());
    EXPECT_EQ (chain.bandBlend.getCurrentValue(), 0.0f);

    fixture.set ("crossover:bypass", 0.0f);

    for (int i = 0; i < 100; ++i)
        block();

    // 100 blocks of 128 samples is far longer than 40 ms at 48 kHz, so by now the fade has
    // finished at 1.
    EXPECT_FALSE (chain.bandBlend.isSmoothing());
    EXPECT_EQ (chain.bandBlend.getCurrentValue(), 1.0f);
}

// Switching bands fades the two shaped bands against each other: the result moves
// smoothly from "shaped low + plain high" to "plain low + shaped high".
TEST (SignalChain, BandSwitchCrossFadesWithoutAJump)
{
    // A hard fold-back curve at high drive, so any discontinuity in the switch would be large.
    ProcessorFixture fixture ({ { "saturator:type", 5.0f }, { "saturator:drive", 24.0f } });
    fixture.prepare (48000.0, 64);
    auto input = sine (2, 48000, 150.0, 48000.0, 0.3f);
    juce::AudioBuffer<float> output;
    output.makeCopyOf (input);

    juce::MidiBuffer midi;
    float largestStep = 0.0f;

    for (int start = 0; start < 48000; start += 64)
    {
        // The switch happens halfway through the one-second render.
        if (start == 24000)
            fixture.set ("crossover:band", 1.0f);

        juce::AudioBuffer<float> piece (output.getArrayOfWritePointers(), 2, start, 64);
        fixture.processor.processBlock (piece, midi);

        // The first quarter second is skipped so start-up transients don't count; steps are
        // measured only within each block, not across block boundaries.
        if (start > 12000)
            for (int n = 1; n < 64; ++n)
                largestStep = juce::jmax (largestStep, std::abs (piece.getSample (0, n) - piece.getSample (0, n - 1)));
    }

    // A hard switch between the fold-back shaped low band and the plain one would jump
    // by far more than the signal moves between two samples.
    EXPECT_LT (largestStep, 0.2f);
    // By the end the blend has reached the high band completely.
    EXPECT_EQ (fixture.processor.getMainProcessor().bandBlend.getCurrentValue(), 1.0f);
}

// Auto gain sets each path's gain from curve and drive: unity for curve 0 and for zero drive, −10
// dB and −18 dB for the two driven cases.
TEST (SignalChain, AutoGainCompensationFollowsCurveAndDrive)
{
    const struct
    {
        float curve, drive;
        float gain;
    } cases[] = {
        { 0.0f, 30.0f, 1.0f },
        { 1.0f, 20.0f, static_cast<float> (juce::Decibels::decibelsToGain (-10.0)) },
        { 2.0f, 36.0f, static_cast<float> (juce::Decibels::decibelsToGain (-18.0)) },
        { 5.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        for (const float bypass : { 0.0f, 1.0f })
        {
            ProcessorFixture fixture ({ { "global:agc", 1.0f }, { "saturator:type", c.curve }, { "saturator:drive", c.drive },
                                        { "crossover:bypass", bypass } });
            fixture.prepare (48000.0, 256);
            auto buffer = sine (2, 256 * 20, 300.0, 48000.0);
            fixture.process (buffer);
            auto& chain = fixture.processor.getMainProcessor();
            const auto& gain = bypass > 0.5f ? chain.fullPathGain : chain.bandPathGain;
            // Exact equality on both target and current value: after 20 blocks the smoother must
            // have settled on precisely the target, on whichever path the bypass setting selects.
            EXPECT_EQ (gain.getTargetValue(), c.gain) << c.curve << " " << c.drive << " bypass " << bypass;
            EXPECT_EQ (gain.getCurrentValue(), c.gain) << c.curve << " " << c.drive << " bypass " << bypass;
        }
    }

    // Switched off, the gain glides back to unity over 10 ms, as it glides to any other
    // value, instead of jumping there.
    ProcessorFixture fixture ({ { "global:agc", 1.0f }, { "saturator:type", 1.0f }, { "saturator:drive", 20.0f } });
    fixture.prepare (48000.0, 256);
    auto buffer = sine (2, 256 * 40, 300.0, 48000.0);
    fixture.process (buffer);
    fixture.set ("global:agc", 0.0f);
    fixture.set ("saturator:drive", 0.0f);

    auto block = sine (2, 256, 300.0, 48000.0);
    fixture.process (block);
    const auto& gain = fixture.processor.getMainProcessor().bandPathGain;
    // 0.316227766 is the −10 dB gain from before; one 256-sample block, about 5.3 ms, is not
    // enough for the 10 ms glide back to finish, so the value lies strictly between.
    EXPECT_GT (gain.getCurrentValue(), 0.316227766f);
    EXPECT_LT (gain.getCurrentValue(), 1.0f);

    fixture.process (buffer);
    // Forty more blocks finish the glide exactly at unity.
    EXPECT_EQ (gain.getCurrentValue(), 1.0f);
}

// In these rows composite 1 gives a 2 ms base delay on both sides, a positive spread adds to the
// right delay and a negative one's magnitude to the left; the allpass amount rises from 0 to 6
// with composite.
TEST (SignalChain, PhaseAmountAndSpreadSetTheAllpassAndTheFollowerDelays)
{
    const struct
    {
        float composite, spread;
        float amount, left, right;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.0f, 4.5f, 0.0f, 0.0f },
        { 0.75f, -1.5f, 5.625f, 1.5f, 0.0f },
        { 1.0f, 0.0f, 6.0f, 2.0f, 2.0f },
        { 1.0f, 2.0f, 6.0f, 2.0f, 4.0f },
        { 1.0f, -4.0f, 6.0f, 6.0f, 2.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorFixture fixture ({ { "pm:composite", c.composite }, { "pm:spread", c.spread } });
        fixture.prepare (44100.0, 128);
        auto buffer = sine (2, 128, 300.0, 44100.0);
        fixture.process (buffer);
        auto& chain = fixture.processor.getMainProcessor();
        SCOPED_TRACE (juce::String (c.composite) + ", " + juce::String (c.spread));

        // The parameter holds its value snapped to the step, a few ulps from the decimal.
        for (auto* path : { &chain.lowBandPath, &chain.highBandPath, &chain.fullBandPath })
            EXPECT_NEAR (MainProcessor::allpass (*path).amount.getTargetValue(), c.amount, 1.0e-5f);

        // A stereo fixture gets one follower delay line per channel.
        ASSERT_EQ (chain.follower.delayLines.size(), 2);
        EXPECT_NEAR (chain.follower.delayLines[0]->delayTimeMs.getTargetValue(), c.left, 1.0e-5f);
        EXPECT_NEAR (chain.follower.delayLines[1]->delayTimeMs.getTargetValue(), c.right, 1.0e-5f);
    }

    // Mono: one delay line, which the spread leaves alone.
    ProcessorFixture mono ({ { "pm:composite", 1.0f }, { "pm:spread", 3.0f } }, true);
    mono.prepare (44100.0, 128);
    auto buffer = sine (1, 128, 300.0, 44100.0);
    mono.process (buffer);
    auto& chain = mono.processor.getMainProcessor();
    ASSERT_EQ (chain.follower.delayLines.size(), 1);
    // At composite 1 a stereo chain would give 2 ms, yet the mono line stays at 0.
    EXPECT_EQ (chain.follower.delayLines[0]->delayTimeMs.getTargetValue(), 0.0f);
}

// Every setting at once, at every rate and several block sizes, with parameters moving
// every block: the output stays finite and bounded, and nothing allocates or locks.
TEST (SignalChain, AutomatedEverythingStaysFiniteAndRealtimeSafe)
{
    for (const double rate : rates)
    {
        // A heavily driven start with the phase, spread and auto-gain features all active, so
        // every step is live before the random automation begins.
        ProcessorFixture fixture ({ { "saturator:drive", 36.0f }, { "saturator:type", 2.0f }, { "pm:composite", 1.0f },
                                    { "pm:spread", 2.0f }, { "global:agc", 1.0f } });
        fixture.prepare (rate, 512);
        juce::Random random (42);
        auto& tree = fixture.processor.getParameterTree();
        const auto& parameters = fixture.processor.getParameters();
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;

        std::size_t allocations = 0, locks = 0;

        for (int block = 0; block < 1500; ++block)
        {
            for (auto* parameter : parameters)
                if (random.nextInt (8) == 0)
                    parameter->setValue (random.nextFloat());

            // Block lengths change from block to block, so the chain has to cope with sizes other
            // than the prepared one.
            const int length = blockSizes[block % 3] / 2 + 1;
            juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, 0, length);

            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < length; ++n)
                    piece.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);

            {
                // The guard counts allocations and locks only around processBlock, not around the
                // buffer filling or parameter changes.
                RealtimeGuard guard;
                fixture.processor.processBlock (piece, midi);
                allocations += guard.allocations();
                locks += guard.locks();
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (piece.getReadPointer (ch), length);
                ASSERT_TRUE (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())) << block;
                peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
            }
        }

        // The counts are asserted only when the guard can observe them on this platform.
        if (RealtimeGuard::isAvailable())
        {
            EXPECT_EQ (allocations, 0u) << rate;
            EXPECT_EQ (locks, 0u) << rate;
        }

        juce::ignoreUnused (tree);
        // The peak bound catches runaway gain or feedback without fixing an exact level.
        EXPECT_LT (peak, 64.0f) << rate;
    }
}
} // namespace
