/*
 * Shows the saturator type's text between two image buttons that step that parameter by one
 * interval, wrapping from either end to the other. The label is refreshed through a parameter
 * attachment callback, so it follows changes from any source. The arrow buttons call step, which
 * writes the new value through the processor. The arrow images are chosen from the tree's skin
 * when the selector is built and again whenever the skin follower fires.
 */
#include "StepSlider.h"

#include "BrazzleLookAndFeel.h"
#include "EmbeddedDrawable.h"
#include "PluginParameters.h"
#include "presets/PluginState.h"

#include <BinaryData.h>

StepSlider::StepSlider (juce::AudioProcessorValueTreeState& tree)
    : valueTreeState (tree),
      nextButton (std::make_unique<juce::DrawableButton> ("Next Curve Shape", juce::DrawableButton::ImageFitted)),
      previousButton (std::make_unique<juce::DrawableButton> ("Prev Curve Shape", juce::DrawableButton::ImageFitted))
{
    typeLabel.setJustificationType (juce::Justification::centred);

    // The upper button steps up and the lower one steps down.
    nextButton->onClick = [this] { step (true); };
    previousButton->onClick = [this] { step (false); };

    // The name follows the parameter, not the tree: a restored state sets the
    // parameters from a new tree that already holds their values, so no property of
    // the tree changes.
    auto* type = valueTreeState.getParameter (PluginParameters::saturatorType);
    jassert (type != nullptr);

    if (type != nullptr)
    {
        // The callback ignores the float it receives and asks the parameter for its text, so the
        // label shows the parameter's own wording for the current value.
        typeAttachment = std::make_unique<juce::ParameterAttachment> (*type, [this, type] (float)
        {
            typeLabel.setText (type->getCurrentValueAsText(), juce::dontSendNotification);
        });
        // Fills the label at once instead of waiting for the first change.
        typeAttachment->sendInitialUpdate();
    }

    setButtonImages();

    addAndMakeVisible (typeLabel);
    addAndMakeVisible (*nextButton);
    addAndMakeVisible (*previousButton);
}

void StepSlider::paint (juce::Graphics&)
{
}

void StepSlider::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    // Each arrow is at most 24 px tall, and the label takes what is left. For example, a height of
    // 86 gives 24, 24 and a 38 px label starting at y = 24. A height of 30 gives 24, 6 and an
    // empty label.
    const int nextHeight = juce::jmin (height, 24);
    const int previousHeight = juce::jmin (height - nextHeight, 24);

    nextButton->setBounds (0, 0, width, nextHeight);
    previousButton->setBounds (0, height - previousHeight, width, previousHeight);
    typeLabel.setBounds (0, nextHeight, width, height - nextHeight - previousHeight);
}

void StepSlider::setButtonImages()
{
    const bool dark = PluginState::isDarkSkin (valueTreeState.state);

    const auto upNormal = dark ? drawableFrom (BinaryData::chevron_up_dark_png, BinaryData::chevron_up_dark_pngSize)
                               : drawableFrom (BinaryData::chevron_up_light_png, BinaryData::chevron_up_light_pngSize);
    const auto upDown = dark ? drawableFrom (BinaryData::chevron_up_pressed_dark_png, BinaryData::chevron_up_pressed_dark_pngSize)
                             : drawableFrom (BinaryData::chevron_up_pressed_light_png, BinaryData::chevron_up_pressed_light_pngSize);
    const auto downNormal = dark ? drawableFrom (BinaryData::chevron_down_dark_png, BinaryData::chevron_down_dark_pngSize)
                                 : drawableFrom (BinaryData::chevron_down_light_png, BinaryData::chevron_down_light_pngSize);
    const auto downDown = dark ? drawableFrom (BinaryData::chevron_down_pressed_dark_png, BinaryData::chevron_down_pressed_dark_pngSize)
                               : drawableFrom (BinaryData::chevron_down_pressed_light_png, BinaryData::chevron_down_pressed_light_pngSize);

    // The third image is the one shown while the button is held down.
    nextButton->setImages (upNormal.get(), nullptr, upDown.get());
    previousButton->setImages (downNormal.get(), nullptr, downDown.get());
}

void StepSlider::step (bool up)
{
    auto* type = valueTreeState.getParameter (PluginParameters::saturatorType);
    jassert (type != nullptr);

    if (type == nullptr)
        return;

    const auto range = type->getNormalisableRange();
    // The raw value is in the parameter's own units, so it steps by the range's interval directly.
    const float value = valueTreeState.getRawParameterValue (PluginParameters::saturatorType)->load();
    float next = up ? value + range.interval : value - range.interval;

    // Adding or subtracting end + 1 jumps to the opposite end when the range starts at 0. With a
    // range of 0 to 5 and an interval of 1, stepping up from 5 gives 6 − 6 = 0, and stepping down
    // from 0 gives −1 + 6 = 5.
    if (up && next > range.end)
        next -= range.end + 1.0f;
    else if (! up && next < range.start)
        next += range.end + 1.0f;

    // The host learns of the step through the processor, by the parameter's index,
    // exactly as for its own automation; the framework marks that call deprecated.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    valueTreeState.processor.setParameterNotifyingHost (type->getParameterIndex(), range.convertTo0to1 (next));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
