#include "ChainTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

// A switch between two settings, made between two blocks while a 100 Hz sine at
// -6 dBFS plays, against renders that hold either setting all along over the same
// input. A click shows as a sample-to-sample step or as energy above 5 kHz that
// neither setting has on its own; a path that starts from a stale state shows as a
// dip below both settings' levels.
namespace
{
using brazzle::test::ProcessorFixture;
using brazzle::test::sine;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int earlierBlock = 10;
constexpr int switchBlock = 47; // about half a second in
constexpr int switchAt = switchBlock * blockSize;
constexpr int windowStart = switchAt - 2400;
constexpr int windowEnd = switchAt + 14400; // every fade has ended 300 ms after the switch
constexpr int length = (windowEnd / blockSize + 1) * blockSize;
constexpr float clickLimit = 0.001f; // -60 dBFS

using Setting = std::function<void (ProcessorFixture&)>;

Setting parameters (std::map<juce::String, float> values)
{
    return [values = std::move (values)] (ProcessorFixture& fixture)
    {
        for (const auto& [id, value] : values)
            fixture.set (id, value);
    };
}

// A program change reaches the chain as a state restore of the preset file.
Setting preset (const juce::String& name)
{
    return [name] (ProcessorFixture& fixture)
    {
        juce::MemoryBlock data;
        const auto file = juce::File (BRAZZLE_FACTORY_FOLDER).getChildFile (name + ".xml");
        ASSERT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
        fixture.processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
    };
}

// Starts on the first setting, takes the second at the earlier block and the third at
// the switch; a missing one is skipped.
juce::AudioBuffer<float> render (const Setting* first, const Setting* second, const Setting* third)
{
    ProcessorFixture fixture;

    if (first != nullptr)
        (*first) (fixture);

    fixture.prepare (rate, blockSize);

    auto buffer = sine (2, length, 100.0, rate);
    juce::MidiBuffer midi;

    for (int block = 0; block * blockSize < length; ++block)
    {
        if (block == earlierBlock && second != nullptr)
            (*second) (fixture);

        if (block == switchBlock && third != nullptr)
            (*third) (fixture);

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, block * blockSize, blockSize);
        fixture.processor.processBlock (view, midi);
    }

    return buffer;
}

float largestStep (const juce::AudioBuffer<float>& buffer)
{
    float largest = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = windowStart; n < windowEnd; ++n)
            largest = std::max (largest, std::abs (buffer.getSample (channel, n) - buffer.getSample (channel, n - 1)));

    return largest;
}

// The peak of the signal high-passed at 5 kHz (fourth-order Butterworth); the filter
// has long settled by the window.
float burstPeak (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        juce::dsp::IIR::Filter<float> first (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5000.0f, 0.5411961f));
        juce::dsp::IIR::Filter<float> second (juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 5000.0f, 1.3065630f));

        for (int n = 0; n < windowEnd; ++n)
        {
            const auto y = second.processSample (first.processSample (buffer.getSample (channel, n)));

            if (n >= windowStart)
                peak = std::max (peak, std::abs (y));
        }
    }

    return peak;
}

// The quietest 5 ms of the window against the quieter of the two settings there.
float deepestDipDecibels (const juce::AudioBuffer<float>& switched, const juce::AudioBuffer<float>& before,
                          const juce::AudioBuffer<float>& after)
{
    constexpr int span = 240;
    float deepest = 0.0f;

    for (int start = windowStart; start + span <= windowEnd; start += span / 2)
    {
        const auto level = switched.getRMSLevel (0, start, span);
        const auto reference = std::min (before.getRMSLevel (0, start, span), after.getRMSLevel (0, start, span));
        deepest = std::min (deepest, juce::Decibels::gainToDecibels (level / reference));
    }

    return deepest;
}

struct Switch
{
    const char* name;
    Setting before, after;
    bool crossFades; // not a curve change, which fades to silence by design
    Setting earlier = {}; // held until shortly before, so that a path that ran then has since sat idle
};

TEST (Switches, NoStepNoBurstNoDip)
{
    using Values = std::map<juce::String, float>;
    const auto with = [] (Values base, const Values& more)
    {
        for (const auto& [id, value] : more)
            base[id] = value;
        return parameters (base);
    };

    const Values tape24 { { "saturator:type", 1.0f }, { "saturator:drive", 24.0f } };
    const Values tape12 { { "saturator:type", 1.0f }, { "saturator:drive", 12.0f } };
    const Values tube12 { { "saturator:type", 2.0f }, { "saturator:drive", 12.0f } };
    const Values halfMix { { "global:mix", 0.5f } };
    const Values bypassed { { "crossover:bypass", 1.0f } }, highBand { { "crossover:band", 1.0f } };

    const Switch switches[] = {
        { "auto gain on to off at TAPE 24 dB", with (tape24, { { "global:agc", 1.0f } }), with (tape24, { { "global:agc", 0.0f } }), true },
        { "auto gain off to on at TAPE 24 dB", with (tape24, { { "global:agc", 0.0f } }), with (tape24, { { "global:agc", 1.0f } }), true },
        { "crossover bypassed at mix 50%", with (halfMix, {}), with (halfMix, bypassed), true },
        { "crossover back at mix 50%", with (halfMix, bypassed), with (halfMix, {}), true },
        { "first switch to full band at TAPE 12 dB", with (tape12, {}), with (tape12, bypassed), true },
        { "crossover back at TAPE 12 dB", with (tape12, bypassed), with (tape12, {}), true },
        { "high band at TAPE 12 dB", with (tape12, {}), with (tape12, highBand), true },
        { "low band again at TUBE 12 dB", with (tube12, highBand), with (tube12, {}), true },
        { "crossover back after a while at TAPE 12 dB", with (tape12, bypassed), with (tape12, {}), true, with (tape12, {}) },
        { "low band back after a while at TAPE 12 dB", with (tape12, highBand), with (tape12, {}), true, with (tape12, {}) },
        { "curve PASS to TAPE at 12 dB", with (tape12, { { "saturator:type", 0.0f } }), with (tape12, {}), false },
        { "curve TAPE to TUBE at 12 dB", with (tape12, {}), with (tube12, {}), false },
        { "preset Guitars/Fuzz to Vocals/Air", preset ("Guitars/Fuzz"), preset ("Vocals/Air"), false },
        { "preset Drums/Punch to Default", preset ("Drums/Punch"), preset ("Default"), false },
        { "preset Bass/Fat to Guitars/Crunch", preset ("Bass/Fat"), preset ("Guitars/Crunch"), false },
        { "preset Default to Creative/Wide Phase", preset ("Default"), preset ("Creative/Wide Phase"), false },
    };

    for (const auto& change : switches)
    {
        SCOPED_TRACE (change.name);

        const auto* earlier = change.earlier ? &change.earlier : nullptr;
        const auto before = earlier != nullptr ? render (earlier, &change.before, nullptr) : render (&change.before, nullptr, nullptr);
        const auto after = render (&change.after, nullptr, nullptr);
        const auto switched = earlier != nullptr ? render (earlier, &change.before, &change.after)
                                                 : render (&change.before, nullptr, &change.after);

        const auto step = largestStep (switched) - std::max (largestStep (before), largestStep (after));
        const auto burst = burstPeak (switched) - std::max (burstPeak (before), burstPeak (after));

        EXPECT_LT (step, clickLimit) << juce::Decibels::gainToDecibels (step) << " dBFS step";
        EXPECT_LT (burst, clickLimit) << juce::Decibels::gainToDecibels (burst) << " dBFS burst";

        if (change.crossFades)
        {
            EXPECT_GT (deepestDipDecibels (switched, before, after), -1.0f);
        }
    }
}
} // namespace
