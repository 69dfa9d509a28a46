// Processes a fixed number of stereo frames of the renderer's demo phrase (bass, chords
// and drums) in 512-sample blocks, at the default settings or with everything active,
// for instruction counting under callgrind:
//   valgrind --tool=callgrind brazzle-process-frames FRAMES default|active [RATE]
// The phrase is made before the first block, so only processing is counted; two runs
// of different lengths give the cost per frame without the set-up.

#include "BrazzleAudioProcessor.h"
#include "render/DemoPhrase.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 3 || (std::strcmp (argv[2], "default") != 0 && std::strcmp (argv[2], "active") != 0))
    {
        std::cerr << "usage: brazzle-process-frames FRAMES default|active [RATE]\n";
        return 2;
    }

    const int frames = std::atoi (argv[1]);
    const bool defaults = std::strcmp (argv[2], "default") == 0;
    const double rate = argc > 3 ? std::atof (argv[3]) : 48000.0;
    constexpr int blockSize = 512;

    juce::ScopedJuceInitialiser_GUI juce;
    BrazzleAudioProcessor processor;

    const std::pair<const char*, float> settings[] = {
        { "pm:composite", 1.0f }, { "pm:spread", 2.0f },       { "saturator:drive", 36.0f },
        { "saturator:type", 2.0f }, { "crossover:bypass", 1.0f }, { "global:agc", 1.0f },
    };

    for (const auto& [id, value] : settings)
    {
        if (defaults)
            break;

        auto* parameter = processor.getParameterTree().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    processor.prepareToPlay (rate, blockSize);
    const auto phrase = brazzle::tools::makeDemoPhrase (rate);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (int done = 0; done < frames; done += blockSize)
    {
        for (int n = 0; n < blockSize; ++n, position = (position + 1) % phrase.getNumSamples())
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, n, phrase.getSample (ch % phrase.getNumChannels(), position));

        processor.processBlock (buffer, midi);
    }

    return 0;
}
