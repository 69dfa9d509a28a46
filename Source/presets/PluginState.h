#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's state document: the parameter tree's state as a host saves it, with
    the version that wrote it, the skin and the preset file it last came from. Its
    identifiers, its saving, its restoring (with the migration of older documents) and
    its preset form live here and nowhere else.
*/
struct PluginState
{
    /** A new instance's state: the document's root, marked with the version that writes it. */
    static juce::ValueTree create (const juce::Identifier& type, const char* currentVersion);

    /** The document a host saves with its project. */
    static void save (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination);

    /** The document a preset file holds: the saved one without the skin, which belongs
        to the user rather than to a sound. */
    static juce::MemoryBlock savePreset (juce::AudioProcessorValueTreeState& parameters);

    /** The tree that a saved document's bytes restore to, ready to replace the
        parameters' state: brought up from an older version to currentVersion, with
        every parameter given a number and the current skin kept where the document
        names none. An invalid tree when the bytes are not this plug-in's state. */
    static juce::ValueTree restore (const void* data, int sizeInBytes,
                                    juce::AudioProcessorValueTreeState& parameters,
                                    const char* currentVersion);

    /** The dark skin is shown only where the state asks for it. */
    static bool isDarkSkin (const juce::ValueTree& state);
    static void setDarkSkin (juce::ValueTree& state, bool dark);

    /** The preset file a state came from, or none when it names no existing file by
        an absolute path. */
    static juce::File getPresetFile (const juce::ValueTree& state);
    static void setPresetFile (juce::ValueTree& state, const juce::File& file);
};
