// Loads the built VST3 and LV2 through JUCE's hosting and checks the description a
// host gets: identity, layouts, latency per sample rate, bypass, MIDI, tail, the
// eleven parameters and the AAX plug-in IDs derived for the accepted layouts.
// Exits non-zero on any mismatch.

#include "PluginHost.h"
#include "PluginParameters.h"

#include <iostream>

namespace
{
using brazzle::tools::PluginKind;
using brazzle::tools::describe;
using brazzle::tools::layoutOf;
using brazzle::tools::PluginHost;

// The plug-in's parameter table, each row made into a parameter on this side: what the
// host shows must be what the plug-in's own parameter says, whichever wrapper is between.
const std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter>>& ownParameters()
{
    static const auto made = []
    {
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter>> list;
        for (const auto& definition : PluginParameters::definitions())
            list.push_back (PluginParameters::createParameter (definition));
        return list;
    }();

    return made;
}

class Checker
{
public:
    void expect (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "  ok    " : "  FAIL  ") << what << "\n";
        failures += ok ? 0 : 1;
    }

    template <typename T>
    void expectEqual (const T& actual, const T& expected, const juce::String& what)
    {
        const bool ok = actual == expected;
        expect (ok, what + ": " + juce::String (juce::var (actual).toString())
                        + (ok ? juce::String() : " (expected " + juce::String (juce::var (expected).toString()) + ")"));
    }

    int failures = 0;
};

juce::String fourCharacters (juce::int32 code)
{
    juce::String text;

    for (int shift = 24; shift >= 0; shift -= 8)
        text << static_cast<char> ((code >> shift) & 0xff);

    return text;
}


void checkLayouts (Checker& check, juce::AudioPluginInstance& plugin, PluginKind kind)
{
    auto cases = brazzle::tools::mainBusLayoutCases (kind);

    // VST3 lets a host deactivate any bus, and JUCE's wrapper accepts that whatever the
    // processor says (the processor then sees silence on the missing input), so a
    // disabled input is refused by the processor itself but accepted through VST3.
    const bool inputDeactivationAccepted = kind == PluginKind::vst3;
    cases.push_back ({ juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), inputDeactivationAccepted });

    for (const auto& c : cases)
    {
        const bool accepted = plugin.checkBusesLayoutSupported (layoutOf (c.in, c.out));
        check.expect (accepted == c.accepted,
                      "layout " + describe (c.in) + " -> " + describe (c.out) + ": "
                          + (accepted ? "accepted" : "refused"));
    }
}

void checkLatencies (Checker& check, juce::AudioPluginInstance& plugin)
{
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        plugin.setRateAndBufferSizeDetails (rate, 512);
        plugin.prepareToPlay (rate, 512);

        // Some wrappers report latency through an output port that is only read
        // after a block has run.
        juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(),
                                                     plugin.getTotalNumOutputChannels()),
                                         512);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        check.expectEqual (plugin.getLatencySamples(), PluginHost::expectedLatency (rate),
                           "latency at " + juce::String (rate, 0) + " Hz (samples)");
        plugin.releaseResources();
    }
}

void checkParameters (Checker& check, juce::AudioPluginInstance& plugin, PluginKind kind)
{
    juce::Array<juce::AudioProcessorParameter*> parameters;

    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            parameters.add (p);

    const auto& own = ownParameters();
    const auto expectedCount = static_cast<int> (own.size());
    check.expectEqual (parameters.size(), expectedCount, "parameters (without the bypass)");

    // VST3 keeps the plug-in's order. LV2 parameters are properties of the plug-in
    // with no order of their own, so they are matched by identifier there.
    for (int i = 0; i < expectedCount; ++i)
    {
        const juce::RangedAudioParameter& expected = *own[static_cast<size_t> (i)];
        const auto id = expected.getParameterID();
        const auto prefix = juce::String (i + 1) + " " + id + ": ";
        auto* p = kind == PluginKind::vst3 ? parameters[i] : PluginHost::findParameter (plugin, kind, id);

        if (p == nullptr)
        {
            check.expect (false, prefix + "missing");
            continue;
        }

        check.expectEqual (PluginHost::identifierOf (*p), PluginHost::hostIdentifier (kind, id), prefix + "host identifier");
        check.expectEqual (p->getName (64), expected.getName (64), prefix + "name");
        check.expectEqual (p->isDiscrete(), expected.isDiscrete(), prefix + "discrete");

        // LV2 has no notion of a parameter that must not be automated.
        if (kind == PluginKind::vst3)
            check.expectEqual (p->isAutomatable(), expected.isAutomatable(), prefix + "automatable");

        // VST3 shows the plug-in's own text. LV2 carries no text conversion, only labels of
        // discrete values, so its hosts show the plain value in the parameter's range.
        auto expectedText = [&expected, kind] (float normalised)
        {
            if (kind == PluginKind::vst3 || expected.isDiscrete())
                return expected.getText (normalised, 64);

            return juce::String (expected.convertFrom0to1 (normalised));
        };

        check.expectEqual (p->getText (p->getDefaultValue(), 64), expectedText (expected.getDefaultValue()),
                           prefix + "text at default");
        check.expectEqual (p->getText (0.0f, 64), expectedText (0.0f), prefix + "text at minimum");
        check.expectEqual (p->getText (1.0f, 64), expectedText (1.0f), prefix + "text at maximum");

        // Hosts only learn step counts of discrete parameters; the others are continuous to them.
        if (expected.isDiscrete())
            check.expectEqual (p->getNumSteps(), expected.getNumSteps(), prefix + "steps");
        else
            std::cout << "        steps " << p->getNumSteps() << " (continuous to the host), label \""
                      << p->getLabel() << "\"\n";
    }
}

int checkPlugin (PluginHost& host, PluginKind kind, const juce::File& bundle)
{
    Checker check;
    std::cout << toString (kind) << ": " << bundle.getFullPathName() << "\n";

    juce::String error;
    auto plugin = host.load (kind, bundle, 44100.0, 512, error);

    if (plugin == nullptr)
    {
        check.expect (false, "load: " + error);
        return check.failures;
    }

    const auto& description = host.getDescription();
    check.expectEqual (description.name, juce::String ("Brazzle"), "name");
    check.expectEqual (plugin->getName(), juce::String ("Brazzle"), "instance name");
    check.expectEqual (description.manufacturerName, juce::String ("Quorvale"), "manufacturer");
    if (kind == PluginKind::vst3)
    {
        check.expectEqual (description.version, juce::String (BRAZZLE_VERSION), "version");
    }
    else
    {
        // JUCE's LV2 host does not read the release from the manifest; check it there.
        const auto manifest = bundle.getChildFile ("dsp.ttl").loadFileAsString();
        const auto numbers = juce::StringArray::fromTokens (BRAZZLE_VERSION, ".", {});
        check.expect (manifest.contains ("doap:revision \"" BRAZZLE_VERSION "\"")
                          && manifest.contains ("lv2:minorVersion " + numbers[1] + " ;")
                          && manifest.contains ("lv2:microVersion " + numbers[2] + " ;"),
                      "version: " BRAZZLE_VERSION " in the bundle's manifest");
    }
    check.expect (! description.isInstrument, "not an instrument");
    std::cout << "        category \"" << description.category << "\", identifier " << description.fileOrIdentifier
              << ", unique id " << juce::String::toHexString (description.uniqueId) << "\n";

    checkLayouts (check, *plugin, kind);

    check.expectEqual (plugin->acceptsMidi(), false, "accepts MIDI");
    check.expectEqual (plugin->producesMidi(), false, "produces MIDI");
    check.expectEqual (plugin->isMidiEffect(), false, "MIDI effect");
    check.expectEqual (plugin->getTailLengthSeconds(), 0.0, "tail (s)");
    check.expect (plugin->hasEditor(), "has an editor");

    if (auto* bypass = plugin->getBypassParameter())
        check.expect (true, "bypass parameter \"" + bypass->getName (64) + "\" added by the wrapper");
    else
        check.expect (kind == PluginKind::lv2, "bypass parameter: none");

    checkParameters (check, *plugin, kind);
    checkLatencies (check, *plugin);

    using Set = juce::AudioChannelSet;
    const std::pair<Set, juce::int32> aaxLayouts[] = {
        { Set::mono(), 0x6a636161 + 0x0101 },
        { Set::stereo(), 0x6a636161 + 0x0202 },
    };

    for (const auto& [set, nativeId] : aaxLayouts)
    {
        const auto native = plugin->getAAXPluginIDForMainBusConfig (set, set, false);
        const auto offline = plugin->getAAXPluginIDForMainBusConfig (set, set, true);
        check.expect (native == nativeId && offline == nativeId - 0x6a636161 + 0x6a796161,
                      "AAX plug-in IDs for " + set.getDescription() + ": native '" + fourCharacters (native)
                          + "' (0x" + juce::String::toHexString (native) + "), AudioSuite '"
                          + fourCharacters (offline) + "' (0x" + juce::String::toHexString (offline) + ")");
    }

    std::cout << "  AAX identity carried by this build: manufacturer 'Qrvl', product 'Bzzl', category 0, "
                 "bypass through the wrapper's master bypass\n";
    return check.failures;
}

void printUsage()
{
    std::cout << "usage: brazzle-host-check [--vst3 PATH/Brazzle.vst3] [--lv2 PATH/Brazzle.lv2]\n";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    brazzle::tools::PluginTargets targets;

    for (int i = 1; i < argc; ++i)
    {
        if (! brazzle::tools::readPluginTarget (argc, argv, i, targets))
        {
            printUsage();
            return 2;
        }
    }

    if (targets.empty())
    {
        printUsage();
        return 2;
    }

    PluginHost host;
    int failures = 0;

    for (const auto& [kind, bundle] : targets)
        failures += checkPlugin (host, kind, bundle);

    std::cout << (failures == 0 ? "host check passed" : "host check FAILED: " + std::to_string (failures) + " mismatches")
              << "\n";
    return failures == 0 ? 0 : 1;
}
