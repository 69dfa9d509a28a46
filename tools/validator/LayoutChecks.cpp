/*
 * For each main-bus layout case for this plug-in kind, a fresh plug-in is asked whether it
 * supports the layout, and the layout is then applied. A refused case must be refused by both
 * calls and leave the previous layout unchanged. An accepted case must be supported and applied,
 * then run for 64 blocks of noise with random parameter values. Its channel counts must match the
 * case, and its output scan must stay clean.
 */
#include "LayoutChecks.h"

#include "NoiseSource.h"
#include "PluginHost.h"
#include "SignalScan.h"

namespace brazzle::validator
{
using tools::describe;
using tools::layoutOf;

void runLayoutChecks (ValidationContext& ctx)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    auto random = ctx.randomFor ("layouts");

    for (const auto& c : tools::mainBusLayoutCases (ctx.getKind()))
    {
        const auto name = "layout " + describe (c.in) + "->" + describe (c.out);
        auto plugin = ctx.load (name, rate, blockSize);

        if (plugin == nullptr)
            continue;

        // Hosts change layouts only while the plug-in is released.
        plugin->releaseResources();
        const auto layout = layoutOf (c.in, c.out);
        const bool supported = plugin->checkBusesLayoutSupported (layout);
        // Saved so a refused case can be checked for leaving no partial change behind.
        const auto before = plugin->getBusesLayout();
        const bool applied = plugin->setBusesLayout (layout);

        if (! c.accepted)
        {
            ctx.expect (! supported && ! applied && plugin->getBusesLayout() == before, name,
                        juce::String (supported ? "supported" : "refused") + ", "
                            + (applied ? "applied" : "not applied, layout unchanged"));
            continue;
        }

        if (! supported || ! applied)
        {
            ctx.fail (name, juce::String (supported ? "supported" : "refused") + ", " + (applied ? "applied" : "not applied"));
            continue;
        }

        // The plug-in is prepared again after the new layout, because it was released to change
        // it.
        ValidationContext::prepare (*plugin, rate, blockSize);
        ctx.setRandomValues (*plugin, random);

        const int inputs = plugin->getTotalNumInputChannels();
        const int outputs = plugin->getTotalNumOutputChannels();
        // The buffer holds the larger channel count; noise fills only the input channels, and the
        // scan reads only the output channels.
        juce::AudioBuffer<float> buffer (juce::jmax (inputs, outputs), blockSize);
        juce::MidiBuffer midi;
        NoiseSource noise (random.nextInt64());
        SignalScan scan;

        for (int block = 0; block < 64; ++block)
        {
            buffer.clear();
            noise.fill (buffer, inputs, 0, blockSize);
            plugin->processBlock (buffer, midi);
            scan.scan (buffer, outputs, 0, blockSize);
        }

        ctx.expect (inputs == c.in.size() && outputs == c.out.size() && scan.isClean(), name,
                    "accepted and applied, " + juce::String (inputs) + " in / " + juce::String (outputs)
                        + " out, processed " + scan.describe());
    }
}
} // namespace brazzle::validator
