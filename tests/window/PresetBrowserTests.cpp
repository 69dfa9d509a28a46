/*
 * Tests the preset browser and the processor's preset handling: how names are formatted, how the
 * menu is built from the factory and user folders, stepping with the arrows, loading presets, copy
 * and paste as XML text, Save As with its extension rules, overwrite questions, folder creation,
 * failure alerts, layout and colours. The fixture builds a browser on a newly scanned processor,
 * with a FakePlatform that records menus, dialogs, clipboard use, questions and alerts in a shared
 * log. A test queues a menu result in the log and then clicks the name button. The helpers turn
 * menus into comparable lines and decode saved files back into state XML.
 */
#include "BrazzleLookAndFeel.h"
#include "ChevronButton.h"
#include "WindowTestHelpers.h"

#include <string>

using namespace windowtest;

namespace
{
// Short names for the browser's three button indices.
constexpr int previous = PresetBrowserComponent::previousButton;
constexpr int name = PresetBrowserComponent::nameButton;
constexpr int next = PresetBrowserComponent::nextButton;

// Every menu ends with these lines: a separator, then the three commands with negative IDs.
const std::vector<std::string> commands { "---", "-1 SAVE AS...", "-2 COPY TO CLIPBOARD", "-3 PASTE FROM CLIPBOARD" };

/** One line per main-menu entry: "---", "ID TEXT", or "TITLE {ID TEXT | ID TEXT}". */
std::vector<std::string> describe (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
        {
            lines.push_back ("---");
        }
        else if (item.subMenu != nullptr)
        {
            std::string line = item.text.toStdString() + " {";
            // Adds " | " only between submenu items, not before the first.
            bool first = true;

            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                line += (first ? "" : " | ") + std::to_string (sub.getItem().itemID) + " " + sub.getItem().text.toStdString();
                first = false;
            }

            lines.push_back (line + "}");
        }
        else
        {
            lines.push_back (std::to_string (item.itemID) + " " + item.text.toStdString());
        }
    }

    return lines;
}

// Takes its argument by value and appends the command lines after the preset lines.
std::vector<std::string> withCommands (std::vector<std::string> presets)
{
    presets.insert (presets.end(), commands.begin(), commands.end());
    return presets;
}

// Saved presets are read in the processor's binary state format; the result is null when the file
// can't be read or doesn't decode.
std::unique_ptr<juce::XmlElement> decodeStateFile (const juce::File& file)
{
    juce::MemoryBlock content;

    if (! file.loadFileAsData (content))
        return nullptr;

    return juce::AudioProcessor::getXmlFromBinary (content.getData(), static_cast<int> (content.getSize()));
}

// Looks for the child whose id is "saturator:drive" and returns its value attribute; the test
// fails when there is none.
float storedDrive (const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (child->getStringAttribute ("id") == "saturator:drive")
            return static_cast<float> (child->getDoubleAttribute ("value"));

    ADD_FAILURE() << "no drive in the state";
    return 0.0f;
}

class PresetBrowser : public ::testing::Test
{
protected:
    void SetUp() override { clearPresetFolders(); }

    void TearDown() override
    {
        browser.reset();
        processor.reset();
        // Clearing again afterwards keeps files this test wrote out of later tests.
        clearPresetFolders();
    }

    /** The processor scans the presets that exist when it is created. */
    void open()
    {
        browser.reset();
        processor = makeProcessor();
        // The log is shared across reopenings within one test, so queued results and recorded
        // calls pile up unless a test clears them.
        browser = std::make_unique<PresetBrowserComponent> (*processor, std::make_unique<FakePlatform> (log));
        // The same 340 by 24 size the browser has in the editor window.
        browser->setBounds (0, 0, 340, 24);
    }

    // Calls buttonClicked directly, so the click is handled synchronously.
    void click (int button) { browser->buttonClicked (&browser->getButton (button)); }

    // The fake platform answers the menu that the name button shows with this queued result; 0
    // acts as a dismissed menu, as the dismissal test shows.
    void choose (int menuResult)
    {
        log->menuResults.push_back (menuResult);
        click (name);
    }

    juce::String shownName() { return browser->getButton (name).getButtonText(); }

    std::shared_ptr<FakePlatform::Log> log = std::make_shared<FakePlatform::Log>();
    std::unique_ptr<BrazzleAudioProcessor> processor;
    std::unique_ptr<PresetBrowserComponent> browser;
};
} // namespace

TEST (PresetNameFormat, PadsTheNumberToTwoDigitsAndUpperCasesTheName)
{
    // Numbers shorter than two digits are padded and longer ones kept whole; an empty name gives
    // "00."; upper-casing also covers non-ASCII letters.
    const std::tuple<int, const char*, const char*> cases[] = {
        { 3, "Bass/Fat", "03.BASS/FAT" },
        { 112, "Soft", "112.SOFT" },
        { 0, "", "00." },
        { 5, "Warm", "05.WARM" },
        { 10, "lead/Über", "10.LEAD/ÜBER" },
    };

    for (const auto& [index, text, expected] : cases)
        EXPECT_EQ (PresetBrowserComponent::formatPresetName (index, juce::String::fromUTF8 (text)),
                   juce::String::fromUTF8 (expected));
}

TEST_F (PresetBrowser, BuildsTheMenuFromTheProgramsWithFolderSubMenus)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<bool, const char*>> presets; // factory?, path
        std::vector<std::string> expected;
    };

    // Menu IDs are program index + 1, and the shown number is the index. Factory and user presets
    // are merged in sorted path order, root presets come first with a separator before the
    // folders, and a folder is split wherever another path sorts between its members.
    const Case cases[] = {
        { "no presets", {}, { "1 00." } },
        { "root presets", { { true, "Default" }, { true, "Warm" }, { false, "Soft" } },
          { "1 00.DEFAULT", "2 01.SOFT", "3 02.WARM" } },
        { "folders after the root",
          { { true, "Default" }, { true, "Bass/Fat" }, { true, "Bass/Thin" }, { false, "Lead/Buzz" } },
          { "1 00.DEFAULT", "---", "BASS/ {2 01.FAT | 3 02.THIN}", "LEAD/ {4 03.BUZZ}" } },
        { "a nested folder splits its parent",
          { { true, "Bass/A" }, { false, "Bass/Sub/Deep" }, { true, "Bass/Z" } },
          { "BASS/ {1 00.A}", "BASS/SUB/ {2 01.DEEP}", "BASS/ {3 02.Z}" } },
        { "factory and user share a folder", { { true, "Keys/One" }, { false, "Keys/Two" } },
          { "KEYS/ {1 00.ONE | 2 01.TWO}" } },
        { "folders differing in case stay apart", { { true, "Bass/X" }, { false, "bass/Y" } },
          { "BASS/ {1 00.X}", "BASS/ {2 01.Y}" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        clearPresetFolders();

        for (const auto& [factory, path] : c.presets)
            writePreset (factory ? factoryRoot() : userRoot(), path);

        open();
        // The menu built on request and the menu shown on a click must be the same.
        EXPECT_EQ (describe (browser->getMenu()), withCommands (c.expected));

        // Results queued by earlier cases are cleared before this click.
        log->menuResults.clear();
        click (name);
        ASSERT_EQ (log->menusShown.size(), 1u);
        EXPECT_EQ (describe (log->menusShown.back()), withCommands (c.expected));
        log->menusShown.clear();
    }
}

TEST_F (PresetBrowser, WithoutPresetsShowsOneEmptyProgram)
{
    open();

    // An empty scan still yields one program, with an empty name.
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (shownName(), "00.");

    // With only one program, both arrows wrap onto it.
    click (previous);
    click (next);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (shownName(), "00.");
}

TEST_F (PresetBrowser, ShowsTheMenuAtTheBrowsersPlace)
{
    open();
    click (name);

    ASSERT_EQ (log->menuAreas.size(), 1u);
    // The menu is placed over the browser's whole area in screen coordinates.
    EXPECT_EQ (log->menuAreas.back(), browser->getScreenBounds());
}

TEST_F (PresetBrowser, RebuildsAStaleMenuWhenOpened)
{
    writePreset (userRoot(), "Alpha");
    writePreset (userRoot(), "Beta");
    open();

    writePreset (userRoot(), "Gamma");
    // The rescan happens after open(), so the menu shown on the next click must be rebuilt from
    // the new list.
    processor->refreshPresetFiles();
    click (name);

    ASSERT_EQ (log->menusShown.size(), 1u);
    EXPECT_EQ (describe (log->menusShown.back()), withCommands ({ "1 00.ALPHA", "2 01.BETA", "3 02.GAMMA" }));
}

TEST_F (PresetBrowser, ArrowsStepThroughTheProgramsAndWrap)
{
    struct Case
    {
        int programs, start, button, expected;
    };

    // Going back from the first program wraps to the last, and going on from the last wraps to the
    // first.
    const Case cases[] = {
        { 3, 0, previous, 2 }, { 3, 2, next, 0 }, { 3, 1, previous, 0 },
        { 3, 1, next, 2 },     { 1, 0, previous, 0 }, { 1, 0, next, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.programs << " programs, from " << c.start
                                         << (c.button == previous ? " back" : " on"));
        clearPresetFolders();

        // Preset i stores drive 2 + i, so the loaded drive shows which file was read.
        for (int i = 0; i < c.programs; ++i)
            writePreset (userRoot(), "P" + juce::String (i), 2.0f + static_cast<float> (i));

        open();
        processor->setCurrentProgram (c.start);
        ASSERT_EQ (processor->getCurrentProgram(), c.start);

        click (c.button);

        EXPECT_EQ (processor->getCurrentProgram(), c.expected);
        EXPECT_EQ (shownName(), PresetBrowserComponent::formatPresetName (c.expected, "P" + juce::String (c.expected)));

        // The drive is only checked when the program changed, since the one-program cases load
        // nothing.
        if (c.expected != c.start)
        {
            EXPECT_FLOAT_EQ (plain (*processor, "saturator:drive"), 2.0f + static_cast<float> (c.expected));
        }
    }
}

TEST_F (PresetBrowser, NameFollowsProgramChangesMadeElsewhereAtTheNextClick)
{
    writePreset (userRoot(), "One");
    writePreset (userRoot(), "Two");
    open();

    // A program change made elsewhere doesn't update the shown name at once; the next click on the
    // name does.
    processor->setCurrentProgram (1);
    EXPECT_EQ (shownName(), "00.ONE");

    choose (0);
    EXPECT_EQ (shownName(), "01.TWO");
}

TEST_F (PresetBrowser, DismissedMenuChangesNothing)
{
    writePreset (userRoot(), "One", 3.0f);
    writePreset (userRoot(), "Two", 9.0f);
    open();
    const auto before = plain (*processor, "saturator:drive");

    // A dismissed menu must not load, copy, open a dialog or alert.
    choose (0);

    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (plain (*processor, "saturator:drive"), before);
    EXPECT_EQ (log->clipboardWrites, 0);
    EXPECT_EQ (log->saveDialogs, 0);
    EXPECT_TRUE (log->alerts.empty());
}

TEST_F (PresetBrowser, ChosenPresetIsLoadedAndNamed)
{
    writePreset (userRoot(), "One", 3.0f);
    writePreset (factoryRoot(), "Keys/Two", 9.0f);
    writePreset (userRoot(), "Keys/Three", 12.0f);
    open();

    // Sorted, the paths are One, Keys/Three, Keys/Two, so ID 3 is index 2, Keys/Two with drive 9;
    // the shown name keeps the folder, although the submenu shows only the file name.
    choose (3);

    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (shownName(), "02.KEYS/TWO");
    EXPECT_FLOAT_EQ (plain (*processor, "saturator:drive"), 9.0f);
}

TEST_F (PresetBrowser, CopyPutsTheWholeStateOnTheClipboardAsXmlText)
{
    open();
    setPlain (*processor, "saturator:drive", 21.0f);
    processor->getParameterTree().state.setProperty ("darkMode", true, nullptr);

    choose (PresetBrowserComponent::copyToClipboard);

    ASSERT_EQ (log->clipboardWrites, 1);
    const auto text = log->clipboard;
    // The text starts with an XML declaration and has no DOCTYPE.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE (text.contains ("<!DOCTYPE"));
    // After every CR LF pair is removed, no lone CR or LF may remain.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends in CR LF";
    EXPECT_TRUE (text.contains ("\r\n  <PARAM ")) << "indented, one element per line";

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    const auto expected = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    const auto copied = juce::parseXML (text);
    ASSERT_NE (copied, nullptr);
    ASSERT_NE (expected, nullptr);
    // The copied text must be equivalent to the state getStateInformation produces, skin flag and
    // drive included.
    EXPECT_TRUE (copied->isEquivalentTo (expected.get(), false));
    EXPECT_TRUE (copied->getBoolAttribute ("darkMode"));
    EXPECT_FLOAT_EQ (storedDrive (*copied), 21.0f);
}

TEST_F (PresetBrowser, PasteLoadsAStateGivenAsXmlTextAndIgnoresAnythingElse)
{
    juce::String validState;
    {
        const auto content = presetContent (30.0f);
        // Decodes the binary preset content to XML and keeps it as text, as a copied state would
        // be.
        validState = juce::AudioProcessor::getXmlFromBinary (content.getData(), static_cast<int> (content.getSize()))->toString();
    }

    struct Case
    {
        const char* label;
        juce::String text;
        float expectedDrive;
    };

    const Case cases[] = {
        { "a copied state", validState, 30.0f },
        { "a state after a comment", "<!-- saved by hand -->\n" + validState.fromFirstOccurrenceOf ("?>", false, false), 30.0f },
        { "plain text", "drive = 30", 6.0f },
        { "an empty clipboard", "", 6.0f },
        { "broken XML", validState.dropLastCharacters (30), 6.0f },
        { "another document", "<Other><PARAM id=\"saturator:drive\" value=\"30\"/></Other>", 6.0f },
        // The framework's parser loops forever on the first and recurses once per level
        // on the second.
        { "an instruction before text in an element", "<BrazzleParameterRoot><?x?>text</BrazzleParameterRoot>", 6.0f },
        { "nesting without end", juce::String::repeatedString ("<a>", 200000), 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        open();
        // Every case starts from drive 6, so 6.0 means nothing was loaded.
        setPlain (*processor, "saturator:drive", 6.0f);
        log->clipboard = c.text;

        choose (PresetBrowserComponent::pasteFromClipboard);

        EXPECT_FLOAT_EQ (plain (*processor, "saturator:drive"), c.expectedDrive);
        // No case shows an alert, whether or not the text was loaded.
        EXPECT_TRUE (log->alerts.empty());
    }
}

TEST_F (PresetBrowser, SaveWritesTheStateWithoutTheSkinAndRescans)
{
    writePreset (userRoot(), "Bravo", 3.0f);
    writePreset (userRoot(), "Delta", 4.0f);
    open();
    // Index 1 is Delta before the save; after the rescan that index names Bravo.
    processor->setCurrentProgram (1);
    processor->getParameterTree().state.setProperty ("darkMode", true, nullptr);
    setPlain (*processor, "saturator:drive", 17.0f);

    const auto target = userRoot().getChildFile ("Alpha.xml");
    log->fileToChoose = target;
    choose (PresetBrowserComponent::saveAs);

    EXPECT_EQ (log->saveDialogs, 1);
    EXPECT_EQ (log->dialogTitle, "Save as...");
    EXPECT_EQ (log->dialogPatterns, "*.xml");
    EXPECT_EQ (log->dialogStartFolder, userRoot());
    EXPECT_TRUE (log->alerts.empty());

    const auto saved = decodeStateFile (target);
    ASSERT_NE (saved, nullptr);
    // The saved root has the processor's state tag but no darkMode attribute.
    EXPECT_TRUE (saved->hasTagName (BrazzleAudioProcessor::stateType));
    EXPECT_FALSE (saved->hasAttribute ("darkMode"));
    EXPECT_FLOAT_EQ (storedDrive (*saved), 17.0f);
    EXPECT_TRUE (processor->getParameterTree().state.getProperty ("darkMode")) << "the skin itself stays";

    // The new preset sorts first; the current index stays and now names another file.
    ASSERT_EQ (processor->getNumPrograms(), 3);
    EXPECT_EQ (processor->getPresetFiles()[0], target);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (shownName(), "01.BRAVO");

    click (name);
    EXPECT_EQ (describe (log->menusShown.back()), withCommands ({ "1 00.ALPHA", "2 01.BRAVO", "3 02.DELTA" }));
}

TEST_F (PresetBrowser, SaveAddsTheExtensionToANameTypedWithoutIt)
{
    struct Case
    {
        const char* typed;
        const char* written;
    };

    // .xml is added unless the last extension is already xml in any letter case: "Take 1.2" ends
    // in ".2" and "Notes.xml.txt" in ".txt", so both get it. A slash in the name makes a
    // subfolder.
    const Case cases[] = {
        { "My Test", "My Test.xml" },
        { "Mine.xml", "Mine.xml" },
        { "Loud.XML", "Loud.XML" },
        { "Warm.Xml", "Warm.Xml" },
        { "Take 1.2", "Take 1.2.xml" },
        { "Notes.xml.txt", "Notes.xml.txt.xml" },
        { "Bass/Fat", "Bass/Fat.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        clearPresetFolders();
        open();
        setPlain (*processor, "saturator:drive", 19.0f);

        log->fileToChoose = userRoot().getChildFile (c.typed);
        choose (PresetBrowserComponent::saveAs);

        const auto written = userRoot().getChildFile (c.written);
        const auto saved = decodeStateFile (written);
        ASSERT_NE (saved, nullptr);
        EXPECT_FLOAT_EQ (storedDrive (*saved), 19.0f);
        // Searches recursively, so a copy left under the typed name anywhere in the user root
        // would show up.
        EXPECT_EQ (userRoot().findChildFiles (juce::File::findFiles, true), juce::Array<juce::File> { written })
            << "nothing is written under the name as typed";
        EXPECT_TRUE (log->alerts.empty());
    }
}

TEST_F (PresetBrowser, PresetSavedWithoutTheExtensionIsListedInItsPlaceAndLoads)
{
    writePreset (userRoot(), "Alpha", 3.0f);
    writePreset (userRoot(), "Zulu", 4.0f);
    writePreset (factoryRoot(), "Keys/Organ", 5.0f);
    open();
    setPlain (*processor, "saturator:drive", 23.0f);

    log->fileToChoose = userRoot().getChildFile ("My Test");
    choose (PresetBrowserComponent::saveAs);

    const auto saved = userRoot().getChildFile ("My Test.xml");
    // The saved preset is listed by its name without extension and sorts between Alpha and Zulu.
    ASSERT_EQ (processor->getNumPrograms(), 4);
    EXPECT_EQ (processor->getPresetFiles()[1], saved);
    EXPECT_EQ (processor->getProgramName (1), "My Test");

    click (name);
    EXPECT_EQ (describe (log->menusShown.back()),
               withCommands ({ "1 00.ALPHA", "2 01.MY TEST", "3 02.ZULU", "---", "KEYS/ {4 03.ORGAN}" }));

    setPlain (*processor, "saturator:drive", 0.0f);
    // ID 2 is index 1, the preset just saved, so drive 23 must come back after being zeroed.
    choose (2);
    EXPECT_EQ (processor->getCurrentProgram(), 1);
    EXPECT_EQ (shownName(), "01.MY TEST");
    EXPECT_FLOAT_EQ (plain (*processor, "saturator:drive"), 23.0f);
}

TEST_F (PresetBrowser, SaveAsksBeforeReplacingAPresetThatOnlyTheAddedExtensionNames)
{
    struct Case
    {
        const char* label;
        const char* typed;
        bool exists, answerOk, asked, replaced;
    };

    // The question is only asked when the added extension lands on an existing file; a name typed
    // with the extension gets no second question.
    const Case cases[] = {
        { "typed without the extension, kept", "Old", true, false, true, false },
        { "typed without the extension, replaced", "Old", true, true, true, true },
        { "typed with the extension, which the dialog asked about", "Old.xml", true, false, false, true },
        { "a new name", "New", false, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        clearPresetFolders();

        // Cut at the first dot with .xml added: "Old" and "Old.xml" both give Old.xml, and "New"
        // gives New.xml.
        const auto target = userRoot().getChildFile (juce::String (c.typed).upToFirstOccurrenceOf (".", false, false) + ".xml");

        if (c.exists)
            writePreset (userRoot(), "Old", 2.0f);

        open();
        log->questions.clear();
        log->answerOk = c.answerOk;
        setPlain (*processor, "saturator:drive", 25.0f);

        log->fileToChoose = userRoot().getChildFile (c.typed);
        choose (PresetBrowserComponent::saveAs);

        if (c.asked)
        {
            ASSERT_EQ (log->questions.size(), 1u);
            const auto& question = log->questions[0];
            EXPECT_EQ (question.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (question.title, "File already exists");
            EXPECT_EQ (question.message, "There's already a file called: " + target.getFullPathName()
                                             + "\n\nAre you sure you want to overwrite it?");
            EXPECT_EQ (question.okText, "Overwrite");
            EXPECT_EQ (question.cancelText, "Cancel");
        }
        else
        {
            EXPECT_TRUE (log->questions.empty());
        }

        const auto saved = decodeStateFile (target);
        ASSERT_NE (saved, nullptr);
        // Declining keeps the old drive 2, while a replace or a new file stores 25.
        EXPECT_FLOAT_EQ (storedDrive (*saved), c.replaced ? 25.0f : 2.0f);
        // Exactly one entry may remain, so nothing is written beside the target.
        EXPECT_EQ (userRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_TRUE (log->alerts.empty());
    }
}

TEST_F (PresetBrowser, SaveCreatesMissingFoldersAndReplacesExistingFiles)
{
    open();

    EXPECT_FALSE (userRoot().exists());
    // Two missing levels of folders under the user root must be created for this path.
    const auto nested = userRoot().getChildFile ("New").getChildFile ("Deeper").getChildFile ("Mine.xml");
    log->fileToChoose = nested;
    choose (PresetBrowserComponent::saveAs);

    EXPECT_EQ (log->dialogStartFolder, userRoot());
    EXPECT_TRUE (userRoot().isDirectory()) << "the start folder is created before the dialog opens";
    ASSERT_TRUE (nested.existsAsFile());
    // The program name is the path relative to the user root without the extension.
    EXPECT_EQ (processor->getProgramName (0), "New/Deeper/Mine");

    const auto existing = writePreset (userRoot(), "Old", 2.0f);
    setPlain (*processor, "saturator:drive", 25.0f);
    log->fileToChoose = existing;
    choose (PresetBrowserComponent::saveAs);

    const auto saved = decodeStateFile (existing);
    ASSERT_NE (saved, nullptr);
    EXPECT_FLOAT_EQ (storedDrive (*saved), 25.0f);
    EXPECT_TRUE (log->alerts.empty());
    // Overwriting an existing file adds the replaced preset as a program, not a second one.
    EXPECT_EQ (processor->getNumPrograms(), 2);
}

TEST_F (PresetBrowser, SaveStartsOnTheDesktopWhenTheUserFolderCannotBeMade)
{
    // A plain file stands in the place of this folder, so the user folder the dialog would start
    // in can't be created.
    const auto blocker = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Quorvale");
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    open();

    choose (PresetBrowserComponent::saveAs);

    EXPECT_EQ (log->saveDialogs, 1);
    EXPECT_EQ (log->dialogStartFolder, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
}

TEST_F (PresetBrowser, CancelledSaveDoesNothing)
{
    writePreset (userRoot(), "One");
    open();

    log->fileToChoose = std::nullopt;
    choose (PresetBrowserComponent::saveAs);

    EXPECT_EQ (log->saveDialogs, 1);
    EXPECT_TRUE (log->alerts.empty());
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (userRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetBrowser, FailedSavesAreReportedInAWarningBox)
{
    writePreset (userRoot(), "One");
    open();
    // Written after open() and never rescanned, so a rescan would raise the program count to 2.
    writePreset (userRoot(), "Two");

    // A parent that is a file cannot become a folder.
    const auto blocker = userRoot().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));
    const auto unreachable = blocker.getChildFile ("Mine.xml");
    log->fileToChoose = unreachable;
    choose (PresetBrowserComponent::saveAs);

    ASSERT_EQ (log->alerts.size(), 1u);
    // The expected message carries the same error text the framework gives when it tries to create
    // that file.
    const auto reason = unreachable.create().getErrorMessage();
    EXPECT_TRUE (reason.isNotEmpty());
    EXPECT_EQ (log->alerts[0].message, "Failed to save preset file: " + reason);

    // A non-empty folder in the file's place cannot be replaced by the file.
    const auto occupied = userRoot().getChildFile ("Occupied.xml");
    ASSERT_TRUE (occupied.getChildFile ("keep.txt").create().wasOk());
    log->fileToChoose = occupied;
    choose (PresetBrowserComponent::saveAs);

    ASSERT_EQ (log->alerts.size(), 2u);
    // This failure has no reason text, and the folder's contents must survive.
    EXPECT_EQ (log->alerts[1].message, "Failed to save preset file.");
    EXPECT_TRUE (occupied.getChildFile ("keep.txt").existsAsFile());

    for (const auto& alert : log->alerts)
    {
        EXPECT_EQ (alert.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (alert.title, "Brazzle");
        EXPECT_EQ (alert.button, "OK");
    }

    EXPECT_EQ (processor->getNumPrograms(), 1) << "no rescan after a failure";
    EXPECT_FALSE (unreachable.exists());
}

TEST_F (PresetBrowser, LaysOutTheButtonsInSevenEightySixSevenColumns)
{
    open();

    EXPECT_EQ (browser->getButton (previous).getName(), "Previous");
    EXPECT_EQ (browser->getButton (next).getName(), "Next");
    EXPECT_NE (dynamic_cast<ChevronButton*> (&browser->getButton (previous)), nullptr);
    EXPECT_NE (dynamic_cast<juce::TextButton*> (&browser->getButton (name)), nullptr);
    EXPECT_NE (dynamic_cast<ChevronButton*> (&browser->getButton (next)), nullptr);

    // Columns of 23.8, 292.4 and 23.8 pixels, each widened to whole pixels.
    EXPECT_EQ (browser->getButton (previous).getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_EQ (browser->getButton (name).getBounds(), juce::Rectangle<int> (23, 0, 294, 24));
    EXPECT_EQ (browser->getButton (next).getBounds(), juce::Rectangle<int> (316, 0, 24, 24));
}

TEST_F (PresetBrowser, TakesItsColoursFromTheLookAndFeel)
{
    open();

    BrazzleLookAndFeel lookAndFeel;
    // The dark skin is applied so the colours differ from a default look-and-feel.
    lookAndFeel.applySkin (true);

    for (const bool brazzle : { true, false })
    {
        SCOPED_TRACE (brazzle ? "the plug-in's look" : "the framework's look");
        // nullptr restores the framework's default look, whose colours are the expected black and
        // white.
        browser->setLookAndFeel (brazzle ? &lookAndFeel : nullptr);

        const auto fill = brazzle ? lookAndFeel.backgroundColour : juce::Colours::black;
        const auto chevron = brazzle ? lookAndFeel.mutedColour : juce::Colours::white;

        EXPECT_EQ (browser->getButton (name).findColour (juce::TextButton::buttonColourId), fill);
        EXPECT_EQ (browser->getButton (name).findColour (juce::TextButton::buttonOnColourId), fill);

        for (const int arrow : { previous, next })
        {
            // The arrows were shown to be ChevronButtons above, and their fill and chevron colours
            // are read from their fields.
            const auto& button = static_cast<ChevronButton&> (browser->getButton (arrow));
            EXPECT_EQ (button.fillColour, fill);
            EXPECT_EQ (button.chevronColour, chevron);
        }
    }
}
