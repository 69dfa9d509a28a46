/*
 * Builds the fixed-size plug-in window and wires its parts together: the XY pad drives the drive
 * and composite parameters through two attachments, and the slider panel's amount labels show the
 * pad's values through value sources. The editor listens to the state tree, so any change of the
 * skin flag, whether from the Skin button or a restored state, goes through stateChanged to
 * recolour the look and feel, the button images and the cached background. The constructor
 * attaches the wave display to the processor's publisher as its last step, and the destructor
 * detaches it as its first.
 */
#include "BrazzleAudioProcessorEditor.h"

#include "BrazzleAudioProcessor.h"
#include "EmbeddedDrawable.h"
#include "ParticleXYValueSource.h"
#include "PluginParameters.h"
#include "presets/PluginState.h"

#include <BinaryData.h>

namespace
{
// Band heights are limits: resized clamps each one to the height still left, so a window that is
// too short never gets negative sizes.
constexpr int headerHeight = 42;
constexpr int graphHeight = 241;
constexpr int footerHeight = 14;
} // namespace

BrazzleAudioProcessorEditor::BrazzleAudioProcessorEditor (BrazzleAudioProcessor& owner,
                                                          juce::AudioProcessorValueTreeState& tree)
    : AudioProcessorEditor (owner),
      audioProcessor (owner),
      valueTreeState (tree),
      presetBrowser (owner),
      sliderPanel (tree)
{
    addAndMakeVisible (presetBrowser);
    addAndMakeVisible (graphContainer);
    addAndMakeVisible (sliderPanel);

    // Added hidden with addChildComponent and kept on top, so showHelp only has to make it
    // visible.
    helpImage = std::make_unique<juce::DrawableImage> (
        juce::ImageCache::getFromMemory (BinaryData::help_overlay_png, BinaryData::help_overlay_pngSize));
    helpImage->setAlwaysOnTop (true);
    helpImage->toFront (false);
    addChildComponent (*helpImage);

    helpButton = std::make_unique<juce::DrawableButton> ("Help", juce::DrawableButton::ImageFitted);
    helpButton->onClick = [this] { showHelp(); };
    skinButton = std::make_unique<juce::DrawableButton> ("Skin", juce::DrawableButton::ImageFitted);
    skinButton->onClick = [this] { toggleSkin(); };

    // Both buttons must exist before this call, because it sets images on each of them.
    setButtonImages();
    addAndMakeVisible (*skinButton);
    addAndMakeVisible (*helpButton);

    using Axis = ParticleXYComponent::Listener::Axis;
    xAttachment = std::make_unique<ParticleXYAttachment> (valueTreeState, graphContainer.xyPad,
                                                          PluginParameters::saturatorDrive, Axis::X);
    yAttachment = std::make_unique<ParticleXYAttachment> (valueTreeState, graphContainer.xyPad,
                                                          PluginParameters::pmComposite, Axis::Y);

    // Each label's text refers to a pad axis through its own value source, so the label follows
    // the pad without a parameter listener of its own.
    xValue = std::make_unique<juce::Value> (new ParticleXYValueSource (graphContainer.xyPad, Axis::X));
    yValue = std::make_unique<juce::Value> (new ParticleXYValueSource (graphContainer.xyPad, Axis::Y));
    sliderPanel.getAmountLabel (SliderPanelComponent::driveAmount).getTextValue().referTo (*xValue);
    sliderPanel.getAmountLabel (SliderPanelComponent::phaseAmount).getTextValue().referTo (*yValue);

    graphContainer.waveAnimation.onClick = [this] { stepCurve(); };

    setLookAndFeel (&lookAndFeel);
    // The current skin is applied before listening starts; later changes then arrive through the
    // listener.
    stateChanged();
    valueTreeState.state.addListener (this);

    setResizable (false, false);
    setSize (windowWidth, windowHeight);

    // Attached last, so the audio thread only writes into a wave display whose editor is fully
    // built.
    audioProcessor.getDisplayPublisher().attach (&graphContainer.waveAnimation);
}

BrazzleAudioProcessorEditor::~BrazzleAudioProcessorEditor()
{
    // Once this returns the audio thread no longer writes into the wave display.
    audioProcessor.getDisplayPublisher().detach (&graphContainer.waveAnimation);

    // The look and feel is a member that is destroyed after this body, so components must stop
    // using it first.
    setLookAndFeel (nullptr);
    valueTreeState.state.removeListener (this);
}

// A click that reaches the editor itself dismisses the help page; while help shows, the graph area
// and preset bar are hidden.
void BrazzleAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (helpImage->isVisible())
        hideHelp();
}

void BrazzleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    if (bounds.isEmpty())
        return;

    // The background is built at physical pixel size and drawn scaled back down, so it stays
    // sharp. At scale 2, for example, the 911 × 459 window uses an 1822 × 918 image drawn at half
    // size.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    g.drawImageTransformed (getScaledBackground (scale), juce::AffineTransform::scale (1.0f / scale));

    g.setColour (lookAndFeel.mutedColour);
    g.setFont (juce::Font (10.0f));
    g.drawFittedText (juce::String ("v") + BrazzleAudioProcessor::versionString,
                      bounds.withTop (bounds.getBottom() - footerHeight).withTrimmedTop (2).reduced (4),
                      juce::Justification::centredLeft, 1, 0.0f);
}

bool BrazzleAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && helpImage->isVisible())
        hideHelp();

    // The keyboard belongs to the host: even Escape passes on.
    return false;
}

void BrazzleAudioProcessorEditor::resized()
{
    // At 459 high: header 42, graph 241, rest 176, footer 14, so the slider panel gets 162. At 30
    // high: header 30, and graph, rest and footer are all 0.
    const int width = getWidth();
    const int height = getHeight();
    const int header = juce::jmin (height, headerHeight);
    const int graph = juce::jmin (height - header, graphHeight);
    const int rest = height - header - graph;
    const int footer = juce::jmin (rest, footerHeight);

    graphContainer.setBounds (0, header, width, graph);
    sliderPanel.setBounds (0, header + graph, width, rest - footer);
    // These fixed positions assume the window's fixed width of 911.
    presetBrowser.setBounds (480, 10, 340, 24);

    if (width > 0 && height > 0)
    {
        helpImage->setTransformToFit ({ 0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height) },
                                      juce::RectanglePlacement::stretchToFit);

        // Bounds are given before the transform, in the picture's own pixels: the whole
        // picture must be the component, or showing and hiding the page repaints only
        // the part of the window that a window-sized box shrinks to.
        helpImage->setBounds (helpImage->getDrawableBounds().getSmallestIntegerContainer());
    }
    else
    {
        helpImage->setBounds (0, 0, width, height);
    }

    helpButton->setBounds (880, 9, 24, 26);
    skinButton->setBounds (854, 9, 24, 26);
}

const juce::Image& BrazzleAudioProcessorEditor::getScaledBackground (float scale)
{
    // Kept at least 1 × 1, so an empty component never asks for an image of size zero.
    const int width = juce::jmax (1, juce::roundToInt (static_cast<float> (getWidth()) * scale));
    const int height = juce::jmax (1, juce::roundToInt (static_cast<float> (getHeight()) * scale));

    // The image is rebuilt only when the skin or the pixel size has changed since the last build.
    // A skin change therefore invalidates it through scaledBackgroundIsDark.
    if (scaledBackground.isNull() || scaledBackgroundIsDark != lookAndFeel.darkSkin
        || scaledBackground.getWidth() != width || scaledBackground.getHeight() != height)
    {
        const auto artwork = lookAndFeel.darkSkin
                               ? juce::ImageCache::getFromMemory (BinaryData::background_dark_png, BinaryData::background_dark_pngSize)
                               : juce::ImageCache::getFromMemory (BinaryData::background_light_png, BinaryData::background_light_pngSize);

        // The fill colour goes in too: an opaque picture is copied, not blended.
        scaledBackground = juce::Image (juce::Image::RGB, width, height, false);
        juce::Graphics g (scaledBackground);
        g.fillAll (lookAndFeel.backgroundColour);
        g.drawImage (artwork, scaledBackground.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        scaledBackgroundIsDark = lookAndFeel.darkSkin;
    }

    return scaledBackground;
}

void BrazzleAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    stateChanged();
}

void BrazzleAudioProcessorEditor::valueTreeRedirected (juce::ValueTree&)
{
    // A restored state replaces the whole tree without reporting its properties one by
    // one, and it may carry the other skin.
    stateChanged();
}

bool BrazzleAudioProcessorEditor::shouldDrawDarkSkin() const
{
    return PluginState::isDarkSkin (valueTreeState.state);
}

void BrazzleAudioProcessorEditor::stateChanged()
{
    // sendLookAndFeelChange makes every child redraw with the new colours. The background follows
    // on the repaint, because its cached skin no longer matches.
    lookAndFeel.applySkin (shouldDrawDarkSkin());
    setButtonImages();
    sendLookAndFeelChange();
    repaint();
}

void BrazzleAudioProcessorEditor::setButtonImages()
{
    const bool dark = shouldDrawDarkSkin();

    const auto help = dark ? drawableFrom (BinaryData::help_dark_png, BinaryData::help_dark_pngSize)
                           : drawableFrom (BinaryData::help_light_png, BinaryData::help_light_pngSize);
    const auto skin = dark ? drawableFrom (BinaryData::skin_dark_png, BinaryData::skin_dark_pngSize)
                           : drawableFrom (BinaryData::skin_light_png, BinaryData::skin_light_pngSize);

    helpButton->setImages (help.get());
    skinButton->setImages (skin.get());
}

// The slider panel and the Skin button stay visible under the help page. Only the help button
// hides, so Escape or a click brings the page back down.
void BrazzleAudioProcessorEditor::showHelp()
{
    helpImage->setVisible (true);
    graphContainer.setVisible (false);
    presetBrowser.setVisible (false);
    helpButton->setVisible (false);
}

void BrazzleAudioProcessorEditor::hideHelp()
{
    helpImage->setVisible (false);
    graphContainer.setVisible (true);
    presetBrowser.setVisible (true);
    helpButton->setVisible (true);
}

void BrazzleAudioProcessorEditor::toggleSkin()
{
    // This only writes the flag into the state tree. The tree's listener then calls stateChanged,
    // so the new skin is also saved with the plug-in's state.
    PluginState::setDarkSkin (valueTreeState.state, ! shouldDrawDarkSkin());
}

void BrazzleAudioProcessorEditor::stepCurve()
{
    auto* parameter = valueTreeState.getParameter (PluginParameters::saturatorType);

    if (parameter == nullptr)
        return;

    const int steps = parameter->getNumSteps();

    if (steps < 2)
        return;

    // This cycles through the steps and wraps around to the first. With 4 steps: value 0 becomes
    // 1/3, 1/3 (1.33 → 1, plus 1) becomes 2/3, 2/3 becomes 1, and 1 (4 + 1 = 5, not below 4) goes
    // back to 0.
    const int following = static_cast<int> (parameter->getValue() * static_cast<float> (steps)) + 1;
    const int next = following < steps ? following : 0;
    parameter->setValueNotifyingHost (static_cast<float> (next) / static_cast<float> (steps - 1));
}
