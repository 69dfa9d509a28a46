#pragma once

#include "SkinFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The curve selector: the current curve's name between an up and a down arrow,
    stepping "saturator:type" with wrap-around.

    It is not a framework slider. The name follows the parameter and the arrow images
    follow the skin in the parameter tree's state.
*/
class StepSlider : public juce::Component
{
public:
    explicit StepSlider (juce::AudioProcessorValueTreeState&);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setButtonImages();
    void step (bool up);

    juce::AudioProcessorValueTreeState& valueTreeState;
    std::unique_ptr<juce::DrawableButton> nextButton, previousButton;
    juce::Label typeLabel;
    std::unique_ptr<juce::ParameterAttachment> typeAttachment;
    SkinFollower skinFollower { valueTreeState.state, [this] { setButtonImages(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSlider)
};
