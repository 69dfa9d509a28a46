/*
 * Draws the editor's buttons, popup menus, labels and rotary knobs in one of two colour skins, and
 * lays out its sliders. applySkin copies one SkinColours set into the public colour members and
 * into the framework colour ids that slider text boxes and text editors look up. The drawing
 * methods read those members on every paint, so a skin change shows only once components repaint.
 * Button and menu fonts come from getBaseFont, which uses the light typeface; labels use the
 * semibold one, and both typefaces are decoded once in the constructor. Knob tracks and value arcs
 * are dashed outlines built by dashedArc and filled.
 */
#include "BrazzleLookAndFeel.h"

#include "ChevronButton.h"

#include <BinaryData.h>

namespace
{
// ARGB values, taken by applySkin into the colour member of the same name.
struct SkinColours
{
    juce::uint32 foreground, background, pad, accent, muted, track, arcOrigin, arcEnd;
};

constexpr SkinColours darkColours { 0xffefefef, 0xff3f4243, 0xff151617, 0xffae2e2e,
                                    0xff4c5057, 0xff404344, 0xfff1f1f1, 0xfff1f1f1 };

// Has the same foreground, pad, accent and muted values as the dark set; the background, track and
// arc colours differ.
constexpr SkinColours lightColours { 0xffefefef, 0xff151617, 0xff151617, 0xffae2e2e,
                                     0xff4c5057, 0xffc6c6c6, 0xffddc5c5, 0xffae2e2e };

// Returns the outline of a 5-pixel stroke along the arc, cut into dashes 2 long with gaps of 1, so
// callers fill the result rather than stroke it. Angles follow the framework's convention, in
// radians clockwise from twelve o'clock.
juce::Path dashedArc (float centreX, float centreY, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (centreX, centreY, radius, radius, 0.0f, fromAngle, toAngle, true);

    static constexpr float dashLengths[] = { 2.0f, 1.0f };
    juce::Path dashed;
    juce::PathStrokeType (5.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, arc, dashLengths, juce::numElementsInArray (dashLengths), {}, 1.0f);
    return dashed;
}
} // namespace

BrazzleLookAndFeel::BrazzleLookAndFeel()
    : lightTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::montserrat_light_otf,
                                                              BinaryData::montserrat_light_otfSize)),
      semiBoldTypeface (juce::Typeface::createSystemTypefaceFor (BinaryData::montserrat_semibold_otf,
                                                                 BinaryData::montserrat_semibold_otfSize))
{
    // Only debug builds stop here if either embedded font fails to decode.
    jassert (lightTypeface != nullptr && semiBoldTypeface != nullptr);
    applySkin (false);
}

BrazzleLookAndFeel::~BrazzleLookAndFeel() = default;

void BrazzleLookAndFeel::applySkin (bool dark)
{
    const auto& skin = dark ? darkColours : lightColours;

    foregroundColour = juce::Colour (skin.foreground);
    backgroundColour = juce::Colour (skin.background);
    padColour = juce::Colour (skin.pad);
    accentColour = juce::Colour (skin.accent);
    mutedColour = juce::Colour (skin.muted);
    trackColour = juce::Colour (skin.track);
    arcOriginColour = juce::Colour (skin.arcOrigin);
    arcEndColour = juce::Colour (skin.arcEnd);
    // darkSkin picks which knob dot image drawRotarySlider loads.
    darkSkin = dark;

    // A knob's value editor is the framework's text editor, shown like the preset bar
    // and the menu. A slider copies its text box colours into the text box when it makes
    // one, which it does again at every look-and-feel change; the rest the editor finds
    // here. The label's colour while editing, when the look and feel has one, replaces
    // the slider's text colour.
    const auto setColours = [this] (juce::Colour colour, std::initializer_list<int> colourIds)
    {
        for (const auto colourId : colourIds)
            setColour (colourId, colour);
    };

    setColours (foregroundColour, { juce::Slider::textBoxTextColourId, juce::Label::textWhenEditingColourId,
                                    juce::TextEditor::textColourId, juce::TextEditor::highlightedTextColourId,
                                    juce::CaretComponent::caretColourId });
    setColours (backgroundColour, { juce::Slider::textBoxBackgroundColourId, juce::TextEditor::backgroundColourId });
    setColours (mutedColour, { juce::Slider::textBoxOutlineColourId, juce::TextEditor::outlineColourId });
    setColours (accentColour, { juce::Slider::textBoxHighlightColourId, juce::TextEditor::focusedOutlineColourId,
                                juce::TextEditor::highlightColourId });
}

juce::Font BrazzleLookAndFeel::getBaseFont() const
{
    return juce::Font (lightTypeface).withExtraKerningFactor (0.15f);
}

//==============================================================================
void BrazzleLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour& fill, bool, bool)
{
    // Fills the whole bounds with the given colour, with no rounded corners and no change for
    // hover or press.
    g.fillAll (fill);
}

juce::Font BrazzleLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return getBaseFont().withPointHeight (10.0f);
}

void BrazzleLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    // A pressed button dims its text to 60% alpha instead of changing its background.
    g.setColour (shouldDrawButtonAsDown ? foregroundColour.withMultipliedAlpha (0.6f) : foregroundColour);

    const int width = button.getWidth();
    const int height = button.getHeight();
    // Example for a 100×24 button whose font is 13 pixels high: yIndent = min(4, 7) = 4,
    // cornerSize = 12, fontHeight = 8, so each unconnected side gets min(8, 2 + 12/4) = 5 pixels.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (width, height) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 8 : 4));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 8 : 4));
    const int textWidth = width - leftIndent - rightIndent;

    // When the indents use up the whole width, no text is drawn; otherwise the text may wrap onto
    // 2 lines.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(),
                          leftIndent, yIndent, textWidth, height - 2 * yIndent,
                          juce::Justification::centredLeft, 2, 0.0f);
}

// Left empty, so drawable buttons get no background; their images are child components and still
// draw themselves.
void BrazzleLookAndFeel::drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool, bool)
{
}

//==============================================================================
void BrazzleLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (backgroundColour);
}

void BrazzleLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool, bool,
                                            const juce::String& text, const juce::String&,
                                            const juce::Drawable*, const juce::Colour*)
{
    // Separators and disabled items use the menu's text colour at an alpha of 0x4c out of 0xff,
    // about 30%.
    const auto faintText = findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4c));

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Puts the 1-pixel line at the vertical middle: in a 9-pixel area, round(4.5 − 0.5) = 4
        // rows are skipped.
        r.removeFromTop (juce::roundToInt (static_cast<float> (r.getHeight()) * 0.5f - 0.5f));

        g.setColour (faintText);
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);

    // Only enabled items show the accent highlight.
    if (isActive && isHighlighted)
    {
        g.setColour (accentColour);
        g.fillRect (r);
    }

    g.setColour (isActive ? foregroundColour : faintText);
    g.setFont (getPopupMenuFont());

    // The text starts 28 pixels in; tick marks, submenu arrows, icons and shortcut text are not
    // drawn.
    r.removeFromLeft (28);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);
}

juce::Font BrazzleLookAndFeel::getPopupMenuFont()
{
    return getBaseFont().withPointHeight (10.0f);
}

//==============================================================================
void BrazzleLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto font = getLabelFont (label);
    // Every label's text is drawn in the accent colour, whatever colour the label itself sets.
    g.setColour (accentColour);
    g.setFont (font);

    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // As many lines as whole font heights fit, and at least one: a 30-pixel area with a 13-pixel
    // font allows 2.
    const int maximumLines = juce::jmax (1, static_cast<int> (static_cast<float> (textArea.getHeight()) / font.getHeight()));

    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      maximumLines, label.getMinimumHorizontalScale());
}

juce::Font BrazzleLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font (semiBoldTypeface).withExtraKerningFactor (0.08f).withPointHeight (10.0f);
}

//==============================================================================
void BrazzleLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                           juce::Slider& slider)
{
    // Keeps the dashed stroke 2 pixels inside half the smaller side.
    const auto radius = static_cast<float> (juce::jmin (width / 2, height / 2) - 2);
    const auto centreX = static_cast<float> (x) + 0.5f * static_cast<float> (width);
    const auto centreY = static_cast<float> (y) + 0.5f * static_cast<float> (height);
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto dot = darkSkin ? juce::ImageCache::getFromMemory (BinaryData::knob_dot_dark_png, BinaryData::knob_dot_dark_pngSize)
                              : juce::ImageCache::getFromMemory (BinaryData::knob_dot_light_png, BinaryData::knob_dot_light_pngSize);
    // The 6×6 dot sits 20 pixels inside the arc, centred on the angle; at angle 0 it lands
    // directly above the centre, at (centreX, centreY − dotDistance).
    const auto dotDistance = radius - 20.0f;
    g.drawImage (dot,
                 { centreX + std::sin (angle) * dotDistance - 3.0f, centreY - std::cos (angle) * dotDistance - 3.0f, 6.0f, 6.0f },
                 juce::RectanglePlacement::stretchToFit);

    g.setColour (trackColour);
    // The full sweep is drawn as the track first, so the value arc then covers part of it.
    g.fillPath (dashedArc (centreX, centreY, radius, rotaryStartAngle, rotaryEndAngle));

    const auto left = static_cast<float> (x);
    const auto right = static_cast<float> (width);

    // With a negative minimum the value arc starts at the middle of the sweep and runs towards the
    // value in either direction; the gradient sets the origin colour in the middle and the end
    // colour at both sides.
    if (slider.getMinimum() < 0.0)
    {
        juce::ColourGradient gradient (arcEndColour, left, 0.0f, arcEndColour, right, 0.0f, false);
        gradient.addColour (0.5, arcOriginColour);
        g.setGradientFill (gradient);
        g.fillPath (dashedArc (centreX, centreY, radius, 0.5f * (rotaryStartAngle + rotaryEndAngle), angle));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (arcOriginColour, left, 0.0f, arcEndColour, right, 0.0f, false));
        // Otherwise the value arc grows from the start angle, shaded from the origin colour on the
        // left to the end colour on the right.
        g.fillPath (dashedArc (centreX, centreY, radius, rotaryStartAngle, angle));
    }
}

juce::Button* BrazzleLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    // Both buttons are ChevronButtons that differ only in name and in their second constructor
    // argument; the slider takes ownership of the returned pointer.
    auto* button = isIncrement ? new ChevronButton ("Next", 0.5f)
                               : new ChevronButton ("Prev", 0.0f);
    // The colour is read once, when the button is made, so it follows a skin change only if the
    // slider makes its buttons again.
    button->chevronColour = accentColour;
    return button;
}

juce::Slider::SliderLayout BrazzleLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const int width = slider.getWidth();
    const int height = slider.getHeight();
    juce::Slider::SliderLayout layout;

    // Increment and decrement sliders always put a text box of up to 26 pixels along the bottom,
    // whatever text box position is set. The buttons' area is inset 12 pixels at the sides and 6
    // at the top, and it ends 10 pixels above the text box. For an 80×60 slider: text box {0, 34,
    // 80, 26}, slider {12, 6, 56, 18}.
    if (slider.getSliderStyle() == juce::Slider::IncDecButtons)
    {
        const int textBoxHeight = juce::jmin (height, 26);
        layout.sliderBounds = { 12, 6, juce::jmax (width - 24, 0), juce::jmax (height - textBoxHeight - 16, 0) };
        layout.textBoxBounds = { 0, height - textBoxHeight, width, textBoxHeight };
        return layout;
    }

    // The bottom strip of up to 20 pixels is taken out of the knob's area even when there is no
    // text box, so the knob keeps the same size either way.
    const int textBoxHeight = juce::jmin (height, 20);
    layout.sliderBounds = { 0, 0, width, height - textBoxHeight };

    if (slider.getTextBoxPosition() != juce::Slider::NoTextBox)
        layout.textBoxBounds = { 0, height - textBoxHeight, width, textBoxHeight };

    return layout;
}
