/*
 * Checks that non-finite or absurd audio, NaN left inside the chain, subnormals after loud input
 * and NaN parameter values never reach the host output. Each test runs an Instance over a poisoned
 * buffer beside a reference Instance fed the same music with the bad part made silent or harmless,
 * then compares them sample by sample from some point on. Instance drives processBlock in
 * prepared-size blocks, optionally switches one parameter at a chosen sample, and sums the
 * allocations and locks its RealtimeGuard sees. expectRealtimeSafe checks those sums only when the
 * hooks are available.
 */
#include "ChainTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
using brazzle::test::ProcessorFixture;
using brazzle::test::RealtimeGuard;

using Settings = std::map<juce::String, float>;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float quietNaN = std::numeric_limits<float>::quiet_NaN();

// One processor configuration: values and mono go as they stand to ProcessorFixture, and rate and
// blockSize go to prepare, so blockSize is also the size Instance::process cuts buffers into.
struct Setting
{
    const char* name;
    Settings values;
    double rate;
    int blockSize;
    bool mono = false;
    // A parameter switched at the moment the bad audio starts, so that the cross-fades
    // run through it.
    const char* switchedParameter = nullptr;
};

// Eleven configurations covering the curve types, both bands and the full band, partial and dry
// mixes, compensation and loud output, at 44.1 to 192 kHz in blocks of 64 to 256 samples; two
// switch a parameter as the burst starts and one is mono. Later tests index this table, so order
// matters: settings[5] is the loudest high-band case.
const Setting settings[] = {
    { "defaults", {}, 44100.0, 64 },
    { "tape, low band, no phase", { { "saturator:drive", 36.0f }, { "saturator:type", 1.0f } }, 44100.0, 64 },
    { "tube, high band, half mix, full phase", { { "saturator:drive", 36.0f }, { "saturator:type", 2.0f }, { "crossover:band", 1.0f },
                                                 { "global:mix", 0.5f }, { "pm:composite", 1.0f }, { "pm:spread", 4.0f } }, 96000.0, 100 },
    { "crossover curve, full band, dry only", { { "saturator:drive", 36.0f }, { "saturator:type", 3.0f }, { "crossover:bypass", 1.0f },
                                                { "global:mix", 0.0f }, { "pm:composite", 1.0f } }, 192000.0, 256 },
    { "log, full band, compensated", { { "saturator:drive", 36.0f }, { "saturator:type", 4.0f }, { "crossover:bypass", 1.0f },
                                       { "global:agc", 1.0f }, { "pm:composite", 1.0f }, { "pm:spread", -4.0f } }, 44100.0, 64 },
    { "fold-back, high band, loudest", { { "saturator:drive", 36.0f }, { "saturator:type", 5.0f }, { "crossover:band", 1.0f },
                                         { "saturator:tone", 0.0f }, { "global:outputGain", 24.0f }, { "pm:composite", 0.5f } }, 96000.0, 64 },
    { "pass, full band, bright, half mix", { { "saturator:drive", 36.0f }, { "crossover:bypass", 1.0f }, { "saturator:tone", 1.0f },
                                             { "global:outputGain", 24.0f }, { "global:mix", 0.5f } }, 192000.0, 64 },
    { "fold-back, low band, full phase", { { "saturator:drive", 36.0f }, { "saturator:type", 5.0f }, { "pm:composite", 1.0f },
                                           { "global:mix", 0.5f } }, 192000.0, 128 },
    { "bypass fading", { { "saturator:drive", 36.0f }, { "saturator:type", 1.0f }, { "pm:composite", 1.0f } }, 44100.0, 64, false,
      "crossover:bypass" },
    { "band fading", { { "saturator:drive", 36.0f }, { "saturator:type", 2.0f }, { "crossover:cutoff", 16000.0f } }, 96000.0, 64, false,
      "crossover:band" },
    { "mono", { { "saturator:drive", 36.0f }, { "saturator:type", 3.0f }, { "pm:composite", 1.0f } }, 44100.0, 64, true },
};

// value gives the burst sample for an index; finite says whether every value is finite, and so
// picks the expectation: exact match for non-finite bursts, settling to a noise floor for finite
// ones.
struct Burst
{
    const char* name;
    std::function<float (int)> value;
    bool finite;
};

// "NaN and infinities in turn" cycles with period 3, "NaN in a signal" puts NaN on every seventh
// sample among 0.5, and FLT_MAX gives two positive then three negative samples in each five.
const Burst bursts[] = {
    { "NaN", [] (int) { return quietNaN; }, false },
    { "+inf", [] (int) { return infinity; }, false },
    { "-inf", [] (int) { return -infinity; }, false },
    { "NaN and infinities in turn", [] (int n) { return n % 3 == 0 ? quietNaN : (n % 3 == 1 ? infinity : -infinity); }, false },
    { "NaN in a signal", [] (int n) { return n % 7 == 0 ? quietNaN : 0.5f; }, false },
    { "1e30", [] (int n) { return n % 2 == 0 ? 1.0e30f : -1.0e30f; }, true },
    { "FLT_MAX", [] (int n) { return n % 5 < 2 ? FLT_MAX : -FLT_MAX; }, true },
};

// The burst starts 0.2 s in and lasts 20 ms; the fault test looks for restored level 50 ms after
// the fault or switch.
constexpr double leadInSeconds = 0.2;
constexpr double burstSeconds = 0.02;
constexpr double recoverySeconds = 0.05;

// A tone with some noise, a little different on each channel; the same for every call.
juce::AudioBuffer<float> music (int channels, int length, double rate)
{
    // The fixed seed restarts the generator on every call, so clean, poisoned and nudged copies
    // share identical noise. Channel ch gets 220 + 40 * ch Hz at 0.4 plus up to 0.1 of noise, so
    // peaks stay within 0.5.
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (7);

    for (int n = 0; n < length; ++n)
    {
        const auto t = n / rate;

        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, n, static_cast<float> (0.4 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 40.0 * ch) * t)
                                                         + 0.1 * (random.nextDouble() * 2.0 - 1.0)));
    }

    return buffer;
}

class Instance
{
public:
    explicit Instance (const Setting& setting)
        : fixture (setting.values, setting.mono)
    {
        fixture.prepare (setting.rate, setting.blockSize);
    }

    /** Processes the buffer in place in blocks of the prepared size, switching the
        setting's parameter when the block reaching switchAt starts, and counts what the
        audio thread allocated and locked. */
    void process (juce::AudioBuffer<float>& buffer, const Setting& setting, int switchAt)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += fixture.maximumBlockSize)
        {
            // The last block is shorter when the buffer length is not a multiple of the block
            // size.
            const int length = juce::jmin (fixture.maximumBlockSize, buffer.getNumSamples() - start);

            // The switch is made before the block containing switchAt is processed, so its fade
            // starts in that block; only one block can satisfy the test, and a switchAt of -1 or
            // beyond the buffer never switches.
            if (setting.switchedParameter != nullptr && start <= switchAt && switchAt < start + length)
                fixture.set (setting.switchedParameter, 1.0f);

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            // A guard per block covers only processBlock, not fixture.set, and its counts are
            // added to the running totals.
            RealtimeGuard guard;
            fixture.processor.processBlock (block, midi);
            allocations += guard.allocations();
            locks += guard.locks();
        }
    }

    ProcessorFixture fixture;
    std::size_t allocations = 0, locks = 0;
};

// Scans sample by sample across channels and returns the first sample index where any channel is
// not finite, or -1 if none is.
int firstNonFiniteSample (const juce::AudioBuffer<float>& buffer, int from)
{
    for (int n = from; n < buffer.getNumSamples(); ++n)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return n;

    return -1;
}

// Largest absolute difference from from to the end over a's channels; b must have at least a's
// channels and samples.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    float largest = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = from; n < a.getNumSamples(); ++n)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, n) - b.getSample (ch, n)));

    return largest;
}

void expectRealtimeSafe (const Instance& run, const std::string& what)
{
    if (! RealtimeGuard::isAvailable())
        return;

    EXPECT_EQ (run.allocations, 0u) << what;
    EXPECT_EQ (run.locks, 0u) << what;
}

// Every output sample stays finite; after NaN or infinities the output is bit for bit
// what it would have been with silence in their place, and after absurdly loud finite
// input it settles back onto that output.
TEST (BadAudio, NonFiniteAndHugeInputNeverSticks)
{
    // Every setting meets every burst: 11 times 7 runs.
    for (const auto& setting : settings)
    {
        for (const auto& burst : bursts)
        {
            const auto what = std::string (setting.name) + ", " + burst.name + " at " + std::to_string (setting.rate);
            SCOPED_TRACE (what);

            const int channels = setting.mono ? 1 : 2;
            // At 44.1 kHz the burst covers samples 8820 to 9701, 882 samples.
            const int burstStart = static_cast<int> (leadInSeconds * setting.rate);
            const int burstEnd = burstStart + static_cast<int> (burstSeconds * setting.rate);
            // Finite bursts get 1.5 s of tail to settle before comparison; non-finite ones need
            // only 0.15 s since they must match from the first sample.
            const double tailSeconds = burst.finite ? 1.5 : 0.15;
            const int length = burstEnd + static_cast<int> (tailSeconds * setting.rate);

            // The reference hears silence where the burst is not plausible audio.
            auto clean = music (channels, length, setting.rate);
            juce::AudioBuffer<float> poisoned;
            poisoned.makeCopyOf (clean);

            for (int ch = 0; ch < channels; ++ch)
            {
                for (int n = burstStart; n < burstEnd; ++n)
                {
                    // Passing n + ch shifts each pattern by one sample per channel.
                    const auto value = burst.value (n + ch);
                    poisoned.setSample (ch, n, value);
                    // Values within ±1 stay and the rest become 0: NaN fails the comparison, so
                    // NaN and both infinities turn to silence, "NaN in a signal" keeps its 0.5
                    // samples, and 1e30 and FLT_MAX become 0.
                    clean.setSample (ch, n, std::abs (value) <= 1.0f ? value : 0.0f);
                }
            }

            // Both instances switch the setting's parameter, if any, at burstStart.
            Instance reference (setting), run (setting);
            reference.process (clean, setting, burstStart);
            run.process (poisoned, setting, burstStart);

            // The poisoned buffer, processed in place, must be finite everywhere, the burst
            // included.
            ASSERT_EQ (firstNonFiniteSample (poisoned, 0), -1);
            expectRealtimeSafe (run, what);

            if (burst.finite)
            {
                // Where a DC blocker's pole sits next to 1 and a steep curve follows, two
                // runs that differed at all keep differing by their rounding noise, which
                // the drive lifts. A disturbance of 1e-6 shows that floor; the burst must
                // settle to it like any other disturbance.
                auto nudged = music (channels, length, setting.rate);

                for (int ch = 0; ch < channels; ++ch)
                    for (int n = burstStart; n < burstEnd; ++n)
                        nudged.setSample (ch, n, 1.0e-6f);

                Instance disturbed (setting);
                // disturbed runs the nudged music exactly as run is run, so its difference from
                // clean measures the rounding floor for this setting.
                disturbed.process (nudged, setting, burstStart);

                // Compared from 1.2 s after the burst, leaving 0.3 s of the 1.5 s tail; the burst
                // run may differ by up to four times the floor plus 1e-6.
                const int settled = burstEnd + static_cast<int> (1.2 * setting.rate);
                const auto floor = largestDifference (nudged, clean, settled);
                EXPECT_LE (largestDifference (poisoned, clean, settled), 4.0f * floor + 1.0e-6f) << "floor " << floor;
            }
            else
            {
                // Non-finite bursts are held to exact equality over the whole buffer: before,
                // during and after.
                EXPECT_EQ (largestDifference (poisoned, clean, 0), 0.0f);
            }
        }
    }
}

struct Fault
{
    const char* name;
    // Leaves NaN in some of the chain's state, as a fault inside the chain would.
    std::function<void (MainProcessor&, const juce::dsp::ProcessSpec&)> inject;
    // A parameter changed half-way through the run, which brings a path with bad
    // state into use.
    const char* laterSwitch = nullptr;
};

// Sized from the spec it is given, which the tests take from getChainSpec, so it matches the
// oversampled block the chain was prepared for.
juce::AudioBuffer<float> nanBuffer (const juce::dsp::ProcessSpec& spec)
{
    juce::AudioBuffer<float> buffer (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize));

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), quietNaN, buffer.getNumSamples());

    return buffer;
}

// Four faults: the whole chain run over NaN, the follower alone, and the full-band and high-band
// paths while idle, each idle path paired with the parameter that brings it into use half-way
// through.
const Fault faults[] = {
    { "whole chain", [] (MainProcessor& chain, const juce::dsp::ProcessSpec& spec)
      {
          auto bad = nanBuffer (spec);
          juce::dsp::AudioBlock<float> block (bad);
          chain.process (juce::dsp::ProcessContextReplacing<float> (block));
      } },
    { "follower only", [] (MainProcessor& chain, const juce::dsp::ProcessSpec& spec)
      {
          auto bad = nanBuffer (spec);
          chain.follower.process (juce::dsp::AudioBlock<const float> (bad));
      } },
    { "idle full-band path", [] (MainProcessor& chain, const juce::dsp::ProcessSpec& spec)
      {
          auto bad = nanBuffer (spec);
          juce::dsp::AudioBlock<float> block (bad);
          chain.fullBandPath.process (juce::dsp::ProcessContextReplacing<float> (block));
      }, "crossover:bypass" },
    { "idle high-band path", [] (MainProcessor& chain, const juce::dsp::ProcessSpec& spec)
      {
          auto bad = nanBuffer (spec);
          juce::dsp::AudioBlock<float> block (bad);
          chain.highBandPath.process (juce::dsp::ProcessContextReplacing<float> (block));
      }, "crossover:band" },
};

// Bad state that the input limit cannot have prevented is found in the block where it
// shows and cleared; the host never sees it, and the output settles back onto that of
// a chain that never went bad.
TEST (BadAudio, FaultInsideTheChainIsClearedWhereItShows)
{
    // Two configurations, with and without phase modulation, at different rates and block sizes.
    const Setting faultSettings[] = {
        { "phase modulated", { { "saturator:drive", 24.0f }, { "saturator:type", 1.0f }, { "pm:composite", 1.0f } }, 44100.0, 64 },
        { "no phase modulation", { { "saturator:drive", 24.0f }, { "saturator:type", 4.0f }, { "global:mix", 0.5f } }, 96000.0, 128 },
    };

    for (const auto& setting : faultSettings)
    {
        for (const auto& fault : faults)
        {
            const auto what = std::string (setting.name) + ", " + fault.name;
            SCOPED_TRACE (what);

            const int channels = 2;
            const int length = static_cast<int> (2.0 * setting.rate);
            // Rounded down to a whole block so the fault lands between two calls: at 44.1 kHz 8820
            // / 64 = 137 blocks gives 8768; at 96 kHz 19200 is already a multiple of 128.
            const int faultAt = static_cast<int> (0.2 * setting.rate) / setting.blockSize * setting.blockSize;
            const int switchAt = length / 2;

            auto clean = music (channels, length, setting.rate);
            juce::AudioBuffer<float> poisoned;
            poisoned.makeCopyOf (clean);

            // Only the switched parameter differs from setting; with no laterSwitch neither
            // instance switches.
            Setting switched = setting;
            switched.switchedParameter = fault.laterSwitch;

            Instance reference (switched), run (switched);
            reference.process (clean, switched, switchAt);

            // Two non-owning views split the poisoned buffer at faultAt, so the run goes up to the
            // fault, is corrupted, then continues as one stream.
            juce::AudioBuffer<float> before (poisoned.getArrayOfWritePointers(), channels, 0, faultAt);
            juce::AudioBuffer<float> after (poisoned.getArrayOfWritePointers(), channels, faultAt, length - faultAt);
            run.process (before, switched, switchAt);
            fault.inject (run.fixture.processor.getMainProcessor(), run.fixture.processor.getChainSpec());
            // switchAt is rebased to the second view: at 44.1 kHz 44100 - 8768 = 35332.
            run.process (after, switched, switchAt - faultAt);

            ASSERT_EQ (firstNonFiniteSample (poisoned, 0), -1);
            expectRealtimeSafe (run, what);

            // A fault that shows at once costs at most the block it shows in.
            const int recovered = (fault.laterSwitch != nullptr ? switchAt : faultAt) + static_cast<int> (recoverySeconds * setting.rate);
            // Over 0.1 s starting 50 ms after the fault or switch, the output must exceed 0.05, so
            // clearing the fault does not leave the chain muted.
            EXPECT_GT (poisoned.getMagnitude (recovered, static_cast<int> (0.1 * setting.rate)), 0.05f);

            // From 0.8 s after it to the end, the output must lie within 1e-4 of a chain that
            // never went bad.
            const int settled = (fault.laterSwitch != nullptr ? switchAt : faultAt) + static_cast<int> (0.8 * setting.rate);
            EXPECT_LT (largestDifference (poisoned, clean, settled), 1.0e-4f);
        }
    }
}

// Flush-to-zero holds for the whole block callback: as loud input fades out, no
// subnormal number reaches the host or stays in the follower.
TEST (BadAudio, SilenceAfterLoudInputHoldsNoSubnormals)
{
    // Four configurations; the last runs at 192 kHz.
    const Setting silenceSettings[] = {
        { "everything active", { { "saturator:drive", 36.0f }, { "saturator:type", 2.0f }, { "pm:composite", 1.0f }, { "pm:spread", 2.0f },
                                 { "global:agc", 1.0f }, { "global:mix", 0.5f } }, 48000.0, 64 },
        { "full band, pass", { { "crossover:bypass", 1.0f }, { "pm:composite", 0.8f }, { "global:mix", 0.7f } }, 44100.0, 512 },
        { "high band, fold-back", { { "crossover:band", 1.0f }, { "saturator:type", 5.0f }, { "saturator:drive", 12.0f },
                                    { "pm:composite", 1.0f } }, 96000.0, 128 },
        { "no oversampling", { { "saturator:type", 1.0f }, { "pm:composite", 1.0f } }, 192000.0, 256 },
    };

    for (const auto& setting : silenceSettings)
    {
        SCOPED_TRACE (setting.name);

        Instance run (setting);
        // 0.5 s of the music at double level, then 3 s of digital silence.
        const int loud = static_cast<int> (0.5 * setting.rate);
        const int length = loud + static_cast<int> (3.0 * setting.rate);
        auto buffer = music (2, length, setting.rate);

        for (int ch = 0; ch < 2; ++ch)
        {
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), 2.0f, loud);
            buffer.clear (ch, loud, length - loud);
        }

        // -1 never falls inside a block, so nothing switches.
        run.process (buffer, setting, -1);

        int subnormals = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int n = loud; n < length; ++n)
                subnormals += std::fpclassify (buffer.getSample (ch, n)) == FP_SUBNORMAL ? 1 : 0;

        EXPECT_EQ (subnormals, 0);

        // The follower's envelopes are read after the run, as state that would carry subnormals
        // into later blocks.
        for (const auto envelope : run.fixture.processor.getMainProcessor().follower.envelopes)
            EXPECT_NE (std::fpclassify (envelope), FP_SUBNORMAL);
    }
}

// A host may pass NaN as a parameter's normalised value, and the framework's range lets
// it through to the raw value. Each parameter in turn: from the moment of the NaN, the
// output is bit for bit that of the parameter moved to its default instead.
TEST (BadAudio, NaNParameterFromTheHostReadsAsDefault)
{
    // The loudest high-band fold-back configuration, at 96 kHz in 64-sample blocks.
    const Setting& setting = settings[5];
    // Each half is 0.1 s, 9600 samples at 96 kHz.
    const int half = static_cast<int> (0.1 * setting.rate);
    const auto input = music (2, 2 * half, setting.rate);

    // Used only to list parameter IDs; each case below builds its own instances.
    const ProcessorFixture listing;

    for (const auto* parameter : listing.processor.getParameters())
    {
        const auto id = dynamic_cast<const juce::RangedAudioParameter&> (*parameter).paramID;
        SCOPED_TRACE (id);

        Instance faulty (setting), reference (setting);
        auto withNaN = input, withDefault = input;
        auto firstHalf = [&] (Instance& run, juce::AudioBuffer<float>& buffer)
        {
            juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), 2, 0, half);
            run.process (part, setting, -1);
        };
        firstHalf (faulty, withNaN);
        firstHalf (reference, withDefault);

        auto* nanParameter = faulty.fixture.processor.getParameterTree().getParameter (id);
        // The assertion after this checks that the NaN really reached the raw value, so the case
        // tests NaN handling and not a value already cleaned on the way in.
        nanParameter->setValueNotifyingHost (quietNaN);
        ASSERT_TRUE (std::isnan (faulty.fixture.processor.getParameterTree().getRawParameterValue (id)->load()));
        auto* defaultParameter = reference.fixture.processor.getParameterTree().getParameter (id);
        // The reference parameter moves to its default at the same point, through the same call.
        defaultParameter->setValueNotifyingHost (defaultParameter->getDefaultValue());

        juce::AudioBuffer<float> faultyPart (withNaN.getArrayOfWritePointers(), 2, half, half);
        juce::AudioBuffer<float> referencePart (withDefault.getArrayOfWritePointers(), 2, half, half);
        faulty.process (faultyPart, setting, -1);
        reference.process (referencePart, setting, -1);

        EXPECT_EQ (firstNonFiniteSample (withNaN, 0), -1);
        // Exact equality over both halves; the first halves were processed identically, so any
        // difference would come from the NaN.
        EXPECT_EQ (largestDifference (withNaN, withDefault, 0), 0.0f);
        expectRealtimeSafe (faulty, "NaN parameter");
    }
}
} // namespace
