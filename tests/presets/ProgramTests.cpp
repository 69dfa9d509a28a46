/*
 * Tests how the processor maps preset files to host programs. It covers names taken relative to
 * their root without the extension, the order of the list, loading on selection, and the window
 * after a state restore in which program changes are ignored. Each test builds its own preset tree
 * through PresetFolders and moves time through ManualClock rather than the real counter. Files
 * spoiled between the scan and the load show which failures leave no trace at all and which select
 * a program without changing any parameter.
 */
#include "PresetTestSupport.h"

#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace brazzle::test;

// Each preset sets a different saturator type, so a snapshot comparison tells which of the three
// was loaded.
const std::vector<Setting> presetA { { "saturator:type", 1.0f }, { "saturator:drive", 9.0f }, { "global:mix", 0.75f } };
const std::vector<Setting> presetB { { "saturator:type", 2.0f }, { "saturator:drive", 14.0f }, { "crossover:bypass", 1.0f } };
const std::vector<Setting> presetC { { "saturator:type", 5.0f }, { "pm:composite", 0.4f }, { "pm:spread", 2.0f } };

// Three presets in the factory root, in program order A, B, C.
struct ThreePresets
{
    ThreePresets()
        : a (PresetFolders::write (PresetFolders::factory(), "A.xml", presetDocument (presetA))),
          b (PresetFolders::write (PresetFolders::factory(), "B.xml", presetDocument (presetB))),
          c (PresetFolders::write (PresetFolders::factory(), "C.xml", presetDocument (presetC)))
    {
    }

    // Declared before a, b and c, so it is constructed first: its clearing runs before the three
    // files are written, and its destructor runs after theirs.
    PresetFolders folders;
    juce::File a, b, c;
};

// Gives an empty string when the property is absent, because a void var converts to an empty
// string.
juce::String presetPath (BrazzleAudioProcessor& processor)
{
    return processor.getParameterTree().state.getProperty ("presetPath").toString();
}

TEST (Programs, NamesAreRelativeToTheirRootWithoutTheExtension)
{
    PresetFolders folders;
    const auto document = presetDocument ({});
    PresetFolders::write (PresetFolders::factory(), "Bass/Fat.xml", document);
    PresetFolders::write (PresetFolders::user(), "Drums/Kit/Snare.xml", document);
    PresetFolders::write (PresetFolders::user(), "My.Take.Two.xml", document);
    PresetFolders::write (PresetFolders::factory(), "Default.xml", document);

    BrazzleAudioProcessor processor;
    // The expected order puts files lying directly in a root (Default in the factory root,
    // My.Take.Two in the user root) before files in subfolders.
    ASSERT_EQ (processor.getNumPrograms(), 4);

    const char* expected[] = { "Default", "My.Take.Two", "Bass/Fat", "Drums/Kit/Snare" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (processor.getProgramName (i), expected[i]) << i;

    // Indices outside 0..3, including both int extremes, give an empty name rather than failing.
    for (const int invalid : { -1, 4, INT_MAX, INT_MIN })
        EXPECT_EQ (processor.getProgramName (invalid), "") << invalid;

    // Renaming has no effect: the name stays the file's relative path.
    processor.changeProgramName (2, "Renamed");
    EXPECT_EQ (processor.getProgramName (2), "Bass/Fat");
}

TEST (Programs, WithoutPresetFilesThereIsOneNamelessProgramThatDoesNothing)
{
    PresetFolders folders;
    BrazzleAudioProcessor processor;
    ManualClock clock (processor);
    // These settings must survive each of the program calls below.
    apply (processor, nonDefaultSettings);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "");

    // Here 1 and -1 are out of range. Every call, valid or not, leaves index 0 current and adds no
    // presetPath.
    for (const int index : { 0, 1, -1 })
    {
        clock.now += 1000;
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 0) << index;
        EXPECT_FALSE (processor.getParameterTree().state.hasProperty ("presetPath")) << index;
        EXPECT_EQ (snapshot (processor), snapshotAfter (nonDefaultSettings)) << index;
    }
}

TEST (Programs, SelectingAProgramLoadsItsFileAndKeepsTheSkin)
{
    ThreePresets presets;
    BrazzleAudioProcessor processor;
    ManualClock clock (processor);
    // darkMode is set on the live state before the load. The load must keep it, since presets
    // saved by the browser carry no darkMode.
    processor.getParameterTree().state.setProperty ("darkMode", true, nullptr);

    processor.setCurrentProgram (1);

    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (snapshot (processor), snapshotAfter (presetB));
    EXPECT_EQ (presetPath (processor), presets.b.getFullPathName());
    EXPECT_TRUE (static_cast<bool> (processor.getParameterTree().state.getProperty ("darkMode")));
    // After a load the state carries the processor's own version string.
    EXPECT_EQ (processor.getParameterTree().state.getProperty ("version").toString(), BrazzleAudioProcessor::versionString);

    // 3 is one past the last of the three programs. Invalid indices leave program 1 and its values
    // in place.
    for (const int invalid : { -1, 3, INT_MAX })
    {
        clock.now += 1000;
        processor.setCurrentProgram (invalid);
        EXPECT_EQ (processor.getCurrentProgram(), 1) << invalid;
        EXPECT_EQ (snapshot (processor), snapshotAfter (presetB)) << invalid;
    }
}

// A program change within 200 ms of a host's state restore, whether or not the
// restored data was usable, is ignored; a program load does not hold off the next one.
TEST (Programs, ChangesCloseToARestoreAreIgnored)
{
    const auto usable = presetDocument (presetA);
    const juce::MemoryBlock unusable ("junk", 4);

    const struct
    {
        const char* what;
        juce::uint32 restoredAt, selectedAt;
        const juce::MemoryBlock* restored; // nullptr: the restore is loading program 2
        bool loads;
    } cases[] = {
        { "same millisecond", 50000, 50000, &usable, false },
        { "150 ms later", 50000, 50150, &usable, false },
        { "200 ms later", 50000, 50200, &usable, false },
        { "201 ms later", 50000, 50201, &usable, true },
        { "250 ms later", 50000, 50250, &usable, true },
        { "150 ms after unusable data", 50000, 50150, &unusable, false },
        { "250 ms after unusable data", 50000, 50250, &unusable, true },
        { "same millisecond as loading another program", 50000, 50000, nullptr, true },
        { "150 ms after loading another program", 50000, 50150, nullptr, true },
        { "250 ms after loading another program", 50000, 50250, nullptr, true },
        { "250 ms later across the counter's wrap", 0xffffff00u, 0xffffff00u + 250u, &usable, true },
        { "150 ms later across the counter's wrap", 0xffffffa0u, 0xffffffa0u + 150u, &usable, false },
    };

    // Each case gets fresh folders, a fresh processor and a fresh clock, so no restore stamp
    // carries over from an earlier case.
    for (const auto& c : cases)
    {
        ThreePresets presets;
        BrazzleAudioProcessor processor;
        ManualClock clock (processor);

        clock.now = c.restoredAt;

        // A null restored pointer means the earlier event is a load of program 2, which must not
        // open a window of its own.
        if (c.restored != nullptr)
            restore (processor, *c.restored);
        else
            processor.setCurrentProgram (2);

        // Taken after the restore, so a refused change is compared with exactly what the restore
        // produced.
        const auto before = snapshot (processor);
        // In the wrapping case, 0xffffffa0 + 150 wraps to 54 as a uint32, yet a refusal is
        // expected. The elapsed time must therefore come out as 150 ms, not as a huge or negative
        // gap. At the edge, 50200 - 50000 = 200 is still refused and 201 loads.
        clock.now = c.selectedAt;
        processor.setCurrentProgram (1);

        // Whether the index moved to 1 is the sign that the change was accepted.
        EXPECT_EQ (processor.getCurrentProgram() == 1, c.loads) << c.what;
        EXPECT_EQ (snapshot (processor), c.loads ? snapshotAfter (presetB) : before) << c.what;
    }
}

// A host that reopens a session restores its state and may then send the program it
// saved; choices the user makes after that, however quick, all land.
TEST (Programs, QuickSuccessionsEndOnTheLastProgramChosen)
{
    ThreePresets presets;
    BrazzleAudioProcessor processor;
    ManualClock clock (processor);

    // The host's program 0 arrives at the same instant as the restore, so it is ignored and preset
    // C stays.
    restore (processor, presetDocument (presetC));
    processor.setCurrentProgram (0);
    EXPECT_EQ (snapshot (processor), snapshotAfter (presetC)) << "the restore is kept";

    // 250 ms takes the clock past the 200 ms window. From here on, the changes come 50 ms apart
    // and must all land, because a program load starts no window.
    clock.now += 250;

    for (const int index : { 1, 2, 0 })
    {
        processor.setCurrentProgram (index);
        clock.now += 50;
    }

    // The last choice, 0, wins, so preset A is loaded and named by presetPath.
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (snapshot (processor), snapshotAfter (presetA));
    EXPECT_EQ (presetPath (processor), presets.a.getFullPathName());
}

TEST (Programs, TheCurrentIndexIsNotReloaded)
{
    ThreePresets presets;
    BrazzleAudioProcessor processor;
    ManualClock clock (processor);

    // Program 0 counts as current from construction on, although nothing was loaded.
    processor.setCurrentProgram (0);
    // Index 0 counts as current, so selecting it loads nothing and every value stays at its
    // default.
    EXPECT_FALSE (processor.getParameterTree().state.hasProperty ("presetPath"));
    EXPECT_EQ (snapshot (processor), snapshotAfter ({}));

    clock.now += 1000;
    processor.setCurrentProgram (2);
    ASSERT_EQ (processor.getCurrentProgram(), 2);
    // An edit made after loading program 2 shows whether selecting 2 again reloads the file.
    setPlain (processor, "saturator:drive", 30.0f);

    clock.now += 1000;
    processor.setCurrentProgram (2);
    // Still 30, so selecting the current index did not reload the file.
    EXPECT_EQ (plain (processor, "saturator:drive"), 30.0f);

    clock.now += 1000;
    // Switching to a different index does load, replacing the edited drive with preset A's values.
    processor.setCurrentProgram (0);
    EXPECT_EQ (snapshot (processor), snapshotAfter (presetA));
}

TEST (Programs, PlainXmlFileIsListedButNotApplied)
{
    PresetFolders folders;
    const auto state = presetDocument (presetB);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    PresetFolders::write (PresetFolders::factory(), "A.xml", presetDocument (presetA));
    // Written as XML text rather than through copyXmlToBinary, so the file holds the state without
    // the binary header the processor expects.
    const auto plainFile = PresetFolders::write (PresetFolders::user(), "Plain.xml", xml->toString());

    BrazzleAudioProcessor processor;
    ManualClock clock (processor);
    // The plain file is still listed, as program 1 after A.
    ASSERT_EQ (processor.getNumPrograms(), 2);
    EXPECT_EQ (processor.getProgramName (1), "Plain");
    processor.getParameterTree().state.setProperty ("darkMode", true, nullptr);
    apply (processor, nonDefaultSettings);

    processor.setCurrentProgram (1);

    // Selecting it records the index and presetPath but leaves the parameters and darkMode as they
    // were, the same as a readable file with no state document.
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (presetPath (processor), plainFile.getFullPathName());
    EXPECT_EQ (snapshot (processor), snapshotAfter (nonDefaultSettings));
    EXPECT_TRUE (static_cast<bool> (processor.getParameterTree().state.getProperty ("darkMode")));
}

// Preset files that fail between the scan and the load. Unreadable ones are ignored
// without a trace (no selection and no restore stamp, so another program loads at
// once); readable ones that hold no state document are selected but change nothing.
TEST (Programs, FilesThatFailAfterTheScan)
{
    enum class Outcome
    {
        ignored,
        selectedOnly,
        loaded
    };

    // Root ignores permission bits, so under root a file with mode 0 stays readable and loads as
    // preset B.
    const bool permissionsBite = geteuid() != 0;

    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> spoil;
        Outcome outcome;
    } cases[] = {
        { "deleted", [] (const juce::File& f) { f.deleteFile(); }, Outcome::ignored },
        { "replaced by a folder",
          [] (const juce::File& f) {
              f.deleteFile();
              f.createDirectory();
          },
          Outcome::ignored },
        { "replaced by a link to itself",
          [] (const juce::File& f) {
              // The link's target is its own file name, resolved within its own folder, so the
              // link points at itself.
              f.deleteFile();
              ::symlink (f.getFileName().toRawUTF8(), f.getFullPathName().toRawUTF8());
          },
          Outcome::ignored },
        { "replaced by a link to a missing file",
          [] (const juce::File& f) {
              f.deleteFile();
              ::symlink ("Nowhere.xml", f.getFullPathName().toRawUTF8());
          },
          Outcome::ignored },
        { "replaced by a named pipe",
          [] (const juce::File& f) {
              f.deleteFile();
              ::mkfifo (f.getFullPathName().toRawUTF8(), 0644);
          },
          Outcome::ignored },
        { "replaced by a link to a device that never ends",
          [] (const juce::File& f) {
              f.deleteFile();
              ::symlink ("/dev/zero", f.getFullPathName().toRawUTF8());
          },
          Outcome::ignored },
        { "made unreadable",
          [] (const juce::File& f) { ::chmod (f.getFullPathName().toRawUTF8(), 0); },
          permissionsBite ? Outcome::ignored : Outcome::loaded },
        { "emptied", [] (const juce::File& f) { ::truncate (f.getFullPathName().toRawUTF8(), 0); }, Outcome::selectedOnly },
        { "cut in half",
          [] (const juce::File& f) {
              juce::MemoryBlock content;
              f.loadFileAsData (content);
              // Half the bytes of a valid document: the file is still readable but no longer holds
              // a state.
              f.replaceWithData (content.getData(), content.getSize() / 2);
          },
          Outcome::selectedOnly },
        { "overwritten with text", [] (const juce::File& f) { f.replaceWithText ("just words"); }, Outcome::selectedOnly },
    };

    for (const auto& c : cases)
    {
        ThreePresets presets;
        BrazzleAudioProcessor processor;
        ManualClock clock (processor);
        apply (processor, nonDefaultSettings);

        // Spoiled after the processor is built, so the scan has already listed the file and only
        // the load meets the failure.
        c.spoil (presets.b);
        processor.setCurrentProgram (1);

        switch (c.outcome)
        {
            case Outcome::ignored:
                EXPECT_EQ (processor.getCurrentProgram(), 0) << c.what;
                EXPECT_FALSE (processor.getParameterTree().state.hasProperty ("presetPath")) << c.what;
                EXPECT_EQ (snapshot (processor), snapshotAfter (nonDefaultSettings)) << c.what;
                break;

            case Outcome::selectedOnly:
                EXPECT_EQ (processor.getCurrentProgram(), 1) << c.what;
                EXPECT_EQ (presetPath (processor), presets.b.getFullPathName()) << c.what;
                EXPECT_EQ (snapshot (processor), snapshotAfter (nonDefaultSettings)) << c.what;
                break;

            case Outcome::loaded:
                EXPECT_EQ (processor.getCurrentProgram(), 1) << c.what;
                EXPECT_EQ (snapshot (processor), snapshotAfter (presetB)) << c.what;
                break;
        }

        // An ignored load must leave no restore stamp behind, so program 2 is accepted at once
        // with the clock unmoved.
        if (c.outcome == Outcome::ignored)
        {
            processor.setCurrentProgram (2);
            EXPECT_EQ (processor.getCurrentProgram(), 2) << c.what << ": a failed load must not hold off the next";
            EXPECT_EQ (snapshot (processor), snapshotAfter (presetC)) << c.what;
        }
    }
}
} // namespace
