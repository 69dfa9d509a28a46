/*
 * Builds the control panel from parameter-bound children: five rotary knobs, three image toggles,
 * the curve selector and two amount labels. The constructor creates each knob and its attachment
 * in the order of the knobs table, and resized relies on that same order when it pairs sliders[i]
 * with knobs[i]. The toggle images depend on the skin read from the tree's state; setButtonImages
 * runs once during construction and again through the skin follower whenever the skin may have
 * changed. Placement subtracts the panel's own position, so moved reruns resized.
 */
#include "SliderPanelComponent.h"

#include "BrazzleLookAndFeel.h"
#include "EmbeddedDrawable.h"
#include "PluginParameters.h"
#include "presets/PluginState.h"

#include <BinaryData.h>

namespace
{
// A knob's parameter and its area, given in window coordinates rather than panel coordinates.
struct Knob
{
    const char* parameterId;
    int x, y, width, height;
};

// Window positions: the knob areas are centred on the knob bodies of the background.
constexpr Knob knobs[] = {
    { PluginParameters::crossoverCutoff, 35, 340, 83, 103 },
    { PluginParameters::saturatorTone, 191, 340, 83, 103 },
    { PluginParameters::pmSpread, 482, 340, 83, 103 },
    { PluginParameters::globalOutputGain, 641, 340, 83, 103 },
    { PluginParameters::globalMix, 800, 340, 83, 103 },
};

// Crossover cutoff value that lands halfway along the crossover knob's travel once the skew is
// applied.
constexpr double cutoffAtMidTravel = 1000.0;

std::unique_ptr<juce::DrawableButton> createToggle (const juce::String& name, float parameterValue)
{
    auto button = std::make_unique<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted);
    // A value above 0.5 counts as on, so 1.0 starts lit and 0.0 unlit; no notification is sent
    // because the attachment made afterwards takes over keeping the two in step.
    button->setToggleState (parameterValue > 0.5f, juce::dontSendNotification);
    button->setClickingTogglesState (true);
    return button;
}

void skewFromMidPoint (juce::Slider& slider, double valueAtMidPoint)
{
    // An attached slider converts through the parameter's own functions, which take
    // precedence over any skew; over a plain range of the same span and step the skew
    // decides where the values fall along the travel.
    slider.setNormalisableRange ({ slider.getMinimum(), slider.getMaximum(), slider.getInterval() });
    // Picks the skew so that valueAtMidPoint sits at proportion 0.5 of the travel, with the ends
    // of the range unchanged.
    slider.setSkewFactorFromMidPoint (valueAtMidPoint);
}
} // namespace

SliderPanelComponent::SliderPanelComponent (juce::AudioProcessorValueTreeState& tree)
    : valueTreeState (tree),
      stepSlider (tree)
{
    // Sliders and attachments are appended in table order, one per entry, so sliders[i] always
    // belongs to knobs[i].
    for (const auto& knob : knobs)
    {
        // The check exists only in debug builds.
        jassert (valueTreeState.getParameter (knob.parameterId) != nullptr);

        auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, knob.parameterId, *slider);

        // StringRef compares the characters, so the match holds even when the two IDs are
        // different pointers. The skew comes after the attachment because the attachment is what
        // gives the slider the minimum, maximum and interval that skewFromMidPoint copies.
        if (juce::StringRef (knob.parameterId) == juce::StringRef (PluginParameters::crossoverCutoff))
            skewFromMidPoint (*slider, cutoffAtMidTravel);

        // Redraws the text box from the current value now that the range has been replaced.
        slider->updateText();
        addAndMakeVisible (*slider);
        sliders.add (std::move (slider));
        sliderAttachments.add (std::move (attachment));
    }

    // These raw values give each toggle its starting state before its attachment exists.
    const auto band = valueTreeState.getRawParameterValue (PluginParameters::crossoverBand)->load();
    const auto bypass = valueTreeState.getRawParameterValue (PluginParameters::crossoverBypass)->load();
    const auto agc = valueTreeState.getRawParameterValue (PluginParameters::globalAgc)->load();

    bandButton = createToggle ("Crossover Toggle", band);
    bypassButton = createToggle ("Crossover Bypass", bypass);
    addAndMakeVisible (*bandButton);
    addAndMakeVisible (*bypassButton);
    buttonAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, PluginParameters::crossoverBand, *bandButton));
    buttonAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, PluginParameters::crossoverBypass, *bypassButton));

    agcButton = createToggle ("Auto Gain Compensation", agc);
    addAndMakeVisible (*agcButton);
    buttonAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, PluginParameters::globalAgc, *agcButton));

    // First set of images; the skin follower repeats this call later.
    setButtonImages();
    addAndMakeVisible (stepSlider);

    // One label for each index, phaseAmount (0) and driveAmount (1), in that order.
    for (int i = 0; i < 2; ++i)
    {
        auto* label = amountLabels.add (std::make_unique<juce::Label>());
        addAndMakeVisible (label);

        // The labels only mirror a value shown elsewhere: a click must reach nothing
        // and the keyboard must stay with the host.
        label->setEditable (false, false, false);
        label->setWantsKeyboardFocus (false);
        label->setMouseClickGrabsKeyboardFocus (false);
    }
}

void SliderPanelComponent::paint (juce::Graphics&)
{
}

void SliderPanelComponent::resized()
{
    // For example, with the panel at (10, 300), the bypass button's window area at (19, 334)
    // becomes (9, 34) in panel coordinates.
    const auto origin = getPosition();
    const auto place = [origin] (juce::Component& child, juce::Rectangle<int> windowBounds)
    {
        child.setBounds (windowBounds - origin);
    };

    for (int i = 0; i < sliders.size(); ++i)
        place (*sliders[i], { knobs[i].x, knobs[i].y, knobs[i].width, knobs[i].height });

    place (*bypassButton, { 19, 334, 24, 24 });
    place (*bandButton, { 144, 334, 24, 100 });
    place (*agcButton, { 628, 334, 22, 22 });
    place (stepSlider, { 338, 354, 80, 86 });
    place (*amountLabels[phaseAmount], { 462, 286, 38, 16 });
    place (*amountLabels[driveAmount], { 876, 286, 38, 16 });
}

void SliderPanelComponent::moved()
{
    // The children's places depend on the panel's own position, not only on its size.
    resized();
}

juce::Label& SliderPanelComponent::getAmountLabel (int index) noexcept
{
    jassert (juce::isPositiveAndBelow (index, amountLabels.size()));
    return *amountLabels[index];
}

void SliderPanelComponent::setButtonImages()
{
    const auto bandLow = drawableFrom (BinaryData::band_low_png, BinaryData::band_low_pngSize);
    const auto bandHigh = drawableFrom (BinaryData::band_high_png, BinaryData::band_high_pngSize);
    // The fifth image is the one shown while toggled on, so the band button shows bandHigh when on
    // and bandLow when off.
    bandButton->setImages (bandLow.get(), nullptr, nullptr, nullptr, bandHigh.get());

    // The skin is read again on every call, which is what lets reruns from the skin follower
    // switch the images.
    const bool dark = PluginState::isDarkSkin (valueTreeState.state);

    const auto bypassOff = dark ? drawableFrom (BinaryData::bypass_off_dark_png, BinaryData::bypass_off_dark_pngSize)
                                : drawableFrom (BinaryData::bypass_off_light_png, BinaryData::bypass_off_light_pngSize);
    const auto bypassOn = dark ? drawableFrom (BinaryData::bypass_on_dark_png, BinaryData::bypass_on_dark_pngSize)
                               : drawableFrom (BinaryData::bypass_on_light_png, BinaryData::bypass_on_light_pngSize);
    bypassButton->setImages (bypassOff.get(), nullptr, nullptr, nullptr, bypassOn.get());

    const auto agcOff = dark ? drawableFrom (BinaryData::agc_off_dark_png, BinaryData::agc_off_dark_pngSize)
                             : drawableFrom (BinaryData::agc_off_light_png, BinaryData::agc_off_light_pngSize);
    const auto agcOn = dark ? drawableFrom (BinaryData::agc_on_dark_png, BinaryData::agc_on_dark_pngSize)
                            : drawableFrom (BinaryData::agc_on_light_png, BinaryData::agc_on_light_pngSize);
    agcButton->setImages (agcOff.get(), nullptr, nullptr, nullptr, agcOn.get());
}
