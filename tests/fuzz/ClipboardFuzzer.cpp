// libFuzzer target: arbitrary text on the clipboard, pasted through the preset bar's
// menu. Text that cannot be a state changes nothing; whatever is pasted leaves every
// parameter finite and inside its range, and nothing shows an alert.

#include "FuzzChecks.h"
#include "PresetBrowserComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>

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

    void copyTextToClipboard (const juce::String& text) override { clipboard = text; }
    juce::String getTextFromClipboard() override { return clipboard; }

    juce::String clipboard;
};

BrazzleAudioProcessor* processor = nullptr;
PresetBrowserComponent* browser = nullptr;
PastingPlatform* platform = nullptr;

/** True when the text has a tag that starts with the name; the framework's parser
    allows white space between the '<' and the name. */
bool mentionsElement (const juce::String& text, const juce::String& name)
{
    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
        if (text.substring (i + 1).trimStart().startsWithIgnoreCase (name))
            return true;

    return false;
}

juce::MemoryBlock saved()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = brazzle::fuzz::utf8Text (data, size);

    if (! text.has_value())
        return -1;

    // Text without the state's root element in it cannot be a state. (The fuzzer does
    // not parse the text itself: the framework's parser hangs on some of it.) Only such
    // text needs the state from before the paste, which is costly to save.
    const bool cannotBeAState = ! mentionsElement (*text, processor->getParameterTree().state.getType().toString());
    const auto before = cannotBeAState ? saved() : juce::MemoryBlock();

    platform->clipboard = *text;
    browser->promptMenu();

    brazzle::fuzz::requireParametersInRange (*processor);

    if (cannotBeAState)
        require (saved() == before, "text that is no state changed the state");

    return 0;
}
