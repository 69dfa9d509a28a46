/*
 * Drives one processor from three threads at once. An audio thread processes random noise in
 * 64-sample blocks. A worker thread restores and saves two prepared states in turn. The test's own
 * thread sets random parameters and pumps the message loop. The audio thread keeps running until
 * the worker has finished, and it counts every block that holds a non-finite sample. Afterwards
 * every ranged parameter must still hold a normalised value from 0 to 1.
 */
#include "PresetTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace brazzle::test;

// Builds the state bytes on a throwaway processor, so preparing the two inputs leaves the
// processor under test untouched.
juce::MemoryBlock stateWith (const std::vector<Setting>& settings)
{
    BrazzleAudioProcessor source;
    apply (source, settings);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}
} // namespace

// A host may restore state from a worker thread while its audio thread runs blocks and
// its message thread moves parameters. Run under ThreadSanitizer too: nothing here may
// race, and every block stays finite.
TEST (ConcurrentState, RestoresAndParameterChangesWhileAudioRuns)
{
    BrazzleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 64);
    processor.prepareToPlay (48000.0, 64);

    // The two states differ in drive, type and composite, so each restore in turn really changes
    // values that the audio thread reads.
    const juce::MemoryBlock states[] = { stateWith (nonDefaultSettings), stateWith ({ { "saturator:drive", 30.0f },
                                                                                      { "saturator:type", 5.0f },
                                                                                      { "pm:composite", 1.0f } }) };

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (! stop.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int n = 0; n < 64; ++n)
                    buffer.setSample (channel, n, random.nextFloat() * 2.0f - 1.0f);

            processor.processBlock (buffer, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int n = 0; n < 64; ++n)
                    if (! std::isfinite (buffer.getSample (channel, n)))
                    {
                        ++nonFiniteBlocks;
                        // Setting channel to 2 ends the outer loop as well, so a bad block is
                        // counted once however many of its samples are bad.
                        channel = 2;
                        break;
                    }

            ++blocks;
        }
    });

    std::thread restorer ([&] {
        for (int i = 0; i < 200; ++i)
        {
            const auto& state = states[i % 2];
            // Each restore is followed by a save, so both directions of the state run against the
            // audio thread.
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }
    });

    juce::Random random (11);
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < 2000; ++i)
    {
        parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        // The parameter tree flushes values into its state from a timer here.
        if (i % 100 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // The restorer is joined before stop is set, so the audio thread keeps running blocks through
    // every one of the 200 restores.
    restorer.join();
    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);

    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            EXPECT_TRUE (ranged->getValue() >= 0.0f && ranged->getValue() <= 1.0f) << ranged->paramID;
        }
}
