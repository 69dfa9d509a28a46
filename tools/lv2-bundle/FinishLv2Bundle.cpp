// brazzle-lv2-bundle: finishes the Turtle that JUCE's LV2 helper writes into the built
// bundle. The helper lists programs as they are found in the builder's home, by index,
// so an LV2 host would show whatever presets the builder happened to have and load
// whatever program sits at that index on the user's machine. Here every factory preset
// is written into the bundle with its whole state under its program name, and the
// description is made one that hosts and validators accept: a distortion plug-in, a
// maker without a made-up e-mail address, and UI features declared where the LV2
// vocabulary puts them. The curve keeps the "enumeration" port property the helper
// gives it although the vocabulary meant it for ports: no other statement marks a
// parameter as a list, and the hosts that show one (the framework's own) read this. Running it again on a finished bundle changes
// nothing. Exits 1 when the helper's output is not what is expected.

#include "BrazzleAudioProcessor.h"
#include "presets/PresetManager.h"
#include "presets/StateDocument.h"

#include <cstdlib>
#include <iostream>

namespace
{
const juce::String pluginUri (JucePlugin_LV2URI);

struct Failure
{
    juce::String message;
};

/** Applies one edit to a Turtle file's text: the text must hold either the original
    or, when the edit was made before, the result. */
void replaceOnce (juce::String& text, const juce::String& file, const juce::String& original, const juce::String& result)
{
    if (original.isEmpty() ? text.contains (result) : (! text.contains (original) && text.contains (result)))
        return;

    if (! text.contains (original))
        throw Failure { file + " does not hold \"" + original.trim() + "\"" };

    text = text.replace (original, result);
}

juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** Letters, digits, '_' and '/' only: some hosts read preset addresses typed at a prompt. */
juce::String presetUri (const juce::String& programName)
{
    juce::String path;

    for (const auto c : programName)
        path << (juce::CharacterFunctions::isLetterOrDigit (c) || c == '/' ? juce::String::charToString (c) : "_");

    return pluginUri + ":preset/" + path;
}

struct Preset
{
    juce::String name, uri, state;
};

/** The factory presets in program order, each with the state document selecting the
    program loads, as the plug-in finds them in a home that holds the factory folder. */
std::vector<Preset> factoryPresets (const juce::File& factoryFolder)
{
    const juce::TemporaryFile home (juce::String(), juce::TemporaryFile::useHiddenFile);
    const auto realHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    std::vector<Preset> presets;
    {
        const auto target = qv::PresetManager::getSystemPresetDirectory();

        if (! target.getParentDirectory().createDirectory() || ! factoryFolder.copyDirectoryTo (target))
            throw Failure { "cannot copy " + factoryFolder.getFullPathName() + " to " + target.getFullPathName() };

        BrazzleAudioProcessor processor;

        for (int i = 0; i < processor.getNumPrograms(); ++i)
        {
            const auto& file = processor.getPresetFiles()[i];
            juce::MemoryBlock content;

            if (! file.isAChildOf (target) || ! qv::StateDocument::readPresetFile (file, content))
                throw Failure { "cannot read the factory preset " + file.getFullPathName() };

            const auto name = processor.getProgramName (i);
            presets.push_back ({ name, presetUri (name), content.toBase64Encoding() });
        }
    }

    setenv ("HOME", realHome.toRawUTF8(), 1);
    home.getFile().deleteRecursively();

    for (size_t i = 0; i < presets.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (presets[i].uri == presets[j].uri)
                throw Failure { "the presets " + presets[i].name + " and " + presets[j].name + " would share an address" };

    return presets;
}

juce::String load (const juce::File& file)
{
    if (! file.existsAsFile())
        throw Failure { "no " + file.getFullPathName() };

    return file.loadFileAsString();
}

void save (const juce::File& file, const juce::String& text)
{
    if (file.loadFileAsString() != text && ! file.replaceWithText (text, false, false, "\n"))
        throw Failure { "cannot write " + file.getFullPathName() };
}

/** The helper's own preset entries go; each factory preset is named in the manifest,
    which every host reads at start-up, and its state is kept in a file of its own that
    a host reads when the preset is chosen. */
void writePresets (const juce::File& bundle, const std::vector<Preset>& presets)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = load (manifestFile);
    const auto programEntries = "\n<" + pluginUri + ":preset";
    const auto listStart = manifest.indexOf (programEntries);

    if (listStart < 0)
        throw Failure { manifestFile.getFullPathName() + " lists no presets" };

    manifest = manifest.substring (0, listStart + 1);

    juce::String states ("@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                         "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                         "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n");

    // The key under which the framework's wrapper stores and restores the plug-in's
    // whole state; declared so that the presets' Turtle validates.
    states << "\n<" << pluginUri << ":StateString>\n"
           << "\ta rdf:Property ;\n"
           << "\trdfs:label \"Brazzle state\" ;\n"
           << "\trdfs:comment \"The plug-in's state document, in the framework's base-64 form.\" .\n";

    for (const auto& preset : presets)
    {
        manifest << "\n<" << preset.uri << ">\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << turtleString (preset.name) << " ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n";

        states << "\n<" << preset.uri << ">\n"
               << "\ta pset:Preset ;\n"
               << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
               << "\trdfs:label " << turtleString (preset.name) << " ;\n"
               << "\tstate:state [\n"
               << "\t\t<" << pluginUri << ":StateString> " << turtleString (preset.state) << " ;\n"
               << "\t] .\n";
    }

    save (manifestFile, manifest);
    save (bundle.getChildFile ("presets.ttl"), states);
}

void fixDescriptions (const juce::File& bundle)
{
    const auto dspFile = bundle.getChildFile ("dsp.ttl");
    auto dsp = load (dspFile);
    const auto pluginStatement = "<" + pluginUri + ">\n\tui:ui <" + pluginUri + ":UI> ;\n\ta lv2:Plugin";
    replaceOnce (dsp, dspFile.getFullPathName(), pluginStatement + " ;", pluginStatement + " , lv2:DistortionPlugin , doap:Project ;");
    // The helper writes the company's e-mail even when there is none, as an empty
    // address that resolves to the Turtle file's own path.
    replaceOnce (dsp, dspFile.getFullPathName(), "\t\tfoaf:mbox <> ;\n", {});
    save (dspFile, dsp);

    const auto uiFile = bundle.getChildFile ("ui.ttl");
    auto ui = load (uiFile);
    // "No user resize" is a feature, the options interface is extension data.
    replaceOnce (ui, uiFile.getFullPathName(), "\t\topts:interface ,\n\t\tui:noUserResize ,\n", "\t\topts:interface ,\n");
    replaceOnce (ui, uiFile.getFullPathName(), "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;",
                 "\t\tui:noUserResize ,\n\t\topts:options ;");
    save (uiFile, ui);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: brazzle-lv2-bundle BUNDLE_FOLDER FACTORY_PRESET_FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto bundle = cwd.getChildFile (argv[1]);

    try
    {
        const auto presets = factoryPresets (cwd.getChildFile (argv[2]));

        if (presets.empty())
            throw Failure { "no factory presets in " + juce::String (argv[2]) };

        writePresets (bundle, presets);
        fixDescriptions (bundle);
        std::cout << bundle.getFullPathName() << ": " << presets.size() << " presets\n";
        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "brazzle-lv2-bundle: " << failure.message << "\n";
        return 1;
    }
}
