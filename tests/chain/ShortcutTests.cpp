#include "ChainTestHelpers.h"

#include <gtest/gtest.h>

#include <map>

// The chain skips work whose result nobody hears: the allpass cascade at rest on a zero
// depth, the follower that then feeds nothing, a flat tone band at rest, the crossover
// while no step listens to it. These renders walk in and out of every such shortcut,
// mid-stream, and must give the very samples the chain gave when it computed
// everything: the fingerprints below were taken from that chain. Only the sign of an
// exact zero may differ, so zeros are counted as +0. A crossover that paused for longer
// than it keeps its missed input for starts afresh, which is not exact; the switch
// tests hear that hand-over.
namespace
{
using brazzle::test::ProcessorFixture;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 160;

/** Bass, a chord and noise bursts with stretches of digital silence, around -12 dBFS. */
juce::AudioBuffer<float> music()
{
    juce::AudioBuffer<float> buffer (2, numBlocks * blockSize);
    juce::Random random (1612);
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const double t = n / rate;
        const bool silent = (n / 9000) % 5 == 3;
        const double bass = 0.15 * std::sin (twoPi * 55.0 * t) + 0.05 * std::sin (twoPi * 110.0 * t);
        const double chord = 0.05 * (std::sin (twoPi * 261.6 * t) + std::sin (twoPi * 329.6 * t) + std::sin (twoPi * 392.0 * t));
        const double burst = std::fmod (t, 0.25) < 0.03 ? 0.2 * (random.nextDouble() * 2.0 - 1.0) : 0.0;
        buffer.setSample (0, n, silent ? 0.0f : static_cast<float> (bass + chord + burst));
        buffer.setSample (1, n, silent ? 0.0f : static_cast<float> (bass + 0.7 * chord - burst));
    }

    return buffer;
}

juce::uint64 fingerprint (const juce::AudioBuffer<float>& buffer)
{
    juce::uint64 hash = 14695981039346656037ull;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const float sample = buffer.getSample (channel, n) + 0.0f;
            juce::uint32 bits;
            std::memcpy (&bits, &sample, sizeof (bits));

            for (int byte = 0; byte < 4; ++byte)
                hash = (hash ^ ((bits >> (8 * byte)) & 0xffu)) * 1099511628211ull;
        }

    return hash;
}

struct Change
{
    int block;
    std::map<juce::String, float> values;
};

struct Case
{
    const char* what;
    std::map<juce::String, float> start;
    std::vector<Change> changes;
    juce::uint64 expected;
};
} // namespace

TEST (Shortcuts, RendersInAndOutOfEveryShortcutKeepTheirSamples)
{
    const Case cases[] = {
        { "phase depth from rest and back, twice",
          { { "saturator:type", 1.0f }, { "saturator:drive", 12.0f } },
          { { 20, { { "pm:composite", 0.6f }, { "pm:spread", 1.5f } } },
            { 60, { { "pm:composite", 0.0f } } },
            { 61, { { "pm:spread", -2.0f } } },
            { 100, { { "pm:composite", 0.3f } } },
            { 130, { { "pm:composite", 0.0f } } } },
          345252912336303528ull },
        { "phase depth from rest in full band, with auto gain",
          { { "crossover:bypass", 1.0f }, { "saturator:type", 2.0f }, { "saturator:drive", 24.0f }, { "global:agc", 1.0f } },
          { { 30, { { "pm:composite", 1.0f } } },
            { 90, { { "pm:composite", 0.0f } } } },
          1175933722492083732ull },
        // The 40 ms fade to full band ends within the fourth block; the crossover then
        // pauses for about two blocks, which it catches up exactly.
        { "crossover bypassed for a moment and back, on the high band",
          { { "crossover:band", 1.0f }, { "saturator:type", 1.0f }, { "saturator:drive", 15.0f } },
          { { 20, { { "crossover:bypass", 1.0f } } },
            { 26, { { "crossover:bypass", 0.0f } } },
            { 40, { { "crossover:bypass", 1.0f } } },
            { 45, { { "crossover:bypass", 0.0f } } } },
          2167514067383588455ull },
        // Only the selected band's path runs; a switch wakes the other for the fade.
        { "target band switched to high and back, at half mix",
          { { "global:mix", 0.5f }, { "saturator:type", 3.0f }, { "saturator:drive", 18.0f } },
          { { 20, { { "crossover:band", 1.0f } } },
            { 50, { { "crossover:band", 0.0f } } },
            { 52, { { "crossover:band", 1.0f } } },
            { 90, { { "crossover:band", 0.0f } } } },
          5786852735075616779ull },
        { "tone away from flat and back, at half mix",
          { { "global:mix", 0.5f }, { "saturator:type", 4.0f }, { "saturator:drive", 9.0f } },
          { { 25, { { "saturator:tone", 0.2f } } },
            { 70, { { "saturator:tone", 0.5f } } },
            { 110, { { "saturator:tone", 0.9f } } },
            { 140, { { "saturator:tone", 0.5f } } } },
          9099200942162467843ull },
        { "everything active all along",
          { { "crossover:bypass", 1.0f }, { "saturator:type", 2.0f }, { "saturator:drive", 36.0f }, { "global:agc", 1.0f },
            { "pm:composite", 1.0f }, { "pm:spread", 2.0f }, { "saturator:tone", 0.3f } },
          {},
          12076032717292304375ull },
    };

    const auto input = music();

    for (const auto& c : cases)
    {
        ProcessorFixture fixture;

        for (const auto& [id, value] : c.start)
            fixture.set (id, value);

        fixture.prepare (rate, blockSize);
        auto output = input;
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (const auto& change : c.changes)
                if (change.block == b)
                    for (const auto& [id, value] : change.values)
                        fixture.set (id, value);

            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            fixture.processor.processBlock (block, midi);
        }

        EXPECT_EQ (fingerprint (output), c.expected) << c.what;
    }
}
