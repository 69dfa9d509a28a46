/*
 * Loads the built plug-in through JUCE's VST3 and LV2 hosting, and works out on the host's side
 * what that plug-in should show. PluginHost's constructor registers both formats while HOME points
 * at its own empty temporary folder, which the destructor deletes. load then picks a format by
 * name, scans for the bundle, keeps the first description found and instantiates it. The static
 * members need no instance: they map the plug-in's string parameter IDs to what each hosting layer
 * reports, extract the plug-in's state document from a saved host state, and predict latency.
 */
#include "PluginHost.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdlib>

namespace brazzle::tools
{
juce::String toString (PluginKind kind)
{
    return kind == PluginKind::vst3 ? "VST3" : "LV2";
}

// Only "--vst3" or "--lv2" followed by one more argument counts. On success i ends on the path, so
// the caller's loop increment steps past it; on false, neither i nor targets changes.
bool readPluginTarget (int argc, char* argv[], int& i, PluginTargets& targets)
{
    const juce::String arg (argv[i]);

    if ((arg != "--vst3" && arg != "--lv2") || i + 1 >= argc)
        return false;

    targets.emplace_back (arg == "--vst3" ? PluginKind::vst3 : PluginKind::lv2,
                          juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]));
    return true;
}

std::vector<LayoutCase> mainBusLayoutCases (PluginKind kind)
{
    using Set = juce::AudioChannelSet;

    // An LV2 plug-in's ports are fixed in its manifest, so the LV2 wrapper can only
    // offer the default stereo layout; mono is a VST3 (and AAX) affair.
    const bool monoOffered = kind == PluginKind::vst3;

    // Stereo to stereo is always expected to load, and mono to mono only for VST3; the mixed and
    // 5.1 cases never are.
    return {
        { Set::mono(), Set::mono(), monoOffered },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
}

int PluginHost::expectedLatency (double sampleRate)
{
    // Order 2 means 4x. At 44100 or 48000 Hz the order is 2 and the shaping path adds 32 >> 2 = 8
    // samples; at 96000 Hz order 1 adds 16; at 192000 Hz order 0 adds the full 32.
    const int order = sampleRate < 50000.0 ? 2 : (sampleRate < 100000.0 ? 1 : 0);
    // Two channels, half-band polyphase IIR filters, not maximum quality, and integer latency on,
    // so the latency read back is already a whole number.
    juce::dsp::Oversampling<float> reference (2, static_cast<size_t> (order),
                                              juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, true);
    reference.initProcessing (512);
    return static_cast<int> (std::lround (reference.getLatencyInSamples())) + (32 >> order);
}

PluginHost::PluginHost()
{
    // JUCE's LV2 host loads every bundle under ~/.lv2 when its format is created;
    // pointing HOME at an empty folder for that moment keeps installed copies out.
    const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    emptyHome.getFile().createDirectory();
    setenv ("HOME", emptyHome.getFile().getFullPathName().toRawUTF8(), 1);

    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());

    setenv ("HOME", home.toRawUTF8(), 1);
}

PluginHost::~PluginHost()
{
    emptyHome.getFile().deleteRecursively();
}

juce::String PluginHost::hostIdentifier (PluginKind kind, const juce::String& parameterId)
{
    // The 32-bit hash is masked to its low 31 bits and written in decimal, so the result is never
    // negative.
    if (kind == PluginKind::vst3)
        return juce::String (static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu);

    // Example: "saturator:drive" has its colon escaped to "%3A", and the '%' then becomes '_',
    // giving "saturator_3Adrive" after "des:", the URI and a colon.
    return juce::String ("des:") + lv2Uri + ":" + juce::URL::addEscapeChars (parameterId, true).replaceCharacter ('%', '_');
}

juce::MemoryBlock PluginHost::pluginDocumentIn (const juce::MemoryBlock& hostState, PluginKind kind)
{
    juce::MemoryBlock document;

    if (kind == PluginKind::vst3)
    {
        // The saved VST3 state is JUCE's binary-wrapped XML. A state that does not parse, or that
        // lacks an IComponent element, leaves the document empty.
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
            if (const auto* component = xml->getChildByName ("IComponent"))
                document.fromBase64Encoding (component->getAllSubText());

        return document;
    }

    // Takes the first quoted string after the StateString key. When the key or a quote is missing,
    // the steps yield an empty string, and so does the decoded document.
    document.fromBase64Encoding (hostState.toString()
                                     .fromFirstOccurrenceOf (":StateString>", false, false)
                                     .fromFirstOccurrenceOf ("\"", false, false)
                                     .upToFirstOccurrenceOf ("\"", false, false));
    return document;
}

juce::String PluginHost::identifierOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return withId->getParameterID();

    return {};
}

juce::AudioProcessorParameter* PluginHost::findParameter (juce::AudioPluginInstance& plugin,
                                                          PluginKind kind,
                                                          const juce::String& parameterId)
{
    const auto wanted = hostIdentifier (kind, parameterId);

    for (auto* parameter : plugin.getParameters())
        if (identifierOf (*parameter) == wanted)
            return parameter;

    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (PluginKind kind,
                                                             const juce::File& bundle,
                                                             double sampleRate,
                                                             int blockSize,
                                                             juce::String& error)
{
    const auto formatName = kind == PluginKind::vst3 ? "VST3" : "LV2";
    juce::AudioPluginFormat* format = nullptr;

    for (auto* f : formats.getFormats())
        if (f->getName() == formatName)
            format = f;

    if (format == nullptr)
    {
        error = juce::String ("no ") + formatName + " hosting compiled in";
        return nullptr;
    }

    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::String identifier = bundle.getFullPathName();

    if (kind == PluginKind::lv2)
    {
        // Scans only the bundle's parent folder, not recursively; LV2 types are then looked up by
        // the plug-in's URI instead of by the bundle path.
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()),
                                       false,
                                       false);
        identifier = lv2Uri;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        error = "the " + juce::String (formatName) + " host found no plug-in in " + bundle.getFullPathName();
        return nullptr;
    }

    // Stored before instantiation, so getDescription reports this type even if creating the
    // instance fails.
    description = *found.getFirst();
    return formats.createPluginInstance (description, sampleRate, blockSize, error);
}
} // namespace brazzle::tools
