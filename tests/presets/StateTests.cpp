/*
 * Tests how the processor saves and restores its state: a full round trip, the byte layout of a
 * saved block, the version property and the migration of older curve numbers, defaults for
 * parameters a document leaves out, the skin and preset-path properties, and a long table of
 * malformed blocks. Most tests build a document from a settings list, edit its XML, wrap it again
 * and restore it into a processor. They then compare parameter snapshots with the values that
 * applying a settings list gives. The helpers below parse containers, find PARAM children by id
 * and build containers byte by byte with any header the case needs.
 */
#include "PresetTestSupport.h"

#include "presets/StateDocument.h"

#include <map>
#include <optional>

namespace
{
using namespace brazzle::test;

// Settings that differ from nonDefaultSettings in every parameter.
const std::vector<Setting> otherSettings {
    { "crossover:bypass", 0.0f },   { "crossover:cutoff", 3100.0f }, { "crossover:band", 0.0f },
    { "saturator:tone", 0.8f },     { "saturator:type", 2.0f },      { "saturator:drive", 6.5f },
    { "pm:composite", 0.1f },       { "pm:spread", 1.5f },           { "global:agc", 0.0f },
    { "global:outputGain", 3.25f }, { "global:mix", 0.9f },
};

// Returns the position of an id within nonDefaultSettings; the tests index snapshot vectors with
// it, so they rely on snapshots listing parameters in that same order.
int indexOf (const char* id)
{
    for (size_t i = 0; i < nonDefaultSettings.size(); ++i)
        if (juce::String (nonDefaultSettings[i].first) == id)
            return static_cast<int> (i);

    // An unknown id records a non-fatal failure and returns 0, so the caller overwrites the first
    // entry instead of indexing out of range.
    ADD_FAILURE() << id;
    return 0;
}

// Parses a block as the framework's binary XML container; a block it can't read gives null, which
// callers that depend on it check with ASSERT_NE.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& document)
{
    return juce::AudioProcessor::getXmlFromBinary (document.getData(), static_cast<int> (document.getSize()));
}

// Linear search of the PARAM children by their id attribute; if two children share an id, the
// first one wins.
juce::XmlElement* paramChild (juce::XmlElement& xml, const char* id)
{
    for (auto* child : xml.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;

    // A missing child is a non-fatal failure that returns null, so callers that go on to use the
    // child assert first.
    ADD_FAILURE() << "no PARAM " << id;
    return nullptr;
}

// The container with any header values and text, to the byte.
juce::MemoryBlock container (juce::uint32 magic, juce::uint32 length, const juce::MemoryBlock& text, bool terminator)
{
    // writeInt writes little-endian, which is how the layout test reads the length back with
    // littleEndianInt.
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (magic));
    // The length is written as given rather than taken from the text, so cases can declare a
    // length shorter or longer than the bytes that follow.
    out.writeInt (static_cast<int> (length));
    out.write (text.getData(), text.getSize());

    // The zero byte is optional so that cases can leave out the terminator the processor's own
    // saves end with.
    if (terminator)
        out.writeByte (0);

    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    // Copies the raw UTF-8 bytes without a terminating zero, because getNumBytesAsUTF8 does not
    // count it.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock textOf (const juce::XmlElement& xml)
{
    // Single-line text with no XML declaration, unlike the processor's own saves, so cases can
    // splice into it at known places or add the declaration themselves.
    return bytesOf (xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
}

// Values, skin and path set on one processor must come back on another, and saving again must give
// the very same bytes.
TEST (PluginState, RoundTripKeepsEveryParameterTheSkinAndThePresetPath)
{
    BrazzleAudioProcessor source;
    apply (source, nonDefaultSettings);
    // The skin and the preset path live as properties of the parameter tree's state, beside the
    // parameters themselves.
    source.getParameterTree().state.setProperty ("darkMode", true, nullptr);
    source.getParameterTree().state.setProperty ("presetPath", "/somewhere/Bass/Fat.xml", nullptr);

    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    BrazzleAudioProcessor target;
    restore (target, saved);

    EXPECT_EQ (snapshot (target), snapshot (source));
    // Checking against both the applied settings and the defaults stops the round trip from
    // passing just because both processors stayed at their defaults.
    EXPECT_EQ (snapshot (target), snapshotAfter (nonDefaultSettings));
    EXPECT_NE (snapshot (target), snapshotAfter ({}));
    const auto& state = target.getParameterTree().state;
    EXPECT_TRUE (static_cast<bool> (state.getProperty ("darkMode")));
    EXPECT_EQ (state.getProperty ("presetPath").toString(), "/somewhere/Bass/Fat.xml");
    // The version property is set to the processor's own version string even though the source
    // never set it.
    EXPECT_EQ (state.getProperty ("version").toString(), BrazzleAudioProcessor::versionString);

    juce::MemoryBlock again;
    target.getStateInformation (again);
    // A second save must match the first byte for byte, so restoring neither adds nor drops
    // anything; on failure both texts are printed.
    EXPECT_EQ (again, saved) << "saved:\n" << saved.toString() << "\nagain:\n" << again.toString();
}

// Checks the saved block: a four-byte tag, a little-endian text length, the XML text itself and
// one trailing zero byte.
TEST (PluginState, DocumentLayout)
{
    BrazzleAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // At least the 8 header bytes, one byte of text and the zero byte, so the reads below stay
    // inside the block.
    ASSERT_GT (saved.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (saved.getData());
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The length counts only the text: a length of 500 gives 8 + 500 + 1 = 509 bytes in all.
    EXPECT_EQ (saved.getSize(), 8u + length + 1u);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);

    // The framework's container writes an XML declaration ahead of the element.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), static_cast<int> (length));
    // After the declaration comes the root element with its version attribute, and directly after
    // it the first PARAM child.
    EXPECT_TRUE (text.fromFirstOccurrenceOf ("?>", false, false).trimStart().startsWith (
        "<BrazzleParameterRoot version=\"1.2.1\"><PARAM "))
        << text;
    // The text must be on a single line.
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = xmlOf (saved);
    ASSERT_NE (xml, nullptr);
    // One PARAM child for each parameter, none missing and none extra.
    EXPECT_EQ (xml->getNumChildElements(), static_cast<int> (PluginParameters::numParameters));

    // A fresh processor saves defaults, so each value must equal its default converted to the
    // plain range; nonDefaultSettings serves here only as the list of ids.
    for (const auto& setting : nonDefaultSettings)
    {
        auto& p = parameter (processor, setting.first);
        auto* child = paramChild (*xml, setting.first);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (static_cast<float> (child->getDoubleAttribute ("value")), p.convertFrom0to1 (p.getDefaultValue()))
            << setting.first;
    }
}

// Whatever version a document claims, the stored version becomes the processor's own. Only an
// empty, unreadable or missing version also sends the curve through migration, turning the stored
// 2 into 3.
TEST (PluginState, VersionIsRewrittenWhateverTheDocumentSays)
{
    const struct
    {
        // Null removes the attribute, which differs from the empty-string case.
        const char* version; // nullptr: no version property
        bool migrated;
    } cases[] = {
        { "0.9.5", false }, { "1.0.0", false }, { "9.9.9", false }, { "", true }, { "garbage", true }, { nullptr, true },
    };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.version != nullptr ? c.version : "(none)");
        // Every case starts from a fresh document built from otherSettings, so edits don't carry
        // from one case to the next.
        auto xml = xmlOf (presetDocument (otherSettings));

        if (c.version == nullptr)
            xml->removeAttribute ("version");
        else
            xml->setAttribute ("version", c.version);

        BrazzleAudioProcessor processor;
        restore (processor, wrap (*xml));

        const auto stored = processor.getParameterTree().state.getProperty ("version");
        EXPECT_TRUE (stored.isString()) << what;
        EXPECT_EQ (stored.toString(), BrazzleAudioProcessor::versionString) << what;
        EXPECT_EQ (plain (processor, "saturator:type"), c.migrated ? 3.0f : 2.0f) << what;
        // Drive is unaffected either way, so migration touches the curve only.
        EXPECT_EQ (plain (processor, "saturator:drive"), 6.5f) << what;
    }
}

// Versions before 0.9.5 have their curve number mapped. Traced from the table: 0 becomes 1, 4
// becomes 5, 5 becomes 0, 3.7 becomes 4, a word becomes 1, and -3 and either int limit become 0. A
// missing curve child takes the default of 0.
TEST (PluginState, CurveNumbersOfDocumentsBefore095AreMigrated)
{
    // Supplies the drive every case expects, because the rest of the document still applies.
    BrazzleAudioProcessor reference;
    apply (reference, otherSettings);

    const struct
    {
        const char* version; // nullptr: no version property
        const char* stored;  // nullptr: no "saturator:type" child
        float expected;
    } cases[] = {
        { "0.9.4", "0", 1.0f },          { "0.9.4", "1", 2.0f },         { "0.9.4", "4", 5.0f },
        { "0.9.4", "5", 0.0f },          { "0.9.4", "3.7", 4.0f },       { "0.9.4", "abc", 1.0f },
        { "0.9.4", "-3", 0.0f },         { "0.9.4", "2147483647", 0.0f }, { "0.9.4", "-2147483648", 0.0f },
        { "0.9.4", nullptr, 0.0f },      { "0.1.0", "2", 3.0f },         { "0.9", "2", 3.0f },
        { "", "2", 3.0f },               { nullptr, "0", 1.0f },         { "0.9.5", "3", 3.0f },
        { "1.0.0", "0", 0.0f },          { "1.2.1", "5", 5.0f },         { "0.10.0", "2", 2.0f },
    };

    // 0.10.0 is not migrated while 0.9 is, so versions are compared by number per component;
    // compared as text, 0.10.0 would sort before 0.9.5.
    for (const auto& c : cases)
    {
        const auto what = juce::String ("version ") + (c.version ? c.version : "(none)") + ", stored "
                          + (c.stored ? c.stored : "(none)");
        auto xml = xmlOf (presetDocument (otherSettings));

        if (c.version == nullptr)
            xml->removeAttribute ("version");
        else
            xml->setAttribute ("version", c.version);

        auto* curve = paramChild (*xml, "saturator:type");
        ASSERT_NE (curve, nullptr);

        // Removing the child tests the case where migration has no stored value to map.
        if (c.stored == nullptr)
            xml->removeChildElement (curve, true);
        else
            curve->setAttribute ("value", c.stored);

        BrazzleAudioProcessor processor;
        // The processor starts away from its defaults, so a curve left at 0 must come from the
        // restore and not from a processor that was never changed.
        apply (processor, nonDefaultSettings);
        restore (processor, wrap (*xml));

        EXPECT_EQ (plain (processor, "saturator:type"), c.expected) << what;
        EXPECT_EQ (plain (processor, "saturator:drive"), plain (reference, "saturator:drive")) << what << ": the rest of the document applies";
        // Migration or not, the stored version is rewritten afterwards.
        EXPECT_EQ (processor.getParameterTree().state.getProperty ("version").toString(), BrazzleAudioProcessor::versionString) << what;
    }
}

// A document written by hand, or by another program, may leave parameters out or give
// them no value: each of those takes its default and is saved with it, whether it was
// away from its default before the restore or already there and saved once.
TEST (PluginState, ParametersADocumentLeavesOutTakeTheirDefaults)
{
    // As the parameter tree writes each default.
    const std::map<juce::String, const char*> defaultText {
        { "crossover:bypass", "0.0" },   { "crossover:cutoff", "1800.0" }, { "crossover:band", "0.0" },
        { "saturator:tone", "0.5" },     { "saturator:type", "0.0" },      { "saturator:drive", "0.0" },
        { "pm:composite", "0.0" },       { "pm:spread", "0.0" },           { "global:agc", "0.0" },
        { "global:outputGain", "0.0" },  { "global:mix", "1.0" },
    };

    // Filled from nonDefaultSettings, which lists one entry per parameter, so these cases strip
    // all of them.
    std::vector<const char*> everyParameter;

    for (const auto& setting : nonDefaultSettings)
        everyParameter.push_back (setting.first);

    const struct
    {
        const char* what;
        std::vector<const char*> withoutChild, withoutValue;
        // Setting 0.9.4 also runs curve migration over a document that lacks the curve or its
        // value.
        const char* version; // nullptr: the version the processor writes
    } cases[] = {
        { "no drive", { "saturator:drive" }, {}, nullptr },
        { "no cutoff, tone or mix", { "crossover:cutoff", "saturator:tone", "global:mix" }, {}, nullptr },
        { "no parameter at all", everyParameter, {}, nullptr },
        { "a spread without a value", {}, { "pm:spread" }, nullptr },
        { "no curve, and an output gain and a bypass without values",
          { "saturator:type" }, { "global:outputGain", "crossover:bypass" }, nullptr },
        { "every parameter without a value", {}, everyParameter, nullptr },
        { "before 0.9.5, no curve and no drive", { "saturator:type", "saturator:drive" }, {}, "0.9.4" },
        { "before 0.9.5, a curve without a value", {}, { "saturator:type" }, "0.9.4" },
    };

    for (const auto& c : cases)
    {
        // Each case runs twice, so a parameter both away from its default and already at it must
        // end on the default.
        for (const bool startAtDefaults : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (startAtDefaults ? ", from the defaults" : ", from other values"));
            // A new document per pass, because the edits below remove children and attributes from
            // it.
            auto xml = xmlOf (presetDocument (otherSettings));

            if (c.version != nullptr)
                xml->setAttribute ("version", c.version);

            for (const auto* id : c.withoutChild)
                xml->removeChildElement (paramChild (*xml, id), true);

            for (const auto* id : c.withoutValue)
                paramChild (*xml, id)->removeAttribute ("value");

            BrazzleAudioProcessor processor;

            // Only the first pass moves the parameters away from their defaults before the
            // restore.
            if (! startAtDefaults)
                apply (processor, nonDefaultSettings);

            // Saved once, as a host saves a project: the tree then holds the values the
            // parameters have, and a parameter that keeps its value writes nothing again.
            stateXml (processor);
            // Restores the edited document after that first save, which is the situation the
            // comment above describes.
            restore (processor, wrap (*xml));

            // Expected values: otherSettings for every parameter the document still gives, and the
            // default for each one left out as a child or as a value.
            auto expected = snapshotAfter (otherSettings);
            const auto defaults = snapshotAfter ({});
            std::vector<const char*> leftOut (c.withoutChild);
            leftOut.insert (leftOut.end(), c.withoutValue.begin(), c.withoutValue.end());

            for (const auto* id : leftOut)
                expected[static_cast<size_t> (indexOf (id))] = defaults[static_cast<size_t> (indexOf (id))];

            EXPECT_EQ (snapshot (processor), expected);

            // Saving again must write every parameter, including those the document lacked.
            const auto saved = stateXml (processor);
            ASSERT_NE (saved, nullptr);
            // The count must stay numParameters, so a dropped child is written back rather than
            // left out.
            EXPECT_EQ (saved->getNumChildElements(), static_cast<int> (PluginParameters::numParameters));

            for (const auto* id : leftOut)
            {
                auto* child = paramChild (*saved, id);
                ASSERT_NE (child, nullptr);
                EXPECT_TRUE (child->hasTagName ("PARAM")) << id;
                // The "(none)" fallback makes a missing value attribute fail against the default
                // text instead of matching an empty string.
                EXPECT_EQ (child->getStringAttribute ("value", "(none)"), defaultText.at (id)) << id;
            }

            // No child of the saved root may lack a value attribute.
            for (auto* child : saved->getChildIterator())
                EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");

            BrazzleAudioProcessor reopened;
            // A second processor opened from the saved text must reach the same values and save
            // equivalent XML, so the defaults persist after a reopen.
            restore (reopened, wrap (*saved));
            EXPECT_EQ (snapshot (reopened), expected) << "the saved state restores to the same values";
            EXPECT_TRUE (stateXml (reopened)->isEquivalentTo (saved.get(), false));
        }
    }
}

// A document without darkMode keeps the current skin, including leaving it absent; a document with
// darkMode sets it. Parameters apply in all seven cases.
TEST (PluginState, SkinIsKeptByPresetsAndSetByHostState)
{
    // -1: no "darkMode" property; 0 and 1: false and true.
    const struct
    {
        // Each field is -1 for no property, 0 for false and 1 for true.
        int current, document, expected;
    } cases[] = {
        { 1, -1, 1 }, { 0, -1, 0 }, { -1, -1, -1 }, { 1, 0, 0 }, { 0, 1, 1 }, { -1, 1, 1 }, { -1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto what = "current " + juce::String (c.current) + ", document " + juce::String (c.document);

        BrazzleAudioProcessor processor;
        auto& state = processor.getParameterTree().state;

        if (c.current >= 0)
            state.setProperty ("darkMode", c.current == 1, nullptr);

        auto xml = xmlOf (presetDocument (otherSettings));

        if (c.document >= 0)
            xml->setAttribute ("darkMode", c.document == 1 ? "1" : "0");

        restore (processor, wrap (*xml));

        const auto& restored = processor.getParameterTree().state;
        // The property must exist exactly when a value is expected, so an absent skin is not
        // turned into false.
        EXPECT_EQ (restored.hasProperty ("darkMode"), c.expected >= 0) << what;

        if (c.expected >= 0)
        {
            EXPECT_EQ (static_cast<bool> (restored.getProperty ("darkMode")), c.expected == 1) << what;
        }

        EXPECT_EQ (snapshot (processor), snapshotAfter (otherSettings)) << what;
    }
}

// The presetPath property chooses the current program when it names one of the listed preset
// files; any other path keeps the program chosen before.
TEST (PluginState, PresetPathSelectsTheCurrentProgram)
{
    PresetFolders folders;
    const auto document = presetDocument (otherSettings);
    juce::Array<juce::File> written;

    for (const auto* name : { "A.xml", "B.xml", "C.xml", "D.xml" })
        written.add (PresetFolders::write (PresetFolders::factory(), name, document));

    const auto outside = PresetFolders::write (PresetFolders::factory().getParentDirectory(), "Outside.xml", document);

    BrazzleAudioProcessor processor;
    // The processor lists exactly the written files, in that order, so program numbers are indices
    // into written.
    ASSERT_EQ (processor.getPresetFiles(), written);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // The cases run in order on one processor, so a path that selects nothing expects the program
    // left by the case before it: "a file that is no program" keeps 2 from the third file.
    const struct
    {
        const char* what;
        juce::String path;
        int expected;
    } cases[] = {
        { "the third file", written[2].getFullPathName(), 2 },
        { "a file that is no program", outside.getFullPathName(), 2 },
        { "the fourth file", written[3].getFullPathName(), 3 },
        { "a missing file", PresetFolders::factory().getChildFile ("Gone.xml").getFullPathName(), 3 },
        { "an empty path", "", 3 },
        { "a relative path", "A.xml", 3 },
        { "the folder of the files", PresetFolders::factory().getFullPathName(), 3 },
        { "the first file, spelled with '..'", PresetFolders::factory().getFullPathName() + "/../Factory/A.xml", 0 },
    };

    for (const auto& c : cases)
    {
        auto xml = xmlOf (document);
        // The path is set on the root element, where the processor reads presetPath from.
        xml->setAttribute ("presetPath", c.path);
        restore (processor, wrap (*xml));

        EXPECT_EQ (processor.getCurrentProgram(), c.expected) << c.what;
        // The path is stored exactly as given, even when it selects no program.
        EXPECT_EQ (processor.getParameterTree().state.getProperty ("presetPath").toString(), c.path) << c.what;
    }
}

// The parser keeps both of two attributes with one name; the parameter must take the
// value that a later save writes, or a reopened project would sound different.
TEST (PluginState, AValueGivenTwiceCountsOnceAndIsSavedAsTaken)
{
    // A document whose drive attribute is given twice must restore to 12.0, the first of the two,
    // and must save and reopen to the same values and bytes.
    const auto good = presetDocument (otherSettings);
    auto text = textOf (*xmlOf (good)).toString();
    // Inserts value="12.0" ahead of the real value, so the drive's child carries both 12.0 and
    // 6.5.
    text = text.replace ("id=\"saturator:drive\" value=\"", "id=\"saturator:drive\" value=\"12.0\" value=\"");
    // Confirms the splice matched, so the test can't pass on an unchanged document.
    ASSERT_TRUE (text.contains ("value=\"12.0\" value=\"6.5")) << text;

    BrazzleAudioProcessor processor;
    // The container is built straight from the text so that the duplicate attribute reaches the
    // processor exactly as written.
    restore (processor, container (0x21324356, static_cast<juce::uint32> (text.getNumBytesAsUTF8()), bytesOf (text), true));
    EXPECT_EQ (plain (processor, "saturator:drive"), 12.0f);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    BrazzleAudioProcessor reopened;
    restore (reopened, saved);
    EXPECT_EQ (snapshot (reopened), snapshot (processor));

    juce::MemoryBlock savedAgain;
    reopened.getStateInformation (savedAgain);
    // The save writes one value, the one taken, so a project reopened from it stays
    // byte-identical.
    EXPECT_EQ (savedAgain, saved);
}

// Every malformed or hostile state document: ignored (every parameter, the skin and the
// preset path as they were), or clamped where a single value is out of range.
TEST (PluginState, MalformedDocuments)
{
    // The good document, its text without a declaration, and that text's length in bytes, all used
    // to build containers with chosen flaws.
    const auto good = presetDocument (otherSettings);
    const auto goodText = textOf (*xmlOf (good));
    const auto goodLength = static_cast<juce::uint32> (goodText.getSize());

    // A good document with one parameter's value replaced by arbitrary text.
    const auto withValue = [&] (const char* id, const juce::String& value) {
        auto xml = xmlOf (good);
        paramChild (*xml, id)->setAttribute ("value", value);
        return wrap (*xml);
    };

    // unchanged is the state before the restore; applied is the state a good document gives.
    const auto unchanged = snapshotAfter (nonDefaultSettings);
    const auto applied = snapshotAfter (otherSettings);
    // All values from the document except one, which keeps its value from before the restore or,
    // when a value is given, takes that value.
    const auto appliedExcept = [&] (const char* id, std::optional<float> value = {}) {
        auto values = applied;
        values[static_cast<size_t> (indexOf (id))] = value ? *value : unchanged[static_cast<size_t> (indexOf (id))];
        return values;
    };

    // A fixed seed makes the 10 MB of random bytes the same on every run.
    juce::MemoryBlock noise (10 * 1024 * 1024);
    juce::Random random (5);

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char> (random.nextInt (256));

    juce::MemoryOutputStream nested, nestedToTheLimit;

    // Over three million opening tags that are never closed.
    for (int i = 0; i < 3 * 1024 * 1024; ++i)
        nested << "<a>";

    // The root plus maximumTagCount - 1 nested tags: exactly maximumTagCount open tags, none of
    // them closed.
    nestedToTheLimit << "<BrazzleParameterRoot version=\"1.2.1\">";

    for (int i = 1; i < qv::StateDocument::maximumTagCount; ++i)
        nestedToTheLimit << "<a>";

    const auto recursiveEntity = bytesOf ("<!DOCTYPE BrazzleParameterRoot [<!ENTITY e \"&xe;\">]>"
                                          "<BrazzleParameterRoot version=\"1.2.1\">&e;</BrazzleParameterRoot>");
    const auto withDocumentType =
        container (0x21324356, static_cast<juce::uint32> (recursiveEntity.getSize()), recursiveEntity, true);

    const auto goodString = goodText.toString();
    // The first PARAM starts just after the root's start tag, which is where the cases below
    // splice their text.
    const auto rootEnd = goodString.indexOf ("<PARAM");
    const auto withInstruction = [&] {
        // A processing instruction and bare text placed inside the root, ahead of the parameters.
        const auto text = bytesOf (goodString.substring (0, rootEnd) + "<?pi x?> text" + goodString.substring (rootEnd));
        return container (0x21324356, static_cast<juce::uint32> (text.getSize()), text, true);
    }();
    // The root's start tag followed only by a reference, so the text ends before the reference is
    // complete and no closing tag follows.
    const auto endingInReference = [&] (const char* reference) {
        const auto text = bytesOf (goodString.substring (0, rootEnd) + reference);
        return container (0x21324356, static_cast<juce::uint32> (text.getSize()), text, true);
    };
    // An unknown entity, read again as a document that ends inside a character reference.
    const auto withTagAsEntity = [&] {
        const auto text = bytesOf (goodString.substring (0, rootEnd) + "f&<P>d&#x44444;f" + goodString.substring (rootEnd));
        return container (0x21324356, static_cast<juce::uint32> (text.getSize()), text, true);
    }();
    const auto withDeclaration = [&] {
        // The declaration is what the processor writes itself, so this case must be applied.
        const auto text = bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + goodString);
        return container (0x21324356, static_cast<juce::uint32> (text.getSize()), text, true);
    }();

    auto withBadEnd = goodText;
    // Three bytes that are not UTF-8 appended after the document; the cases using this declare a
    // length that includes them.
    withBadEnd.append ("\xf8\xf8\xf8", 3);

    // A path with an overlong '/' (0xc0 0xaf) and one with a UTF-16 surrogate (0xed 0xa0 0x80).
    const auto withBytesInPath = [&] (const char* bytes, size_t size) {
        // Inserts presetPath as raw bytes right before the version attribute, so the bytes reach
        // the parser exactly as given rather than being encoded by XmlElement.
        const auto text = textOf (*xmlOf (good)).toString();
        const auto splitAt = text.indexOf ("version=");
        juce::MemoryBlock result (text.toRawUTF8(), static_cast<size_t> (splitAt));
        // 12 is the byte count of presetPath=" including the opening quote.
        result.append ("presetPath=\"", 12);
        result.append (bytes, size);
        result.append ("\" ", 2);
        result.append (text.toRawUTF8() + splitAt, text.getNumBytesAsUTF8() - static_cast<size_t> (splitAt));
        return container (0x21324356, static_cast<juce::uint32> (result.getSize()), result, true);
    };

    auto withUnicode = xmlOf (good);
    // Set through XmlElement, so the path is written as ordinary UTF-8 and the document must
    // apply.
    withUnicode->setAttribute ("presetPath", juce::String (juce::CharPointer_UTF8 ("/home/zo\xc3\xab/B\xc3\xa4sse/Fett \xf0\x9f\x8e\xb8.xml")));

    // Half the text, so a length that claims the whole text runs past the data.
    juce::MemoryBlock halfText (goodText.getData(), goodText.getSize() / 2);
    // The first 8 bytes of a good block: a valid header that has no text after it.
    const juce::MemoryBlock header (good.getData(), 8);

    // From the table: the length field decides what is read, so a length past the data with the
    // whole text present applies, and a missing zero byte is accepted. The root name is compared
    // ignoring letter case, but not by prefix. Unreadable values keep the old value; out-of-range
    // ones clamp, as drive 99 becomes 36; a value with trailing text such as 12.5dB gives 12.5.
    const struct
    {
        const char* what;
        juce::MemoryBlock document;
        // The whole snapshot expected after the restore.
        std::vector<float> expected;
    } cases[] = {
        { "no bytes", {}, unchanged },
        { "the magic number alone", juce::MemoryBlock (good.getData(), 4), unchanged },
        { "the header alone (8 bytes)", header, unchanged },
        { "the header and one byte", container (0x21324356, 1, bytesOf ("<"), false), unchanged },
        { "another magic number", container (0x21334356, goodLength, goodText, true), unchanged },
        { "zero length", container (0x21324356, 0, goodText, true), unchanged },
        { "a length with the top bit set", container (0x21324356, 0x80000010, goodText, true), unchanged },
        { "a length beyond the data, the text cut short", container (0x21324356, goodLength, halfText, false), unchanged },
        { "a length beyond the data, the whole text there", container (0x21324356, goodLength + 4096, goodText, false), applied },
        { "a length that cuts the text", container (0x21324356, goodLength / 2, goodText, true), unchanged },
        { "the text without the zero byte", container (0x21324356, goodLength, goodText, false), applied },
        { "text that is not XML", container (0x21324356, 21, bytesOf ("certainly not markup!"), true), unchanged },
        { "text ending inside a multi-byte character", container (0x21324356, 4, juce::MemoryBlock ("abc\xf0", 4), false), unchanged },
        { "a document that ends in bytes that are not UTF-8", container (0x21324356, goodLength + 3, withBadEnd, false), unchanged },
        { "a document with characters beyond ASCII", wrap (*withUnicode), applied },
        { "a document with plain bytes in a path", withBytesInPath ("/a/b.xml", 8), applied },
        { "a document with an overlong form in a path", withBytesInPath ("/a\xc0\xaf" "b.xml", 9), unchanged },
        { "a document with a surrogate in a path", withBytesInPath ("/a\xed\xa0\x80" "b.xml", 10), unchanged },
        { "XML without the container", goodText, unchanged },
        { "XML of another root",
          wrap (*juce::parseXML (goodText.toString().replace ("BrazzleParameterRoot", "OtherPluginState"))), unchanged },
        { "XML of another root with the right prefix",
          wrap (*juce::parseXML (goodText.toString().replace ("BrazzleParameterRoot", "BrazzleParameterRootX"))), unchanged },
        { "the root name in other letter case",
          wrap (*juce::parseXML (goodText.toString().replace ("BrazzleParameterRoot", "brazzleparameterROOT"))), applied },
        { "a drive that is a word", withValue ("saturator:drive", "loud"), appliedExcept ("saturator:drive") },
        { "a drive that is empty", withValue ("saturator:drive", ""), appliedExcept ("saturator:drive") },
        { "a drive that is NaN", withValue ("saturator:drive", "nan"), appliedExcept ("saturator:drive") },
        { "a mix that is infinite", withValue ("global:mix", "inf"), appliedExcept ("global:mix") },
        { "a mix of 1e999", withValue ("global:mix", "1e999"), appliedExcept ("global:mix") },
        { "a curve with an exponent too long for the framework's reader", withValue ("saturator:type", "2.0e9500460506"),
          appliedExcept ("saturator:type") },
        { "a mix with a long negative exponent", withValue ("global:mix", "5e-9500460506"), appliedExcept ("global:mix", 0.0f) },
        { "a drive whose long exponent is mostly zeros", withValue ("saturator:drive", "1.25e0000000000001"),
          appliedExcept ("saturator:drive", 12.5f) },
        { "a drive above its range", withValue ("saturator:drive", "99"), appliedExcept ("saturator:drive", 36.0f) },
        { "a mix below its range", withValue ("global:mix", "-5"), appliedExcept ("global:mix", 0.0f) },
        { "a cutoff far above its range", withValue ("crossover:cutoff", "1e30"), appliedExcept ("crossover:cutoff", 16000.0f) },
        { "a curve above its range", withValue ("saturator:type", "7"), appliedExcept ("saturator:type", 5.0f) },
        { "a value with trailing text", withValue ("saturator:drive", "12.5dB"), appliedExcept ("saturator:drive", 12.5f) },
        { "10 MB of noise", container (0x21324356, static_cast<juce::uint32> (noise.getSize()), noise, false), unchanged },
        { "10 MB of nested elements",
          container (0x21324356, static_cast<juce::uint32> (nested.getDataSize()), nested.getMemoryBlock(), true), unchanged },
        { "as deep a nesting as a document may have, never closed",
          container (0x21324356, static_cast<juce::uint32> (nestedToTheLimit.getDataSize()), nestedToTheLimit.getMemoryBlock(), true),
          unchanged },
        { "a document type whose entity refers to itself", withDocumentType, unchanged },
        { "an instruction followed by text inside the root", withInstruction, unchanged },
        { "the XML declaration ahead of the root", withDeclaration, applied },
        { "a character reference in a path", withBytesInPath ("/a/&#x42;.xml", 13), applied },
        { "text that ends inside a character reference", endingInReference ("&#xd8"), unchanged },
        { "text that ends after eight digits of a character reference", endingInReference ("&#X0000003c"), unchanged },
        { "an ampersand before a tag, read as an entity that ends inside a reference", withTagAsEntity, unchanged },
    };

    // Every case starts from nonDefaultSettings with the skin on and a known preset path, so a
    // rejected document is seen to change nothing.
    for (const auto& c : cases)
    {
        BrazzleAudioProcessor processor;
        apply (processor, nonDefaultSettings);
        auto& state = processor.getParameterTree().state;
        state.setProperty ("darkMode", true, nullptr);
        state.setProperty ("presetPath", "/before/Preset.xml", nullptr);

        restore (processor, c.document);

        EXPECT_EQ (snapshot (processor), c.expected) << c.what;
        // The skin must stay on whether or not the document is accepted.
        EXPECT_TRUE (static_cast<bool> (processor.getParameterTree().state.getProperty ("darkMode"))) << c.what;

        // The path is checked only for rejected documents, since an accepted one may bring its own
        // path.
        if (c.expected == unchanged)
        {
            EXPECT_EQ (processor.getParameterTree().state.getProperty ("presetPath").toString(), "/before/Preset.xml")
                << c.what;
        }
    }

    BrazzleAudioProcessor processor;
    apply (processor, nonDefaultSettings);
    // A null pointer with a positive size and a good block with a negative size must both be
    // ignored.
    processor.setStateInformation (nullptr, 4096);
    processor.setStateInformation (good.getData(), -1);
    EXPECT_EQ (snapshot (processor), unchanged) << "no data, or a negative size";
}
} // namespace
