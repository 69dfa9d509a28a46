/*
 * Shows a three-button bar over the processor's program list. Previous and next step through the
 * programs with wrap-around; the middle button shows the current program and opens a menu of every
 * program plus Save As, Copy and Paste commands. Menus, file dialogs, message boxes and the
 * clipboard all go through a Platform object. When none is given, FrameworkPlatform forwards each
 * call to the framework, and a caller can pass its own to drive the component without windows.
 * Program names containing '/' are grouped into sub-menus by the text up to their last slash. Menu
 * results of 1 and above select the program at result - 1, so the command IDs must lie below 1.
 */
#include "PresetBrowserComponent.h"

#include "BrazzleAudioProcessor.h"
#include "BrazzleLookAndFeel.h"
#include "ChevronButton.h"
#include "presets/PluginState.h"
#include "presets/PresetManager.h"
#include "presets/StateDocument.h"

namespace
{
class FrameworkPlatform final : public PresetBrowserComponent::Platform
{
public:
    int showMenu (juce::PopupMenu& menu, juce::Rectangle<int> screenArea) override
    {
        // Runs the menu modally and returns the chosen item's ID, or 0 when it is dismissed.
        return menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea (screenArea));
    }

    std::optional<juce::File> chooseFileToSave (const juce::String& title, const juce::File& startFolder,
                                                const juce::String& filePatterns) override
    {
        // The last argument asks for the operating system's own dialog.
        juce::FileChooser chooser (title, startFolder, filePatterns, true);

        // Saving over a preset replaces it for good, so the dialog asks first.
        if (! chooser.browseForFileToSave (true))
            return std::nullopt;

        // The file as named in the dialog; savePreset may still add the extension.
        return chooser.getResult();
    }

    void showMessageBox (juce::MessageBoxIconType icon, const juce::String& title,
                         const juce::String& message, const juce::String& buttonText) override
    {
        juce::AlertWindow::showMessageBox (icon, title, message, buttonText);
    }

    bool showOkCancelBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                          const juce::String& okText, const juce::String& cancelText) override
    {
        return juce::AlertWindow::showOkCancelBox (icon, title, message, okText, cancelText);
    }

    void copyTextToClipboard (const juce::String& text) override
    {
        juce::SystemClipboard::copyTextToClipboard (text);
    }

    juce::String getTextFromClipboard() override
    {
        return juce::SystemClipboard::getTextFromClipboard();
    }
};

// The commands appended after the programs; promptMenu subtracts them to compare the menu's size
// with the program count.
constexpr int numberOfCommands = 3;

// The library lists only ".xml" files, and not every save dialog adds the extension to
// a typed name. It is appended rather than swapped in, so that a name with a dot in it
// keeps all of itself.
juce::File withPresetExtension (const juce::File& chosen)
{
    // "My.Preset" becomes "My.Preset.xml", while "Warm.xml" is kept as it is.
    return chosen.hasFileExtension ("xml") ? chosen : chosen.getSiblingFile (chosen.getFileName() + ".xml");
}
} // namespace

PresetBrowserComponent::PresetBrowserComponent (BrazzleAudioProcessor& processor, std::unique_ptr<Platform> platformToUse)
    : audioProcessor (processor),
      platform (platformToUse != nullptr ? std::move (platformToUse) : std::make_unique<FrameworkPlatform>())
{
    const int current = audioProcessor.getCurrentProgram();

    // Added in the order that previousButton, nameButton and nextButton index into buttons.
    buttons.add (std::make_unique<ChevronButton> ("Previous", 0.0f));
    buttons.add (std::make_unique<juce::TextButton> (formatPresetName (current, audioProcessor.getProgramName (current))));
    buttons.add (std::make_unique<ChevronButton> ("Next", 0.5f));

    for (auto* button : buttons)
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    // Built once here; promptMenu rebuilds it when the program count no longer matches.
    populateMenu();
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    for (auto* button : buttons)
        button->removeListener (this);
}

void PresetBrowserComponent::paint (juce::Graphics&)
{
}

void PresetBrowserComponent::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    grid.templateRows = { Track (Fr (1)) };
    // The arrows take 7 % of the width each, and the name takes the middle 86 %.
    grid.templateColumns = { Track (Fr (7)), Track (Fr (86)), Track (Fr (7)) };

    for (auto* button : buttons)
        grid.items.add (juce::GridItem (*button));

    grid.performLayout (getLocalBounds());
}

void PresetBrowserComponent::lookAndFeelChanged()
{
    // The popup takes the same look and feel as the bar.
    menu.setLookAndFeel (&getLookAndFeel());

    auto fill = juce::Colours::black;
    auto chevron = juce::Colours::white;

    // Under any other look and feel the buttons fall back to black and white.
    if (auto* brazzle = dynamic_cast<BrazzleLookAndFeel*> (&getLookAndFeel()))
    {
        fill = brazzle->backgroundColour;
        chevron = brazzle->mutedColour;
    }

    // Both the normal and the toggled colour are set, so the name button looks the same in either
    // state.
    buttons[nameButton]->setColour (juce::TextButton::buttonColourId, fill);
    buttons[nameButton]->setColour (juce::TextButton::buttonOnColourId, fill);

    for (const int index : { previousButton, nextButton })
    {
        // These slots hold the ChevronButtons made in the constructor.
        auto& arrow = static_cast<ChevronButton&> (*buttons[index]);
        arrow.fillColour = fill;
        arrow.chevronColour = chevron;
    }

    repaint();
}

void PresetBrowserComponent::buttonClicked (juce::Button* button)
{
    const int count = audioProcessor.getNumPrograms();
    const int current = audioProcessor.getCurrentProgram();

    // Both arrows wrap around. With 10 programs, previous from 0 goes to 9, and next from 9 goes
    // to 0.
    if (button == buttons[previousButton])
        audioProcessor.setCurrentProgram (current <= 0 ? current + count - 1 : current - 1);
    else if (button == buttons[nameButton])
        promptMenu();
    else if (button == buttons[nextButton])
        audioProcessor.setCurrentProgram (current + 1 >= count ? current + 1 - count : current + 1);

    // The program is read back after any click, so a menu choice made inside promptMenu also
    // updates the label. The text is set only when it differs.
    const int shown = audioProcessor.getCurrentProgram();
    const auto name = formatPresetName (shown, audioProcessor.getProgramName (shown));

    if (name != buttons[nameButton]->getButtonText())
    {
        buttons[nameButton]->setButtonText (name);
        buttons[nameButton]->repaint();
    }
}

void PresetBrowserComponent::buttonStateChanged (juce::Button*)
{
}

juce::String PresetBrowserComponent::formatPresetName (int programIndex, const juce::String& name)
{
    // Program 3 named "Warm" becomes "03.WARM"; indices of three digits are not cut.
    return juce::String (programIndex).paddedLeft ('0', 2) + "." + name.toUpperCase();
}

void PresetBrowserComponent::populateMenu()
{
    menu.clear();

    juce::String currentFolder;
    juce::PopupMenu pending;

    // Only consecutive names that share a folder go into one sub-menu. The first foldered name
    // adds a separator after the loose programs, and each change of folder closes the pending
    // sub-menu.
    for (int i = 0; i < audioProcessor.getNumPrograms(); ++i)
    {
        const auto name = audioProcessor.getProgramName (i);

        if (! name.containsChar ('/'))
        {
            menu.addItem (i + 1, formatPresetName (i, name));
            continue;
        }

        // The folder keeps its trailing slash, and the item keeps its global index. "Bass/Deep" at
        // index 4 gives folder "Bass/" and item "04.DEEP"; "A/B/C" gives folder "A/B/".
        const auto folder = name.upToLastOccurrenceOf ("/", true, false);
        const auto item = formatPresetName (i, name.fromLastOccurrenceOf ("/", false, false));

        if (folder != currentFolder)
        {
            if (currentFolder.isEmpty())
                menu.addSeparator();
            else
                menu.addSubMenu (currentFolder.toUpperCase(), pending);

            pending = juce::PopupMenu();
            currentFolder = folder;
        }

        // Item IDs are index + 1, so 0 stays free for a dismissed menu.
        pending.addItem (i + 1, item);
    }

    if (currentFolder.isNotEmpty())
        menu.addSubMenu (currentFolder.toUpperCase(), pending);

    menu.addSeparator();
    menu.addItem (saveAs, "SAVE AS...");
    menu.addItem (copyToClipboard, "COPY TO CLIPBOARD");
    menu.addItem (pasteFromClipboard, "PASTE FROM CLIPBOARD");
}

void PresetBrowserComponent::promptMenu()
{
    // A sub-menu counts as one item, so with presets in folders the count seldom
    // matches and the menu is rebuilt at most openings; a save always changes the count.
    if (menu.getNumItems() - numberOfCommands != audioProcessor.getNumPrograms())
        populateMenu();

    // The menu opens over the bar's own screen area.
    handleMenuResult (platform->showMenu (menu, getScreenBounds()));
}

void PresetBrowserComponent::handleMenuResult (int result)
{
    if (result >= 1)
        audioProcessor.setCurrentProgram (result - 1);
    else if (result == copyToClipboard)
        copyState();
    else if (result == pasteFromClipboard)
        pasteState();
    else if (result == saveAs)
        savePreset();
}

void PresetBrowserComponent::copyState()
{
    juce::MemoryBlock state;
    audioProcessor.getStateInformation (state);

    // The processor's state is binary-wrapped XML; if it cannot be unwrapped, nothing is copied.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));

    if (xml == nullptr)
        return;

    juce::XmlElement::TextFormat format;
    // The XML header then names UTF-8 as the encoding of the copied text.
    format.customEncoding = "UTF-8";
    platform->copyTextToClipboard (xml->toString (format));
}

void PresetBrowserComponent::pasteState()
{
    // Not parsed here: the processor's restore reads it with the checks that keep
    // text the XML parser cannot get through (deep nesting, stray instructions) away
    // from it, and ignores what is not a state.
    const auto state = qv::StateDocument::wrapText (platform->getTextFromClipboard());
    audioProcessor.restoreState (state.getData(), static_cast<int> (state.getSize()));
}

void PresetBrowserComponent::savePreset()
{
    // Empty content means there is nothing to save, and no dialog is shown.
    const auto content = PluginState::savePreset (audioProcessor.getParameterTree());

    if (content.isEmpty())
        return;

    auto startFolder = qv::PresetManager::getUserPresetDirectory();

    // If the user preset folder neither exists nor can be made, the dialog starts on the desktop.
    if (! startFolder.isDirectory() && startFolder.createDirectory().failed())
        startFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    const auto chosen = platform->chooseFileToSave ("Save as...", startFolder, "*.xml");

    if (! chosen.has_value())
        return;

    const auto file = withPresetExtension (*chosen);

    // The dialog asked before replacing the file named as typed, not the one the
    // extension leads to.
    if (file != *chosen && file.exists() && ! confirmReplacing (file))
        return;

    writePresetFile (file, content);
}

bool PresetBrowserComponent::confirmReplacing (const juce::File& file)
{
    return platform->showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                      "There's already a file called: " + file.getFullPathName()
                                          + "\n\nAre you sure you want to overwrite it?",
                                      "Overwrite", "Cancel");
}

void PresetBrowserComponent::writePresetFile (const juce::File& file, const juce::MemoryBlock& content)
{
    // Read before the file is created, so that a failed write deletes only a file this save made.
    const bool isNew = ! file.exists();

    // replaceWithData is given an existing file. If creation fails, the error text is shown and
    // nothing is written.
    if (! file.existsAsFile())
    {
        const auto created = file.create();

        if (created.failed())
        {
            showFailure ("Failed to save preset file: " + created.getErrorMessage());
            return;
        }
    }

    if (! file.replaceWithData (content.getData(), content.getSize()))
    {
        // An empty file left behind would be listed as a preset that loads nothing.
        if (isNew)
            file.deleteFile();

        showFailure ("Failed to save preset file.");
        return;
    }

    // The processor relists the presets so the new file becomes a program. The count then changes,
    // and the next promptMenu rebuilds the menu.
    audioProcessor.refreshPresetFiles();
}

void PresetBrowserComponent::showFailure (const juce::String& message)
{
    platform->showMessageBox (juce::MessageBoxIconType::WarningIcon, audioProcessor.getName(), message, "OK");
}
