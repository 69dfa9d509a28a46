/*
 * Pins down how BrazzleAudioProcessor behaves towards a host: its fixed answers, which bus layouts
 * it takes, how the oversampling factor, chain spec and reported latency follow the sample rate,
 * and how processBlock copes with unprepared, oversized, mismatched or empty buffers. layoutOf and
 * fillSine build inputs, and LatencyCounter counts latency notifications. Most tests build a fresh
 * processor per case, but the latency test keeps one so that notifications accumulate. Where
 * processBlock runs under a RealtimeGuard, allocation and lock counts are checked only when
 * RealtimeGuard::isAvailable() says its hooks are compiled in.
 */
#include "BrazzleAudioProcessor.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;
using brazzle::test::RealtimeGuard;

// Builds a layout with exactly one input and one output bus, the shape ConstantAnswers asserts, so
// only the channel sets differ between cases.
juce::AudioProcessor::BusesLayout layoutOf (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, int offset = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample (ch, n,
                              0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                   * (n + offset) / sampleRate + ch)));
}

// Counts only change notifications whose details have latencyChanged set; parameter changes add
// nothing.
struct LatencyCounter final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        latencyChanges += details.latencyChanged ? 1 : 0;
    }

    int latencyChanges = 0;
};

// Answers that do not depend on preparation: no MIDI, no tail, an editor, no host bypass
// parameter, single precision only, at least one program, and one stereo input and one stereo
// output bus that can be neither added nor removed.
TEST (ProcessorShell, ConstantAnswers)
{
    BrazzleAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Brazzle");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_GE (processor.getNumPrograms(), 1);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

// The root has its type and a string version property straight after construction, before any
// state is loaded; darkMode must not be stored there.
TEST (ProcessorShell, StateTreeIsTypedAndVersionedFromConstruction)
{
    BrazzleAudioProcessor processor;
    const auto& state = processor.getParameterTree().state;
    EXPECT_EQ (state.getType().toString(), "BrazzleParameterRoot");
    EXPECT_TRUE (state.getProperty ("version").isString());
    EXPECT_EQ (state.getProperty ("version").toString(), BrazzleAudioProcessor::versionString);
    EXPECT_FALSE (state.hasProperty ("darkMode"));
}

// Only mono to mono and stereo to stereo are accepted. checkBusesLayoutSupported and
// setBusesLayout must agree, and a rejected set must leave the previous layout in place rather
// than partly applied.
TEST (ProcessorShell, BusLayoutRules)
{
    const struct
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        { "mono -> mono", layoutOf (Set::mono(), Set::mono()), true },
        { "stereo -> stereo", layoutOf (Set::stereo(), Set::stereo()), true },
        { "mono -> stereo", layoutOf (Set::mono(), Set::stereo()), false },
        { "stereo -> mono", layoutOf (Set::stereo(), Set::mono()), false },
        { "5.1 -> 5.1", layoutOf (Set::create5point1(), Set::create5point1()), false },
        { "LCR -> LCR", layoutOf (Set::createLCR(), Set::createLCR()), false },
        { "no input -> stereo", layoutOf (Set::disabled(), Set::stereo()), false },
        { "stereo -> no output", layoutOf (Set::stereo(), Set::disabled()), false },
        { "discrete 2 -> discrete 2", layoutOf (Set::discreteChannels (2), Set::discreteChannels (2)), false },
    };

    for (const auto& c : cases)
    {
        BrazzleAudioProcessor processor;
        const auto before = processor.getBusesLayout();
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
        EXPECT_EQ (processor.setBusesLayout (c.layout), c.accepted) << c.what;
        EXPECT_TRUE (processor.getBusesLayout() == (c.accepted ? c.layout : before)) << c.what << ": half applied";
    }

    // A layout with no input bus at all, not merely a disabled one, is rejected too.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    BrazzleAudioProcessor processor;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));
}

// The table fixes the thresholds: below 50 kHz the factor is 4, from 50 kHz to below 100 kHz it is
// 2, and from 100 kHz it is 1. The chain runs at rate times factor (49999 gives 199996), its
// maximum block is 480 times the factor, and the default stereo layout gives two channels.
TEST (ProcessorShell, OversamplingOrderFollowsTheSampleRate)
{
    const struct
    {
        double rate;
        int factor;
        double chainRate;
    } cases[] = {
        { 22050.0, 4, 88200.0 },   { 44100.0, 4, 176400.0 },  { 48000.0, 4, 192000.0 },
        { 49999.0, 4, 199996.0 },  { 50000.0, 2, 100000.0 },  { 88200.0, 2, 176400.0 },
        { 96000.0, 2, 192000.0 },  { 99999.0, 2, 199998.0 },  { 100000.0, 1, 100000.0 },
        { 176400.0, 1, 176400.0 }, { 192000.0, 1, 192000.0 }, { 384000.0, 1, 384000.0 },
    };

    for (const auto& c : cases)
    {
        BrazzleAudioProcessor processor;
        processor.prepareToPlay (c.rate, 480);
        const auto spec = processor.getChainSpec();
        EXPECT_EQ (processor.getOversamplingFactor(), c.factor) << c.rate;
        EXPECT_EQ (spec.sampleRate, c.chainRate) << c.rate;
        EXPECT_EQ (spec.maximumBlockSize, 480u * static_cast<juce::uint32> (c.factor)) << c.rate;
        EXPECT_EQ (spec.numChannels, 2u) << c.rate;
    }
}

// The latency is the oversampler's, made a whole number of samples, plus the shaping
// path's 32 samples at the oversampled rate; the host hears of it only when it changes.
TEST (ProcessorShell, LatencyIsTheOversamplersAndThePathsAndNotifiesOnlyOnChange)
{
    // One processor for every rate, so the counter accumulates. At 192 kHz the order is 0 and
    // latency is 32, count 1. At 96 kHz 32 >> 1 = 16 plus an oversampler delay of 3 gives 19,
    // count 2. At 44.1 kHz 8 + 5 = 13, count 3. 48 kHz has the same order and latency, so no
    // notification, and returning to 44.1 kHz adds none either.
    BrazzleAudioProcessor processor;
    LatencyCounter counter;
    processor.addListener (&counter);

    const struct
    {
        double rate;
        int latency, changes;
    } cases[] = { { 192000.0, 32, 1 }, { 96000.0, 19, 2 }, { 44100.0, 13, 3 }, { 48000.0, 13, 3 }, { 44100.0, 13, 3 } };

    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, 256);
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (counter.latencyChanges, c.changes) << c.rate;

        // A reference oversampler with two channels, the order oversamplingOrderFor picks,
        // half-band polyphase IIR filters, not maximum quality and integer latency; its rounded
        // latency plus the path's 32 oversampled samples shifted down by the order (32 >> 2 = 8 at
        // order 2) must equal the reported figure.
        const auto order = static_cast<size_t> (BrazzleAudioProcessor::oversamplingOrderFor (c.rate));
        juce::dsp::Oversampling<float> reference (2, order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, true);
        reference.initProcessing (256);
        EXPECT_EQ (c.latency, static_cast<int> (std::lround (reference.getLatencyInSamples())) + (32 >> order)) << c.rate;
    }

    processor.removeListener (&counter);
}

// After a mono layout is set, prepare gives a one-channel chain, and a one-channel block comes out
// finite.
TEST (ProcessorShell, MonoLayoutPreparesOneChannel)
{
    BrazzleAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (Set::mono(), Set::mono())));
    processor.prepareToPlay (48000.0, 128);
    EXPECT_EQ (processor.getChainSpec().numChannels, 1u);

    juce::AudioBuffer<float> buffer (1, 128);
    fillSine (buffer, 440.0, 48000.0);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 128)));
}

// With the crossover bypassed and the mix fully dry, the output is the input after
// the oversampler's round trip: a sine in the passband comes out at full level and
// lines up best at the reported latency, to the sample.
TEST (ProcessorShell, ProcessingCarriesTheReportedLatency)
{
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        // A fresh processor per rate, so each measurement starts from its own prepare with no
        // state from another rate.
        BrazzleAudioProcessor processor;
        auto& tree = processor.getParameterTree();
        tree.getParameter ("crossover:bypass")->setValueNotifyingHost (1.0f);
        tree.getParameter ("global:mix")->setValueNotifyingHost (0.0f);
        processor.prepareToPlay (rate, 512);
        const int latency = processor.getLatencySamples();

        // Long enough for the 40 ms bypass fade to have finished at every rate.
        constexpr int length = 16384;
        // Only samples from 12288 on are compared, skipping start-up (about 0.28 s at 44.1 kHz);
        // 4096 samples remain.
        constexpr int measured = 12288;
        juce::AudioBuffer<float> input (2, length), output (2, length);
        fillSine (input, 1000.0, rate);
        output.makeCopyOf (input);

        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += 512)
        {
            // A non-owning view of 512 samples at start; 16384 / 512 = 32 full blocks, so every
            // call gets exactly the prepared size.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 512);
            processor.processBlock (block, midi);
        }

        int bestDelay = -1;
        double bestError = 1.0e9;

        // Tries delays 0 to 63 on channel 0; n - delay never drops below 12288 - 63, so indexes
        // stay in range. The strict comparison keeps the smaller delay on a tie.
        for (int delay = 0; delay < 64; ++delay)
        {
            double error = 0.0;
            for (int n = measured; n < length; ++n)
                error += std::abs (output.getSample (0, n) - input.getSample (0, n - delay));
            if (error < bestError)
            {
                bestError = error;
                bestDelay = delay;
            }
        }

        EXPECT_EQ (bestDelay, latency) << rate;
        // RMS within 0.01 shows the round trip neither loses nor gains level at 1 kHz.
        EXPECT_NEAR (output.getRMSLevel (0, measured, length - measured),
                     input.getRMSLevel (0, measured, length - measured), 0.01) << rate;
    }
}

// Without prepareToPlay, processBlock must return the buffer bit for bit unchanged and, where the
// hooks exist, allocate nothing.
TEST (ProcessorShell, BlockBeforePrepareFindsNoOversamplerAndPassesThrough)
{
    BrazzleAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 300), original (2, 300);
    fillSine (buffer, 100.0, 44100.0);
    original.makeCopyOf (buffer);
    juce::MidiBuffer midi;

    RealtimeGuard guard;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 300; ++n)
            ASSERT_EQ (buffer.getSample (ch, n), original.getSample (ch, n));

    if (RealtimeGuard::isAvailable())
    {
        EXPECT_EQ (guard.allocations(), 0u);
    }
}

// A block longer than announced is processed in pieces of the announced size and,
// once the settings have stopped gliding, sounds exactly as if the host had sent the
// pieces itself.
TEST (ProcessorShell, OversizedBlockIsProcessedInPreparedPieces)
{
    // 44.1 kHz runs at factor 4 and 88.2 kHz at factor 2, so splitting is checked at both
    // oversampled block sizes.
    for (const double rate : { 44100.0, 88200.0 })
    {
        BrazzleAudioProcessor whole, pieces;
        juce::MidiBuffer midi;

        for (auto* processor : { &whole, &pieces })
        {
            // With the pass-through curve every block restarts the compensation ramp
            // (by design), so a shaping curve keeps the comparison exact.
            processor->getParameterTree().getParameter ("saturator:drive")->setValueNotifyingHost (0.5f);
            processor->getParameterTree().getParameter ("saturator:type")->setValueNotifyingHost (0.4f);
            // Identical settings and 0.2 s of warm-up in prepared-size blocks (8820 / 64 = 137
            // blocks at 44.1 kHz by integer division); the offset keeps the sine continuous, so
            // both processors reach the comparison in the same state.
            processor->prepareToPlay (rate, 64);
            juce::AudioBuffer<float> warmUp (2, 64);

            for (int block = 0; block < static_cast<int> (rate * 0.2) / 64; ++block)
            {
                fillSine (warmUp, 300.0, rate, block * 64);
                processor->processBlock (warmUp, midi);
            }
        }

        // 1000 samples against a prepared 64: whole gets them in one call and must split them
        // itself, while pieces gets 15 blocks of 64 and one of 40.
        juce::AudioBuffer<float> a (2, 1000), b (2, 1000);
        fillSine (a, 300.0, rate);
        b.makeCopyOf (a);

        {
            // Only the oversized call is watched, since that is where the splitting happens.
            RealtimeGuard guard;
            whole.processBlock (a, midi);
            if (RealtimeGuard::isAvailable())
            {
                EXPECT_EQ (guard.allocations(), 0u);
            }
        }

        for (int start = 0; start < 1000; start += 64)
        {
            juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, start, juce::jmin (64, 1000 - start));
            pieces.processBlock (piece, midi);
        }

        // Exact equality, not a tolerance: the internal split must reproduce host-sent pieces
        // sample for sample.
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 1000; ++n)
                ASSERT_EQ (a.getSample (ch, n), b.getSample (ch, n)) << rate << " ch " << ch << " n " << n;
    }
}

TEST (ProcessorShell, BuffersWhoseChannelCountDiffersFromTheLayoutStayInBounds)
{
    juce::MidiBuffer midi;

    {
        // Prepared for mono, then handed a stereo buffer on a stereo layout without a
        // new prepare: only the prepared channel runs through the oversampler.
        BrazzleAudioProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (Set::mono(), Set::mono())));
        processor.prepareToPlay (44100.0, 128);
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));

        juce::AudioBuffer<float> buffer (2, 128);
        fillSine (buffer, 200.0, 44100.0);
        juce::AudioBuffer<float> original;
        original.makeCopyOf (buffer);

        RealtimeGuard guard;
        processor.processBlock (buffer, midi);
        if (RealtimeGuard::isAvailable())
        {
            EXPECT_EQ (guard.allocations(), 0u);
        }

        // Checked bit for bit, so any processing of channel 1 would show.
        for (int n = 0; n < 128; ++n)
            ASSERT_EQ (buffer.getSample (1, n), original.getSample (1, n));
    }

    {
        // Fewer channels in the buffer than the layout has.
        BrazzleAudioProcessor processor;
        // Prepared on the default stereo layout, then handed a one-channel buffer.
        processor.prepareToPlay (48000.0, 128);
        juce::AudioBuffer<float> buffer (1, 128);
        fillSine (buffer, 200.0, 48000.0);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 128)));
    }

    {
        // An empty block and a buffer without channels.
        BrazzleAudioProcessor processor;
        processor.prepareToPlay (48000.0, 128);
        // No expectations: zero samples and zero channels must simply return without writing out
        // of bounds.
        juce::AudioBuffer<float> empty (2, 0), none (0, 64);
        processor.processBlock (empty, midi);
        processor.processBlock (none, midi);
    }
}

// Skipped when the allocation hooks are unavailable. 2000 blocks of 256 samples, about 11.6 s at
// 44.1 kHz, run under one guard, so the counts cover every block together.
TEST (ProcessorShell, ProcessBlockNeitherAllocatesNorLocks)
{
    if (! RealtimeGuard::isAvailable())
        GTEST_SKIP() << "allocation hooks are not compiled into sanitizer builds";

    BrazzleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    RealtimeGuard guard;

    for (int block = 0; block < 2000; ++block)
    {
        fillSine (buffer, 220.0, 44100.0, block * 256);
        processor.processBlock (buffer, midi);
    }

    EXPECT_EQ (guard.allocations(), 0u);
    EXPECT_EQ (guard.locks(), 0u);
}

// The processor neither accepts nor produces MIDI, yet the buffer passed in must keep its single
// note-on at sample position 3.
TEST (ProcessorShell, MidiBufferIsLeftUntouched)
{
    BrazzleAudioProcessor processor;
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    processor.processBlock (buffer, midi);
    ASSERT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ ((*midi.begin()).samplePosition, 3);
}
} // namespace
