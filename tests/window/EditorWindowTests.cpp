/*
 * Checks the plug-in editor window by its parts and by rendered pixels: the fixed layout, the help
 * overlay, skin switching, state restores, the knob value editors, the pad, the wave display and
 * the display publisher. The fixture makes a processor for each test and opens an editor on it
 * through the window test helpers. TearDown destroys the editor before the processor. The pixel
 * helpers compare renders in three ways: by mean channel difference, by counting pixels near a
 * colour, or by the bounding box of the pixels that differ. Button clicks are followed by a
 * message dispatch, so handlers the framework queues have run before anything is checked.
 */
#include "BrazzleLookAndFeel.h"
#include "ParticleXYValueSource.h"
#include "PluginParameters.h"
#include "WindowTestHelpers.h"

#include <BinaryData.h>

using namespace windowtest;

namespace
{
class EditorWindow : public ::testing::Test
{
protected:
    // Preset folders are cleared first, so files left by other tests can't change what the
    // processor scans.
    void SetUp() override { clearPresetFolders(); }

    // The editor was opened on *processor, so it goes first; the processor is never destroyed
    // while a window still refers to it.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    // Stores the opened editor in the fixture so the helpers below can reach it, and returns the
    // plug-in's own view of it.
    BrazzleAudioProcessorEditor& open()
    {
        editor = openEditor (*processor);
        return brazzleEditor (editor);
    }

    // Finds a DrawableButton under the editor by its component name, such as "Help" or "Skin", and
    // reports the missing name if the lookup fails.
    juce::DrawableButton& button (const juce::String& buttonName)
    {
        auto* found = findChild<juce::DrawableButton> (*editor, buttonName);
        EXPECT_NE (found, nullptr) << buttonName;
        return *found;
    }

    /** Clicks a button the way the framework delivers a click, through the message queue. */
    void click (juce::Button& target)
    {
        target.triggerClick();
        dispatchMessages();
    }

    // Calls mouseDown directly at (100, 100), inside the 379 by 241 wave area, with no dispatch
    // afterwards; any change a test checks after this must happen synchronously.
    void clickWaveDisplay()
    {
        auto& wave = brazzleEditor (editor).getGraphContainer().waveAnimation;
        wave.mouseDown (mouseEventAt (wave, { 100.0f, 100.0f }));
    }

    bool helpShowing() { return brazzleEditor (editor).getHelpPage().isVisible(); }

    // Tests read the skin flag and the colours from the editor's look-and-feel, which must be a
    // BrazzleLookAndFeel.
    BrazzleLookAndFeel& lookAndFeel()
    {
        auto* found = dynamic_cast<BrazzleLookAndFeel*> (&editor->getLookAndFeel());
        EXPECT_NE (found, nullptr);
        return *found;
    }

    // The skin flag lives on the processor's state tree, not on the editor; it is a void var until
    // something sets it.
    juce::var darkMode() { return processor->getParameterTree().state.getProperty ("darkMode"); }

    // Built when the fixture is constructed, so every test has a processor before it calls open().
    std::unique_ptr<BrazzleAudioProcessor> processor = makeProcessor();
    EditorPtr editor;
};

// Maps the child's local bounds into the window's coordinates, so parts nested in the graph
// container compare in the same space as top-level children.
juce::Rectangle<int> boundsInWindow (juce::Component& child, juce::Component& window)
{
    return window.getLocalArea (&child, child.getLocalBounds());
}

/** Mean absolute difference of the colour channels over two images of one size. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    // Alpha is ignored; each of R, G and B adds |p − q|. For a 10 by 10 pair differing only by 30
    // in one pixel's red, the result is 30 / 300 = 0.1. Image b must be at least as large as a.
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
        }
    }

    return sum / (3.0 * a.getWidth() * a.getHeight());
}

// createCopy gives the cropped area pixel data of its own, separate from the full render it was
// cut from.
juce::Image crop (const juce::Image& image, juce::Rectangle<int> area)
{
    return image.getClippedImage (area).createCopy();
}

// A pixel counts when each of its R, G and B lies within tolerance of the colour, inclusive; alpha
// is ignored. With tolerance 40, a channel of 0x4c (76) matches values 36 to 116.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

/** The smallest rectangle around every pixel that differs between two images of one size. */
juce::Rectangle<int> differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Stays empty when every pixel matches; the first differing pixel seeds a 1 by 1 box and each
    // later one grows it by union.
    juce::Rectangle<int> area;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}

/** The name the curve selector shows. */
juce::String curveName (BrazzleAudioProcessorEditor& window)
{
    // Takes the first StepSlider in the slider panel and the first Label inside it; the test fails
    // when the panel has no such selector.
    for (auto* child : window.getSliderPanel().getChildren())
        if (auto* selector = dynamic_cast<StepSlider*> (child))
            for (auto* part : selector->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (part))
                    return label->getText();

    ADD_FAILURE() << "no curve selector";
    return {};
}

/** Puts one window's animated parts in the frame another window's show: the waves and
    the particles move on at every paint, so two windows only match from one frame. */
void showSameAnimationFrame (BrazzleAudioProcessorEditor& from, BrazzleAudioProcessorEditor& to)
{
    // Overwrites the target's wave state, level smoother and particles with the source's, so the
    // next paint of each window starts from the same animation state.
    auto& source = from.getGraphContainer();
    auto& target = to.getGraphContainer();
    target.waveAnimation.waves = source.waveAnimation.waves;
    target.waveAnimation.levelSmoother = source.waveAnimation.levelSmoother;
    target.xyPad.particles = source.xyPad.particles;
}
} // namespace

// Layout numbers: the graph band covers rows 42 to 283 (241 high) and is split 379 + 532 = 911
// wide between the waves and the pad; the slider panel covers rows 283 to 445, leaving a 14-row
// strip at the bottom.
TEST_F (EditorWindow, OpensAtItsFixedSizeWithEveryPartInPlace)
{
    auto& window = open();

    EXPECT_EQ (window.getWidth(), 911);
    EXPECT_EQ (window.getHeight(), 459);
    EXPECT_FALSE (window.isResizable());

    auto& graph = window.getGraphContainer();
    const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
        { &graph, { 0, 42, 911, 241 } },
        { &graph.waveAnimation, { 0, 42, 379, 241 } },
        { &graph.xyPad, { 379, 42, 532, 241 } },
        { &window.getSliderPanel(), { 0, 283, 911, 162 } },
        { &window.getPresetBrowser(), { 480, 10, 340, 24 } },
        { &window.getHelpPage(), { 0, 0, 911, 459 } },
        { &button ("Help"), { 880, 9, 24, 26 } },
        { &button ("Skin"), { 854, 9, 24, 26 } },
    };

    for (const auto& [component, expected] : places)
        EXPECT_EQ (boundsInWindow (*component, window), expected) << component->getName();

    // Child order is paint order. Later children paint above earlier ones, so the help page, last
    // and always on top, covers the rest.
    const auto& children = window.getChildren();
    ASSERT_EQ (children.size(), 6);
    EXPECT_EQ (children[0], &window.getPresetBrowser());
    EXPECT_EQ (children[1], &graph);
    EXPECT_EQ (children[2], &window.getSliderPanel());
    EXPECT_EQ (children[3], &button ("Skin"));
    EXPECT_EQ (children[4], &button ("Help"));
    EXPECT_EQ (children[5], &window.getHelpPage()) << "the help page lies above everything";

    // Only the first five are checked; the help page starts hidden.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (children[i]->isVisible());

    EXPECT_FALSE (window.getHelpPage().isVisible());
    EXPECT_TRUE (window.getHelpPage().isAlwaysOnTop());
}

// Showing help hides the graph, the preset browser and the Help button. The slider panel and the
// Skin button stay visible beneath the opaque page.
TEST_F (EditorWindow, HelpButtonShowsTheHelpPageOverTheWholeWindow)
{
    auto& window = open();
    click (button ("Help"));

    ASSERT_TRUE (helpShowing());
    EXPECT_FALSE (window.getGraphContainer().isVisible());
    EXPECT_FALSE (window.getPresetBrowser().isVisible());
    EXPECT_FALSE (button ("Help").isVisible());
    EXPECT_TRUE (window.getSliderPanel().isVisible());
    EXPECT_TRUE (button ("Skin").isVisible());

    // The page is opaque and covers everything, stretched from twice the window's size.
    const auto page = juce::ImageCache::getFromMemory (BinaryData::help_overlay_png, BinaryData::help_overlay_pngSize);
    // The expected frame is the overlay image drawn stretched into a clear ARGB image of the
    // window's size.
    juce::Image expected (juce::Image::ARGB, 911, 459, true);
    {
        juce::Graphics g (expected);
        g.drawImage (page, { 0.0f, 0.0f, 911.0f, 459.0f }, juce::RectanglePlacement::stretchToFit);
    }

    const auto shown = renderWindow (window);
    // The whole-image mean must stay under 2. Three quarters are also checked on their own under
    // 3, so an error confined to one region can't hide in the average.
    EXPECT_LT (meanDifference (shown, expected), 2.0);

    for (const auto area : { juce::Rectangle<int> (0, 0, 455, 229), { 455, 229, 456, 230 }, { 0, 229, 455, 230 } })
        EXPECT_LT (meanDifference (crop (shown, area), crop (expected, area)), 3.0) << area.toString();
}

// Escape never reports the key as used, whether or not the page is up. Other keys leave the page
// up, and a press on the window hides it.
TEST_F (EditorWindow, EscapeOrAPressOnTheWindowHidesTheHelpPageAndNoKeyIsConsumed)
{
    auto& window = open();

    // An ASSERT inside a lambda returns only from the lambda, so a failure here is recorded but
    // the test goes on.
    const auto showHelp = [&]
    {
        click (button ("Help"));
        ASSERT_TRUE (helpShowing());
    };

    const auto expectHelpHidden = [&]
    {
        EXPECT_FALSE (helpShowing());
        EXPECT_TRUE (window.getGraphContainer().isVisible());
        EXPECT_TRUE (window.getPresetBrowser().isVisible());
        EXPECT_TRUE (button ("Help").isVisible());
    };

    // Escape with the page already hidden must also leave everything visible.
    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    expectHelpHidden();

    showHelp();

    // Includes command+H, so a modified letter is covered as well as plain keys.
    for (const auto& other : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey),
                               juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('h', juce::ModifierKeys::commandModifier, 0) })
    {
        EXPECT_FALSE (window.keyPressed (other)) << other.getTextDescription();
        EXPECT_TRUE (helpShowing()) << other.getTextDescription();
    }

    EXPECT_FALSE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    expectHelpHidden();

    showHelp();
    // The press lands at (300, 150), inside the graph band, directly on the window.
    window.mouseDown (mouseEventAt (window, { 300.0f, 150.0f }));
    expectHelpHidden();

    // A second press with the page already hidden must not bring it back.
    window.mouseDown (mouseEventAt (window, { 300.0f, 150.0f }));
    expectHelpHidden();
}

TEST_F (EditorWindow, ClicksPassThroughTheHelpPage)
{
    auto& window = open();
    // Hit testing in getComponentAt only finds parts of a visible component, so the window is made
    // visible first.
    window.setVisible (true);
    click (button ("Help"));
    ASSERT_TRUE (helpShowing());

    // The header beside the buttons, the graph band and the bottom strip are the window's own.
    for (const auto point : { juce::Point<int> (200, 20), { 300, 150 }, { 700, 200 }, { 450, 452 } })
        EXPECT_EQ (window.getComponentAt (point), &window) << point.toString();

    // (866, 22) lies inside the Skin button's bounds, x 854 to 878 and y 9 to 35.
    EXPECT_EQ (window.getComponentAt (866, 22), &button ("Skin"));

    // (76, 380) lies in the slider panel, rows 283 to 445, and must reach one of its sliders
    // through the page.
    auto* knob = window.getComponentAt (76, 380);
    ASSERT_NE (knob, nullptr);
    EXPECT_NE (dynamic_cast<juce::Slider*> (knob), nullptr);
    EXPECT_TRUE (window.getSliderPanel().isParentOf (knob));

    click (button ("Skin"));
    EXPECT_TRUE (helpShowing()) << "operating a control beneath leaves the page open";
}

TEST_F (EditorWindow, OpensInTheSkinTheStateAsksFor)
{
    // A void var means the property is removed, so a missing flag must open in the light skin,
    // just as false does.
    const std::pair<juce::var, bool> cases[] = {
        { juce::var(), false }, { juce::var (true), true }, { juce::var (false), false },
    };

    for (const auto& [flag, dark] : cases)
    {
        SCOPED_TRACE (flag.toString());
        // The editor is closed before the state changes, so each open reads the flag afresh.
        editor.reset();

        if (flag.isVoid())
            processor->getParameterTree().state.removeProperty ("darkMode", nullptr);
        else
            processor->getParameterTree().state.setProperty ("darkMode", flag, nullptr);

        open();
        EXPECT_EQ (lookAndFeel().darkSkin, dark);
        EXPECT_EQ (lookAndFeel().backgroundColour, juce::Colour (dark ? 0xff3f4243 : 0xff151617));
        EXPECT_EQ (lookAndFeel().trackColour, juce::Colour (dark ? 0xff404344 : 0xffc6c6c6));
    }
}

TEST_F (EditorWindow, SkinButtonTogglesTheSkinFlagAndTheLook)
{
    auto& window = open();
    // A fresh processor has no darkMode property at all until the Skin button is first clicked.
    ASSERT_FALSE (processor->getParameterTree().state.hasProperty ("darkMode"));
    const auto light = renderWindow (window);

    click (button ("Skin"));
    ASSERT_TRUE (processor->getParameterTree().state.hasProperty ("darkMode"));
    EXPECT_TRUE (darkMode().isBool());
    EXPECT_TRUE (static_cast<bool> (darkMode()));
    EXPECT_TRUE (lookAndFeel().darkSkin);
    const auto dark = renderWindow (window);

    // The second click writes false rather than removing the property; the flag stays present once
    // set.
    click (button ("Skin"));
    EXPECT_TRUE (processor->getParameterTree().state.hasProperty ("darkMode"));
    EXPECT_FALSE (static_cast<bool> (darkMode()));
    EXPECT_FALSE (lookAndFeel().darkSkin);
    const auto lightAgain = renderWindow (window);

    // The header's plain stretch, the bottom strip and both button images change with the skin.
    for (const auto area : { juce::Rectangle<int> (300, 5, 150, 30), { 100, 447, 700, 12 }, { 854, 9, 24, 26 }, { 880, 9, 24, 26 } })
    {
        EXPECT_GT (meanDifference (crop (light, area), crop (dark, area)), 20.0) << area.toString();
        EXPECT_LT (meanDifference (crop (light, area), crop (lightAgain, area)), 0.5) << area.toString();
    }
}

TEST_F (EditorWindow, PaintsTheSkinsArtworkStretchedOverTheWindow)
{
    auto& window = open();

    for (const bool dark : { false, true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        // The flag is set on the state tree directly, with no click, so the editor must follow
        // state changes; the loop returns to light to check switching back.
        processor->getParameterTree().state.setProperty ("darkMode", dark, nullptr);

        const auto artwork = dark ? juce::ImageCache::getFromMemory (BinaryData::background_dark_png, BinaryData::background_dark_pngSize)
                                  : juce::ImageCache::getFromMemory (BinaryData::background_light_png, BinaryData::background_light_pngSize);
        // The expected frame is the background colour with the skin's artwork stretched over the
        // window's size, the same layering the window is expected to paint.
        juce::Image expected (juce::Image::ARGB, 911, 459, true);
        {
            juce::Graphics g (expected);
            g.fillAll (lookAndFeel().backgroundColour);
            g.drawImage (artwork, { 0.0f, 0.0f, 911.0f, 459.0f }, juce::RectanglePlacement::stretchToFit);
        }

        const auto shown = renderWindow (window);

        // The header left of the preset bar and the bottom strip right of the version show only the background.
        for (const auto area : { juce::Rectangle<int> (0, 0, 470, 42), { 100, 446, 811, 13 } })
            EXPECT_EQ (meanDifference (crop (shown, area), crop (expected, area)), 0.0) << area.toString();
    }
}

TEST_F (EditorWindow, FollowsAStateRestoredWithTheOtherSkin)
{
    open();
    ASSERT_FALSE (lookAndFeel().darkSkin);

    // A second processor supplies a state whose darkMode is true; restoring it must flip the open
    // window's skin without reopening it.
    BrazzleAudioProcessor other;
    other.getParameterTree().state.setProperty ("darkMode", true, nullptr);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    EXPECT_TRUE (lookAndFeel().darkSkin);
}

TEST_F (EditorWindow, LooksLikeAFreshWindowAfterAnyRestore)
{
    struct Look
    {
        // The curve is saturatorType's plain value, toggles sets both crossoverBypass and
        // globalAgc, and drive is saturatorDrive's plain value.
        bool dark;
        float curve, toggles, drive;
    };

    const Look lightPass { false, 0.0f, 0.0f, 3.0f };
    const Look darkLog { true, 4.0f, 1.0f, 27.0f };

    struct Case
    {
        const char* label;
        Look before, restored;
        bool pasted;
    };

    // Each direction runs twice: once as a host restore through setStateInformation and once as a
    // copy and paste between two preset browsers.
    const Case cases[] = {
        { "host restores dark LOG over light PASS", lightPass, darkLog, false },
        { "host restores light PASS over dark LOG", darkLog, lightPass, false },
        { "paste of dark LOG over light PASS", lightPass, darkLog, true },
        { "paste of light PASS over dark LOG", darkLog, lightPass, true },
    };

    const auto setLook = [] (BrazzleAudioProcessor& target, const Look& look)
    {
        target.getParameterTree().state.setProperty ("darkMode", look.dark, nullptr);
        setPlain (target, PluginParameters::saturatorType, look.curve);
        setPlain (target, PluginParameters::crossoverBypass, look.toggles);
        setPlain (target, PluginParameters::globalAgc, look.toggles);
        setPlain (target, PluginParameters::saturatorDrive, look.drive);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new processor for each case keeps one case's parameters and skin from carrying into
        // the next.
        editor.reset();
        processor = makeProcessor();
        setLook (*processor, c.before);
        auto& window = open();
        dispatchMessages();

        // Painted once before the restore, so that whatever a paint caches is of the old state.
        renderWindow (window);

        auto source = makeProcessor();
        setLook (*source, c.restored);
        juce::MemoryBlock state;
        source->getStateInformation (state);

        if (c.pasted)
        {
            // Both browsers write to one shared log. The queued results are copy then paste, in
            // the order the two clicks below consume them, so the state the copier puts on the
            // clipboard is what the paster reads.
            const auto log = std::make_shared<FakePlatform::Log>();
            PresetBrowserComponent copier (*source, std::make_unique<FakePlatform> (log));
            PresetBrowserComponent paster (*processor, std::make_unique<FakePlatform> (log));
            log->menuResults = { PresetBrowserComponent::copyToClipboard, PresetBrowserComponent::pasteFromClipboard };
            copier.buttonClicked (&copier.getButton (PresetBrowserComponent::nameButton));
            paster.buttonClicked (&paster.getButton (PresetBrowserComponent::nameButton));
        }
        else
        {
            processor->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        // Queued updates from the restore run first; the curve check then confirms the restore
        // took effect before any pixels are compared.
        dispatchMessages();
        ASSERT_EQ (plain (*processor, PluginParameters::saturatorType), c.restored.curve);

        // A second processor restored from the same state, with a newly opened editor, gives the
        // look a fresh window has.
        auto reference = makeProcessor();
        reference->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        const auto fresh = openEditor (*reference);
        dispatchMessages();

        // Copies the fresh window's animation into the restored one, so the only differences left
        // come from how the restore was handled.
        showSameAnimationFrame (brazzleEditor (fresh), window);
        const auto expected = renderWindow (*fresh);
        const auto shown = renderWindow (window);

        const auto differing = differingPixels (shown, expected);
        // The check is pixel-exact; any difference is reported by the box around it.
        EXPECT_TRUE (differing.isEmpty()) << "pixels differ within " << differing.toString();
        EXPECT_EQ (curveName (window), PluginParameters::definition (PluginParameters::Index::saturatorType).toText (c.restored.curve));
    }
}

TEST_F (EditorWindow, KnobValueEditorsUseTheSkinsColoursAndTheLabelFont)
{
    auto& window = open();

    // The loop ends on light again, so the value editors must also follow a switch back.
    for (const bool dark : { false, true, false })
    {
        SCOPED_TRACE (dark ? "dark" : "light");
        processor->getParameterTree().state.setProperty ("darkMode", dark, nullptr);
        const auto& skin = lookAndFeel();
        ASSERT_EQ (skin.darkSkin, dark);

        const struct
        {
            const char* name;
            int colourId;
            juce::Colour expected;
        } colours[] = {
            { "background", juce::TextEditor::backgroundColourId, skin.backgroundColour },
            { "text", juce::TextEditor::textColourId, skin.foregroundColour },
            { "outline", juce::TextEditor::outlineColourId, skin.mutedColour },
            { "focused outline", juce::TextEditor::focusedOutlineColourId, skin.accentColour },
            { "highlight", juce::TextEditor::highlightColourId, skin.accentColour },
            { "highlighted text", juce::TextEditor::highlightedTextColourId, skin.foregroundColour },
            { "caret", juce::CaretComponent::caretColourId, skin.foregroundColour },
        };

        for (auto* child : window.getSliderPanel().getChildren())
        {
            auto* knob = dynamic_cast<juce::Slider*> (child);

            if (knob == nullptr)
                continue;

            SCOPED_TRACE (knob->getBounds().toString());
            // showTextBox creates the label's text editor, which is only checked while it exists.
            knob->showTextBox();

            juce::Label* valueText = nullptr;

            // Keeps the last Label among the knob's children as its value text.
            for (auto* part : knob->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (part))
                    valueText = label;

            ASSERT_NE (valueText, nullptr);
            auto* valueEditor = valueText->getCurrentTextEditor();
            ASSERT_NE (valueEditor, nullptr);

            for (const auto& colour : colours)
                EXPECT_EQ (valueEditor->findColour (colour.colourId).toDisplayString (true), colour.expected.toDisplayString (true))
                    << colour.name;

            EXPECT_EQ (valueEditor->getFont(), lookAndFeel().getLabelFont (*valueText));
            EXPECT_EQ (valueEditor->getFont().getTypefaceName(), "Montserrat");

            // hideTextBox(true) discards the edit, so the knob's value is left as it was.
            knob->hideTextBox (true);
        }
    }
}

TEST_F (EditorWindow, ReopenedEditorShowsTheSavedSkin)
{
    open();
    click (button ("Skin"));
    // Closing the editor leaves the flag on the processor's state, which the reopened window
    // reads.
    editor.reset();

    open();
    EXPECT_TRUE (lookAndFeel().darkSkin);
}

TEST_F (EditorWindow, WritesTheVersionInTheBottomStrip)
{
    auto& window = open();
    const auto image = renderWindow (window);
    const auto muted = juce::Colour (0xff4c5057);

    // The version text must put more than 10 pixels near the muted colour (tolerance 40) between x
    // 4 and 44, none in the first four columns, and none from x 60 to 860.
    EXPECT_GT (countPixelsNear (image, { 4, 445, 40, 14 }, muted, 40), 10);
    EXPECT_EQ (countPixelsNear (image, { 0, 445, 4, 14 }, muted, 40), 0);
    EXPECT_EQ (countPixelsNear (image, { 60, 445, 800, 14 }, muted, 40), 0);
}

TEST_F (EditorWindow, AmountLabelsShowThePadPosition)
{
    auto& window = open();
    auto& drive = window.getSliderPanel().getAmountLabel (SliderPanelComponent::driveAmount);
    auto& phase = window.getSliderPanel().getAmountLabel (SliderPanelComponent::phaseAmount);

    struct Case
    {
        float drive, composite;
        const char* driveText;
        const char* phaseText;
    };

    // Drive text follows the normalized value directly: 0.75 shows "75%".
    const Case cases[] = {
        { 0.0f, 0.0f, "0%", "0%" },
        { 1.0f, 1.0f, "100%", "100%" },
        { 0.5f, 0.25f, "50%", "24%" }, // the pad's pixel grid truncates: 0.25 of 241 rows is row 181
        { 0.75f, 1.0f, "75%", "100%" },
    };

    for (const auto& c : cases)
    {
        parameter (*processor, PluginParameters::saturatorDrive).setValueNotifyingHost (c.drive);
        parameter (*processor, PluginParameters::pmComposite).setValueNotifyingHost (c.composite);
        // The values are set as a host would set them; the labels update only after queued
        // messages run.
        dispatchMessages();

        EXPECT_EQ (drive.getText(), c.driveText) << c.drive;
        EXPECT_EQ (phase.getText(), c.phaseText) << c.composite;
    }
}

TEST_F (EditorWindow, DraggingThePadSetsDriveAndPhaseAmount)
{
    auto& window = open();
    auto& pad = window.getGraphContainer().xyPad;
    parameter (*processor, PluginParameters::saturatorDrive).setValueNotifyingHost (0.0f);
    parameter (*processor, PluginParameters::pmComposite).setValueNotifyingHost (0.0f);

    // The drag runs in the pad's own coordinates; the pad is 532 by 241 pixels.
    pad.mouseDown (mouseEventAt (pad, { 10.0f, 230.0f }));
    pad.mouseDrag (mouseEventAt (pad, { 399.0f, 60.0f }));
    pad.mouseUp (mouseEventAt (pad, { 399.0f, 60.0f }));
    dispatchMessages();

    // x 399 of 532 is 0.75 of the width, which the drive label below shows as 75%. y 60 counted
    // from the bottom gives (241 − 60) / 241 ≈ 0.751 for the composite.
    EXPECT_FLOAT_EQ (plain (*processor, PluginParameters::saturatorDrive), 27.0f);
    EXPECT_NEAR (plain (*processor, PluginParameters::pmComposite), 0.751f, 0.0005f);

    // The puck settles on the pixel the stored value maps back to, which may be one off.
    EXPECT_EQ (pad.xPosition, 399);
    EXPECT_NEAR (pad.yPosition, 60, 1);
    EXPECT_EQ (window.getSliderPanel().getAmountLabel (SliderPanelComponent::driveAmount).getText(), "75%");
    // The phase text is derived from the puck's pixel row, not from the stored value, so it
    // follows wherever the puck settled.
    EXPECT_EQ (window.getSliderPanel().getAmountLabel (SliderPanelComponent::phaseAmount).getText(),
               ParticleXYValueSource::positionToText (ParticleXYComponent::Listener::Y, pad.yPosition, pad.getHeight()));
}

TEST_F (EditorWindow, ClickingTheWaveDisplayStepsTheCurveAndWraps)
{
    open();

    // Each click adds one to the curve, and 5 wraps to 0.
    const std::pair<int, int> steps[] = { { 5, 0 }, { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 } };

    for (const auto& [from, to] : steps)
    {
        setPlain (*processor, PluginParameters::saturatorType, static_cast<float> (from));
        clickWaveDisplay();
        EXPECT_EQ (plain (*processor, PluginParameters::saturatorType), static_cast<float> (to)) << "from " << from;
    }

    setPlain (*processor, PluginParameters::saturatorType, 3.0f);

    // Six clicks from 3 must come back to 3, one full cycle through the six curves.
    for (int i = 0; i < 6; ++i)
        clickWaveDisplay();

    EXPECT_EQ (plain (*processor, PluginParameters::saturatorType), 3.0f);
}

TEST_F (EditorWindow, TakesTheDisplayValuesOnlyWhileItIsOpen)
{
    // The buffer's 256 samples match the block size given to prepareToPlay.
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    setPlain (*processor, PluginParameters::saturatorType, 4.0f);

    EXPECT_FALSE (processor->getDisplayPublisher().hasReceiver());

    auto& window = open();
    EXPECT_TRUE (processor->getDisplayPublisher().hasReceiver());

    // The curve type reaches the wave animation through the publisher while a receiver exists.
    processor->processBlock (buffer, midi);
    EXPECT_EQ (window.getGraphContainer().waveAnimation.curveType.load(), 4);

    // Closing the editor must drop the receiver; the following processBlock runs with none
    // attached.
    editor.reset();
    EXPECT_FALSE (processor->getDisplayPublisher().hasReceiver());
    processor->processBlock (buffer, midi);
}
