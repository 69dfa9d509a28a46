/*
 * Turns a comma-separated table of factory presets into preset state files. readFactoryTable
 * parses a header and rows into FactoryPreset values, and each name must be a usable relative path
 * and unique. makePresetDocument applies one row's texts to a fresh processor and saves its
 * parameter state. writeFactoryPresets builds every document before touching the folder, so a
 * failing row leaves the existing files in place. Only then does it delete the old .xml files and
 * empty folders and write each preset to name + ".xml".
 */
#include "FactoryPresets.h"

#include "BrazzleAudioProcessor.h"
#include "presets/PluginState.h"

namespace brazzle::tools
{
namespace
{
juce::Result failure (int line, const juce::String& message)
{
    return juce::Result::fail ("line " + juce::String (line) + ": " + message);
}

// Names become paths on every system the presets are installed on.
bool isUsableName (const juce::String& name)
{
    // A '.' is refused because ".xml" is appended to the name, and the other characters are not
    // allowed in file names on some systems.
    if (name.isEmpty() || name.startsWithChar ('/') || name.endsWithChar ('/')
        || name.containsAnyOf ("\\:*?\"<>|") || name.containsChar ('.'))
        return false;

    // Each slash-separated part must be non-empty and must not start or end with spaces, so "Bass/
    // Fat" is refused.
    for (const auto& part : juce::StringArray::fromTokens (name, "/", {}))
        if (part.trim() != part || part.isEmpty())
            return false;

    return true;
}
} // namespace

juce::Result readFactoryTable (const juce::File& table, std::vector<FactoryPreset>& presets)
{
    juce::StringArray lines;
    // A missing file and an empty file both leave no lines, and both are reported as unreadable.
    table.readLines (lines);

    if (lines.isEmpty())
        return juce::Result::fail ("cannot read " + table.getFullPathName());

    juce::StringArray columns;
    juce::StringArray names;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const int lineNumber = i + 1;

        // Blank and '#' lines are skipped everywhere, so comments may also come before the header.
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (columns.isEmpty())
        {
            columns = juce::StringArray::fromTokens (line, ",", {});
            columns.trim();

            // The header needs at least name, one parameter ID and description.
            if (columns.size() < 3 || columns[0] != "name" || columns[columns.size() - 1] != "description")
                return failure (lineNumber, "the header must be name, parameter IDs..., description");

            continue;
        }

        // With the header "name,a,b,description", fixed is 3, so three commas split off name, a
        // and b, and everything after the third comma is the description, commas included.
        const int fixed = columns.size() - 1;
        juce::StringArray fields;
        auto rest = line;

        for (int f = 0; f < fixed; ++f)
        {
            // A row with fewer commas than fixed is refused, while extra commas simply end up in
            // the description.
            if (! rest.containsChar (','))
                return failure (lineNumber, "expected " + juce::String (columns.size()) + " fields");

            fields.add (rest.upToFirstOccurrenceOf (",", false, false).trim());
            rest = rest.fromFirstOccurrenceOf (",", false, false);
        }

        FactoryPreset preset;
        preset.name = fields[0];
        preset.description = rest.trim();

        if (! isUsableName (preset.name))
            return failure (lineNumber, "\"" + preset.name + "\" cannot be a preset's file name");

        // The check ignores case, so "Bass/Fat" and "bass/fat" clash.
        if (names.contains (preset.name, true))
            return failure (lineNumber, "\"" + preset.name + "\" is there twice");

        names.add (preset.name);

        // Column 0 is the name, so the parameter IDs are columns 1 to fixed - 1, each paired with
        // the field at the same index.
        for (int f = 1; f < fixed; ++f)
            preset.settings.set (columns[f], fields[f]);

        // Presets are appended to the caller's vector, and rows read before a failing line stay in
        // it.
        presets.push_back (preset);
    }

    if (presets.empty())
        return juce::Result::fail (table.getFullPathName() + " holds no presets");

    return juce::Result::ok();
}

juce::Result makePresetDocument (const FactoryPreset& preset, juce::MemoryBlock& document)
{
    // A fresh processor per preset means parameters missing from the row keep their defaults
    // instead of the previous preset's values.
    BrazzleAudioProcessor processor;
    auto& tree = processor.getParameterTree();

    for (const auto& id : preset.settings.getAllKeys())
    {
        auto* parameter = tree.getParameter (id);

        if (parameter == nullptr)
            return juce::Result::fail (preset.name + ": no parameter " + id);

        const auto text = preset.settings[id];
        // The text is converted to a normalised value, stored, and then read back as display text
        // (0 means no length limit). Any text the parameter rounds or formats differently fails
        // below, so the table holds exactly what the plug-in shows.
        const auto normalised = parameter->getValueForText (text);
        parameter->setValueNotifyingHost (normalised);

        const auto shown = parameter->getText (parameter->getValue(), 0);

        if (shown != text)
            return juce::Result::fail (preset.name + ": " + id + " \"" + text + "\" is shown as \"" + shown + "\"");
    }

    document = PluginState::savePreset (processor.getParameterTree());

    // An empty state is treated as a failure rather than written as an empty file.
    if (document.isEmpty())
        return juce::Result::fail (preset.name + ": the processor wrote no state");

    return juce::Result::ok();
}

juce::File presetFileIn (const juce::File& folder, const FactoryPreset& preset)
{
    // Slashes in the name become subfolders, so "Bass/Fat" lands at folder/Bass/Fat.xml.
    return folder.getChildFile (preset.name + ".xml");
}

juce::Result writeFactoryPresets (const std::vector<FactoryPreset>& presets, const juce::File& folder)
{
    std::vector<juce::MemoryBlock> documents;

    for (const auto& preset : presets)
    {
        // A slot is added before filling it, so documents[i] stays paired with presets[i] for the
        // writing loop.
        documents.emplace_back();

        if (const auto result = makePresetDocument (preset, documents.back()); result.failed())
            return result;
    }

    // Presets renamed or removed from the table must not linger.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.xml", juce::File::findFiles))
        entry.getFile().deleteFile();

    // Runs after the .xml deletion and removes folders left with no children.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories))
        if (entry.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            entry.getFile().deleteFile();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto file = presetFileIn (folder, presets[i]);

        // The parent folder is created again for each file, because the cleanup above may have
        // removed it.
        if (! file.getParentDirectory().createDirectory().wasOk()
            || ! file.replaceWithData (documents[i].getData(), documents[i].getSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());
    }

    return juce::Result::ok();
}
} // namespace brazzle::tools
