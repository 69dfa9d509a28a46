// libFuzzer target: arbitrary text on the clipboard, pasted through the preset bar's
// menu. Text that cannot be a state changes nothing; whatever is pasted leaves every
// parameter finite and inside its range, and nothing shows an alert.

#include "FuzzChecks.h"
#include "PresetBrowserComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
using brazzle::fuzz::require;

struct PastingPlatform final : PresetBrowserComponent::Platform
{
    int showMenu (juce::PopupMenu&, juce::Rectangle<int>) override { return PresetBrowserComponent::pasteFromClipboard; }

    std::optional<juce::File> chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override
    {
        return {};
    }

    void showMessageBox (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&) override
    {
        require (false, "pasting showed an alert");
    }

    bool showOkCancelBox (juce::MessageBoxIconType, const juce::String&, const juce::String&, const juce::String&,
                          const juce::String&) override
    {
        require (false, "pasting asked a question");
        return false;
    }

    void copyTextToClipboard (const juce::String& text) override { clipboard = text; }
    juce::String getTextFromClipboard() override { return clipboard; }

    juce::String clipboard;
};

BrazzleAudioProcessor* processor = nullptr;
PresetBrowserComponent* browser = nullptr;
PastingPlatform* platform = nullptr;

/** Counts every change to the state tree, its swap for another tree included. */
struct StateChanges final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++count; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++count; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { ++count; }
    void valueTreeRedirected (juce::ValueTree&) override { ++count; }

    int count = 0;
};

StateChanges* stateChanges = nullptr;

std::vector<float> parameterValues()
{
    std::vector<float> values;

    for (auto* parameter : processor->getParameters())
        values.push_back (parameter->getValue());

    return values;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance();

    processor = new BrazzleAudioProcessor();
    auto owned = std::make_unique<PastingPlatform>();
    platform = owned.get();
    browser = new PresetBrowserComponent (*processor, std::move (owned));

    stateChanges = new StateChanges();
    processor->getParameterTree().state.addListener (stateChanges);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = brazzle::fuzz::utf8Text (data, size);

    if (! text.has_value())
        return -1;

    // Text without the state's root name anywhere in it cannot be a state. (The fuzzer
    // does not parse the text itself: the framework's parser hangs on some of it, and
    // lets white space, comments and instructions stand between a '<' and the name.)
    // Such text must leave the tree untouched and every parameter where it was.
    const bool cannotBeAState = ! text->containsIgnoreCase (processor->getParameterTree().state.getType().toString());
    const auto changesBefore = stateChanges->count;
    const auto valuesBefore = parameterValues();

    platform->clipboard = *text;
    browser->promptMenu();

    brazzle::fuzz::requireParametersInRange (*processor);

    if (cannotBeAState)
    {
        require (stateChanges->count == changesBefore, "text that is no state changed the state");
        require (parameterValues() == valuesBefore, "text that is no state changed a parameter");
    }

    return 0;
}
