/*
 * Builds, saves and restores the plug-in's state tree, and reads and writes its skin and
 * preset-path properties. Saving turns the parameter tree's copied state into the framework's
 * binary XML, and savePreset drops the skin attribute first. Restoring passes the bytes through
 * StateDocument::read and checks the root tag. It then turns the XML into a tree, renumbers the
 * curve for documents older than 0.9.5, stamps the current version and carries the current skin
 * over. Last it fills in and repairs parameter values, returning a tree for the caller to put in
 * place of the parameters' state.
 */
#include "PluginState.h"

#include "../PluginParameters.h"
#include "SemVer.h"
#include "StateDocument.h"

namespace
{
const juce::Identifier darkModeProperty ("darkMode");
const juce::Identifier presetPathProperty ("presetPath");
const juce::Identifier versionProperty ("version");

// Before 0.9.5 the curves were numbered from tape; pass-through came last. A curve
// without a value has no number to renumber and takes today's default.
void renumberCurvesFromBefore095 (juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    // The curve child is found by its id; when there is none, the returned tree has no value
    // property and nothing is changed.
    auto curve = restored.getChildWithProperty ("id", PluginParameters::saturatorType);
    auto* parameter = parameters.getParameter (PluginParameters::saturatorType);

    if (curve.hasProperty ("value") && parameter != nullptr)
    {
        const juce::int64 stored = qv::SemVer::readLeadingInteger (curve.getProperty ("value").toString());
        // A stored number one below the step count wraps to 0 and every other moves up one: with
        // six steps, 0 becomes 1, 4 becomes 5 and 5 becomes 0.
        const int migrated = stored + 1 < parameter->getNumSteps() ? static_cast<int> (stored + 1) : 0;
        curve.setProperty ("value", migrated, nullptr);
    }
}
} // namespace

juce::ValueTree PluginState::create (const juce::Identifier& type, const char* currentVersion)
{
    return juce::ValueTree (type, { { versionProperty, currentVersion } });
}

void PluginState::save (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    // When the state gives no XML, destination is left as it was.
    if (const auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

juce::MemoryBlock PluginState::savePreset (juce::AudioProcessorValueTreeState& parameters)
{
    juce::MemoryBlock content;

    if (const auto xml = parameters.copyState().createXml())
    {
        // Only the root's skin attribute is dropped; the preset path attribute stays in the
        // preset.
        xml->removeAttribute (darkModeProperty);
        juce::AudioProcessor::copyXmlToBinary (*xml, content);
    }

    return content;
}

juce::ValueTree PluginState::restore (const void* data, int sizeInBytes,
                                      juce::AudioProcessorValueTreeState& parameters,
                                      const char* currentVersion)
{
    const auto xml = qv::StateDocument::read (data, sizeInBytes);

    // The root tag must match the parameter tree's type, ignoring case; anything else gives an
    // invalid tree.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return {};

    auto restored = juce::ValueTree::fromXml (*xml);

    if (! restored.isValid())
        return {};

    if (qv::SemVer (restored.getProperty (versionProperty).toString()) < qv::SemVer ("0.9.5"))
        renumberCurvesFromBefore095 (restored, parameters);

    // Stamping the current version means a save after this restore records it, so a document is
    // renumbered once.
    restored.setProperty (versionProperty, currentVersion, nullptr);

    if (parameters.state.hasProperty (darkModeProperty) && ! restored.hasProperty (darkModeProperty))
        setDarkSkin (restored, isDarkSkin (parameters.state));

    // Defaults go in before the number check, so every known parameter's child already carries a
    // value when that check runs.
    qv::StateDocument::addDefaultsForMissingParameters (restored, parameters);
    qv::StateDocument::keepCurrentValuesForNonNumbers (restored, parameters);
    return restored;
}

bool PluginState::isDarkSkin (const juce::ValueTree& state)
{
    return state.hasProperty (darkModeProperty) && static_cast<bool> (state.getProperty (darkModeProperty));
}

void PluginState::setDarkSkin (juce::ValueTree& state, bool dark)
{
    state.setProperty (darkModeProperty, dark, nullptr);
}

juce::File PluginState::getPresetFile (const juce::ValueTree& state)
{
    const auto path = state.getProperty (presetPathProperty).toString();

    // A relative or empty path names no file; it is not resolved against the working
    // directory.
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return {};

    return juce::File (path);
}

void PluginState::setPresetFile (juce::ValueTree& state, const juce::File& file)
{
    state.setProperty (presetPathProperty, file.getFullPathName(), nullptr);
}
