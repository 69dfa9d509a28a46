/*
 * Tests the saturation stage. For qv::ToneFilter it checks the tone-to-gain mapping and the 6 dB
 * mid cut it gives. For qv::Saturator, whose state is {drive, bias, curve type}, it checks drive
 * compensation, the bias ramp, the crossfade through silence when the curve changes, and how
 * shapers carry over a later prepare. Finally it checks the ToneFilter → Saturator → DCBlocker
 * series, where the blocker removes the offset a curve adds.
 */
#include "DspTestHelpers.h"
#include "dsp/DCBlocker.h"
#include "dsp/ProcessorSeries.h"
#include "dsp/Saturator.h"
#include "dsp/ToneFilter.h"

#include <gtest/gtest.h>

using brazzle::test::makeSpec;

namespace
{
using Saturator = qv::Saturator<float>;
using State = Saturator::SaturatorState;

void process (Saturator& saturator, juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    saturator.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace

TEST (ToneFilter, ToneSetsShelfAndPeakGains)
{
    struct Case { float tone, lowDb, midDb, highDb; };
    // The gains move linearly with tone. Low runs from +6 to -6 dB (6 - 12t), mid from -12 to 0 dB
    // (-12 + 12t), and high from -6 to +6 dB (-6 + 12t). For example, t = 0.25 gives 3, -9 and -3
    // dB.
    const Case cases[] = {
        { 0.0f,   6.0f, -12.0f, -6.0f },
        { 0.25f,  3.0f,  -9.0f, -3.0f },
        { 0.5f,   0.0f,  -6.0f,  0.0f },
        { 1.0f,  -6.0f,   0.0f,  6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tone);
        qv::ToneFilter<float> tone;
        tone.prepare (makeSpec (48000.0, 64, 2));
        tone.setTone (c.tone);

        EXPECT_FLOAT_EQ (tone.bands[0]->gain, std::pow (10.0f, c.lowDb / 20.0f));
        EXPECT_FLOAT_EQ (tone.bands[1]->gain, std::pow (10.0f, c.midDb / 20.0f));
        EXPECT_FLOAT_EQ (tone.bands[2]->gain, std::pow (10.0f, c.highDb / 20.0f));

        for (auto* band : tone.bands)
            EXPECT_EQ (band->channels[1]->gain.getTargetValue(), band->gain);
    }

    qv::ToneFilter<float> tone;
    // setTone sets the band gains even on a filter that was never prepared.
    tone.setTone (0.5f);
    EXPECT_EQ (tone.bands[0]->gain, 1.0f);
    EXPECT_EQ (tone.bands[2]->gain, 1.0f);
}

TEST (ToneFilter, MidToneCutsSixDecibelsAtFiveHundredHertz)
{
    constexpr double sampleRate = 48000.0;
    qv::ToneFilter<float> tone;
    tone.prepare (makeSpec (sampleRate, 48000, 1));
    tone.setTone (0.5f);

    juce::AudioBuffer<float> buffer (1, 48000);
    brazzle::test::fillWithSine (buffer, 500.0, sampleRate);
    // The RMS uses only the second half, after the filter's start-up transient.
    const auto inputLevel = brazzle::test::rms (buffer.getReadPointer (0, 24000), 24000);

    juce::dsp::AudioBlock<float> block (buffer);
    tone.process (juce::dsp::ProcessContextReplacing<float> (block));

    const auto outputLevel = brazzle::test::rms (buffer.getReadPointer (0, 24000), 24000);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (outputLevel / inputLevel), -6.0f, 0.1f);
}

//==============================================================================
TEST (Saturator, PassThroughCurveIsLevelNeutralOnceCompensationSettles)
{
    constexpr double sampleRate = 48000.0;
    Saturator saturator;
    saturator.prepare (makeSpec (sampleRate, 4800, 2));
    // Drive 4, bias 0, curve 0. Curve 0 passes the signal through, so compensation targets 1/4.
    saturator.setState ({ 4.0f, 0.0f, 0 });

    EXPECT_EQ (saturator.compensation.getTargetValue(), 0.25f);

    juce::AudioBuffer<float> buffer (2, 4800);
    brazzle::test::fillWithSine (buffer, 440.0, sampleRate);
    const auto input = buffer;
    process (saturator, buffer);

    // The 20 ms ramps have run out by sample 960.
    for (int channel = 0; channel < 2; ++channel)
        for (int n = 960; n < 4800; ++n)
            ASSERT_EQ (buffer.getSample (channel, n), input.getSample (channel, n)) << channel << ", " << n;
}

// The pass-through curve lets the driven signal through unbounded, so its compensation
// stays at the reciprocal of the drive for as long as it sounds: a repeated state does not
// restart the ramp, and a switch to a shaping curve holds it through the pass-through's
// 30 ms fade-out and ramps it back to unity only from the silent switching sample on.
TEST (Saturator, PassThroughCompensationHoldsWhileThePassThroughSounds)
{
    Saturator saturator;
    saturator.prepare (makeSpec (48000.0, 2048, 1));
    saturator.setState ({ 4.0f, 0.0f, 0 });

    juce::AudioBuffer<float> buffer (1, 480);
    buffer.clear();
    process (saturator, buffer);

    saturator.setState ({ 4.0f, 0.0f, 0 });
    // Repeating the same state does not restart the 960-sample compensation ramp. Half of it (480
    // samples) is still to run.
    EXPECT_EQ (saturator.compensation.getCountdown(), 480);
    EXPECT_EQ (saturator.compensation.getTargetValue(), 0.25f);

    saturator.setState ({ 4.0f, 0.0f, 2 });
    // While the pass-through still sounds, the target stays 0.25 even though a shaping curve was
    // asked for.
    EXPECT_EQ (saturator.compensation.getTargetValue(), 0.25f);

    buffer.setSize (1, 2048);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 2048);
    process (saturator, buffer);

    int switchAt = -1;

    for (int n = 0; n < 2048 && switchAt < 0; ++n)
    {
        if (buffer.getSample (0, n) == 0.0f)
            switchAt = n;
        else
            ASSERT_LE (buffer.getSample (0, n), 0.5f * 1.0001f) << n;
    }

    // The pass-through fades out over 30 ms, which is 1440 samples at 48 kHz, and reaches silence
    // at the switching sample.
    ASSERT_GE (switchAt, 1440);
    ASSERT_LE (switchAt, 1441);
    EXPECT_EQ (saturator.shapers[0]->currentType, 2);
    EXPECT_EQ (saturator.compensation.getTargetValue(), 1.0f);
    // Compensation ramps to unity only from the switch on. If the switch comes at 1440, 608 of the
    // 960 ramp samples have run, which leaves a countdown of 352.
    EXPECT_EQ (saturator.compensation.getCountdown(), 960 - (2048 - switchAt));

    for (int n = switchAt; n < 2048; ++n)
        ASSERT_LE (std::abs (buffer.getSample (0, n)), 1.0f) << n;
}

// Asking again for the curve in use does not cancel a switch to pass-through that is
// under way: the switch completes and the driven signal fades in through the pass-through
// curve. It must do so compensated, or 36 dB of drive reach the output unbounded until
// the next state turns the fade back.
TEST (Saturator, APendingSwitchToPassThroughIsCompensatedWhenTheOldCurveIsAskedForAgain)
{
    constexpr double sampleRate = 48000.0;
    // 36 dB is a gain of about 63. It would drive a 0.5 sine to about 31.5 if nothing compensated
    // it.
    const float drive = juce::Decibels::decibelsToGain (36.0f);
    Saturator saturator;
    saturator.prepare (makeSpec (sampleRate, 4800, 1));
    saturator.setState ({ drive, 0.0f, 1 });

    // Out of the pass-through the shaper starts with and into the tape curve.
    juce::AudioBuffer<float> buffer (1, 4800);
    brazzle::test::fillWithSine (buffer, 440.0, sampleRate);
    process (saturator, buffer);
    // After 4800 samples the switch from the starting pass-through into curve 1 has completed.
    ASSERT_EQ (saturator.shapers[0]->currentType, 1);

    saturator.setState ({ drive, 0.0f, 0 });
    buffer.setSize (1, 48);
    brazzle::test::fillWithSine (buffer, 440.0, sampleRate);
    process (saturator, buffer);

    saturator.setState ({ drive, 0.0f, 1 });
    // After 48 samples of a switch back to pass-through, asking for curve 1 again leaves that
    // switch pending. Because the pass-through will sound, compensation must target 1/drive.
    ASSERT_EQ (saturator.shapers[0]->nextType, 0);
    EXPECT_EQ (saturator.compensation.getTargetValue(), 1.0f / drive);

    buffer.setSize (1, 4800);
    brazzle::test::fillWithSine (buffer, 440.0, sampleRate, 0.5f);
    process (saturator, buffer);

    ASSERT_EQ (saturator.shapers[0]->currentType, 0);
    // The whole block peaks at or below 1, so the driven signal never reaches the output unscaled.
    EXPECT_LE (buffer.getMagnitude (0, 0, 4800), 1.0f);
    // Once the pass-through has faded in it is level-neutral again.
    EXPECT_NEAR (buffer.getMagnitude (0, 2400, 2400), 0.5f, 0.01f);
}

TEST (Saturator, CurveChangeAt192kHzFadesOver5760SamplesEachWay)
{
    constexpr double sampleRate = 192000.0;
    Saturator saturator;
    saturator.prepare (makeSpec (sampleRate, 16384, 2));
    saturator.setState ({ 1.0f, 0.0f, 1 });

    juce::AudioBuffer<float> buffer (2, 16384);
    buffer.clear();
    process (saturator, buffer);

    for (auto* shaper : saturator.shapers)
        ASSERT_EQ (shaper->currentType, 1);

    saturator.setState ({ 1.0f, 0.0f, 3 });
    // At 192 kHz, 30 ms is 5760 samples, so the fade gain falls by 1/5760 per sample.
    EXPECT_EQ (saturator.shapers[0]->fadeStep, (float) (-1.0 / 5760.0));

    constexpr float x = -0.7f;
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), x, 16384);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), x, 16384);
    process (saturator, buffer);

    const auto* out = buffer.getReadPointer (1);
    const auto oldCurve = qv::WaveShaperHelpers::SingleChannelWaveShaper<float>::tapeSaturate (x);
    const auto newCurve = qv::WaveShaperHelpers::SingleChannelWaveShaper<float>::crossoverSaturate (x);

    int oldCurveSamples = 0;

    // Counts samples up to the first silent one, which is where the old curve has faded out.
    while (out[oldCurveSamples] != 0.0f)
        ++oldCurveSamples;

    EXPECT_EQ (oldCurveSamples, 5760);
    EXPECT_EQ (out[0], oldCurve);
    EXPECT_EQ (out[5760], 0.0f);
    // At the silent sample the fade turns around, so sample 5760 + k carries the new curve at gain
    // k/5760. Full gain arrives at 5761 + 5759 = 11520.
    EXPECT_EQ (out[5761], newCurve * (1.0f / 5760.0f));
    EXPECT_NE (out[5761 + 5758], newCurve);
    EXPECT_EQ (out[5761 + 5759], newCurve);
    EXPECT_EQ (out[16383], newCurve);
}

TEST (Saturator, LaterPrepareAddsIdleShapersAndKeepsExistingOnes)
{
    Saturator saturator;
    saturator.prepare (makeSpec (48000.0, 256, 1));
    saturator.setState ({ 1.0f, 0.0f, 2 });

    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    process (saturator, mono);
    // Records shaper 0's fade, which is part-way through the switch to curve 2.
    const auto fadeReached = saturator.shapers[0]->fadeGain;

    saturator.prepare (makeSpec (96000.0, 256, 2));
    ASSERT_EQ (saturator.shapers.size(), 2);
    EXPECT_EQ (saturator.shapers[0]->nextType, 2);
    EXPECT_EQ (saturator.shapers[0]->fadeGain, fadeReached);
    // A later prepare with more channels keeps shaper 0's pending switch and fade. It adds shaper
    // 1 idle, at curve 0 with nothing pending and full gain, and running at the new sample rate.
    EXPECT_EQ (saturator.shapers[1]->currentType, 0);
    EXPECT_EQ (saturator.shapers[1]->nextType, -1);
    EXPECT_EQ (saturator.shapers[1]->fadeGain, 1.0f);
    EXPECT_EQ (saturator.shapers[1]->sampleRate, 96000.0f);

    saturator.setState ({ 1.0f, 0.0f, 4 });
    saturator.prepare (makeSpec (96000.0, 256, 1));
    // Preparing with fewer channels keeps both shapers.
    ASSERT_EQ (saturator.shapers.size(), 2);

    process (saturator, mono);
    EXPECT_EQ (saturator.shapers[1]->fadeGain, 1.0f);
    // setState reaches the shaper the mono block does not use. Its switch to curve 4 stays pending
    // with its fade untouched.
    EXPECT_EQ (saturator.shapers[1]->nextType, 4);
}

TEST (Saturator, BiasIsAddedAheadOfTheCurveWithATwentyMillisecondRamp)
{
    Saturator saturator;
    saturator.prepare (makeSpec (48000.0, 2048, 2));
    // With drive 1 and the pass-through curve, silent input returns the bias itself. It ramps in
    // over 20 ms and reaches exactly 0.5 by sample 960 at 48 kHz.
    saturator.setState ({ 1.0f, 0.5f, 0 });

    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();
    process (saturator, buffer);

    EXPECT_GT (buffer.getSample (0, 0), 0.0f);
    EXPECT_LT (buffer.getSample (0, 400), 0.5f);
    EXPECT_EQ (buffer.getSample (0, 960), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 2047), 0.5f);

    for (int n = 0; n < 2048; ++n)
        ASSERT_EQ (buffer.getSample (0, n), buffer.getSample (1, n));
}

TEST (SaturatorStage, SeriesOfToneSaturatorAndBlockerRemovesTheTubeOffset)
{
    constexpr double sampleRate = 48000.0;
    qv::ProcessorSeries<float, qv::ToneFilter<float>, qv::Saturator<float>, qv::DCBlocker<float>> stage;
    stage.prepare (makeSpec (sampleRate, 48000, 2));
    stage.get<0>().setTone (0.5f);
    stage.get<1>().setState ({ 1.0f, 0.0f, 2 });
    // prepare runs again after the tone and curve have been set.
    stage.prepare (makeSpec (sampleRate, 48000, 2));

    juce::AudioBuffer<float> buffer (2, 48000);
    brazzle::test::fillWithSine (buffer, 1000.0, sampleRate, 0.8f);
    juce::dsp::AudioBlock<float> block (buffer);
    stage.process (juce::dsp::ProcessContextReplacing<float> (block));

    double mean = 0.0;

    for (int n = 38400; n < 48000; ++n)
        mean += buffer.getSample (0, n);

    // Over the last 200 ms (9600 samples from 38400), the mean must be within 0.001 of zero. At
    // the same time the RMS above 0.1 shows the signal itself remains.
    EXPECT_NEAR (mean / 9600.0, 0.0, 1.0e-3);
    EXPECT_GT (brazzle::test::rms (buffer.getReadPointer (0, 38400), 9600), 0.1f);
}
