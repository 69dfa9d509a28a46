/*
 * Renders the plug-in's slider panel and its full editor into images and writes them out as PNG
 * files. getScenes names each scene and gives it a renderer. The slider-panel and editor scenes
 * set the skin in the parameter tree's state before rendering, while the help-page scene leaves
 * the skin as it is. The panel is shown in a PanelWindow, which has the editor's background and
 * look and feel, and its two amount labels are filled in from parameter values. The editor first
 * processes a short sine so its displays show signal, and it is drawn several times before the
 * returned frame. applyShowcaseSettings sets the parameters and copies the tree state so the new
 * values apply at once.
 */
#include "Snapshot.h"

#include "BrazzleAudioProcessor.h"
#include "BrazzleAudioProcessorEditor.h"
#include "BrazzleLookAndFeel.h"
#include "PluginParameters.h"
#include "SliderPanelComponent.h"
#include "presets/PluginState.h"

#include <BinaryData.h>

namespace snapshot
{
namespace
{
// Stands in for the editor until there is one: its background, its look and feel and
// the slider panel at the panel's place in the window.
class PanelWindow : public juce::Component
{
public:
    explicit PanelWindow (BrazzleAudioProcessor& processor)
        : panel (processor.getParameterTree())
    {
        // The skin is read from the tree state only here, so setSkin has to run before a
        // PanelWindow is built.
        lookAndFeel.applySkin (PluginState::isDarkSkin (processor.getParameterTree().state));
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (panel);
        setSize (windowWidth, windowHeight);
    }

    ~PanelWindow() override
    {
        // Clears the pointer before the lookAndFeel member is destroyed, so the component never
        // refers to a deleted look and feel.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        paintWindowBackground (g, lookAndFeel, getLocalBounds());
    }

    void resized() override
    {
        // The panel is a full-width strip 162 pixels high, 283 pixels down the window.
        panel.setBounds (0, 283, getWidth(), 162);
    }

    SliderPanelComponent& getPanel() noexcept { return panel; }

private:
    BrazzleLookAndFeel lookAndFeel;
    SliderPanelComponent panel;
};

// Works from the parameter's normalised 0 to 1 value, so the result is a share of its range, not
// its plain value. The cast truncates, so 0.629 gives "62%".
juce::String wholePercentage (BrazzleAudioProcessor& processor, const char* parameterId)
{
    auto* parameter = processor.getParameterTree().getParameter (parameterId);
    jassert (parameter != nullptr);
    return juce::String (static_cast<int> (parameter->getValue() * 100.0f)) + "%";
}

// Enough for the display gain to settle and for the particles to ripple round the puck.
constexpr int framesBeforeSnapshot = 12;

// Feeds ten 480-sample blocks, which is 0.1 s at 48 kHz, of a 220 Hz sine at amplitude 0.4 into
// both channels.
void processSine (BrazzleAudioProcessor& processor)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 10; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // The phase comes from the absolute sample index, block * 480 + i, so the tone runs on
            // without a jump from one block to the next.
            const auto phase = juce::MathConstants<double>::twoPi * 220.0 * (block * blockSize + i) / sampleRate;
            const auto sample = static_cast<float> (0.4 * std::sin (phase));
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        processor.processBlock (buffer, midi);
    }

    processor.releaseResources();
}

void setPlainValue (BrazzleAudioProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (parameterId);
    jassert (parameter != nullptr);
    // Maps the plain value into the parameter's 0 to 1 range before the host is notified.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

std::vector<Scene> getScenes()
{
    return {
        { "slider-panel", [] (BrazzleAudioProcessor& processor, bool dark, float scale)
          {
              setSkin (processor, dark);
              return renderSliderPanel (processor, scale);
          } },
        { "editor", [] (BrazzleAudioProcessor& processor, bool dark, float scale)
          {
              setSkin (processor, dark);
              return renderEditor (processor, scale, false);
          } },
        { "help-page", [] (BrazzleAudioProcessor& processor, bool, float scale)
          {
              // Ignores the dark flag and renders in whatever skin the state already holds.
              return renderEditor (processor, scale, true);
          },
          false },
    };
}

void setSkin (BrazzleAudioProcessor& processor, bool dark)
{
    PluginState::setDarkSkin (processor.getParameterTree().state, dark);
}

void applyShowcaseSettings (BrazzleAudioProcessor& processor)
{
    setPlainValue (processor, PluginParameters::crossoverCutoff, 1000.0f);
    setPlainValue (processor, PluginParameters::crossoverBand, 1.0f);
    setPlainValue (processor, PluginParameters::saturatorTone, 0.65f);
    setPlainValue (processor, PluginParameters::saturatorType, 2.0f);
    setPlainValue (processor, PluginParameters::saturatorDrive, 14.4f);
    setPlainValue (processor, PluginParameters::pmComposite, 0.62f);
    setPlainValue (processor, PluginParameters::pmSpread, 1.5f);
    setPlainValue (processor, PluginParameters::globalAgc, 1.0f);
    setPlainValue (processor, PluginParameters::globalOutputGain, -6.0f);
    setPlainValue (processor, PluginParameters::globalMix, 0.8f);

    // The tree takes parameter values over on a timer; copying the state takes them now.
    processor.getParameterTree().copyState();
}

void paintWindowBackground (juce::Graphics& g, const BrazzleLookAndFeel& lookAndFeel, juce::Rectangle<int> area)
{
    g.setColour (lookAndFeel.backgroundColour);
    g.fillRect (area);

    // The artwork matching the skin is stretched over the whole area on top of the flat background
    // colour.
    const auto artwork = lookAndFeel.darkSkin
                           ? juce::ImageCache::getFromMemory (BinaryData::background_dark_png, BinaryData::background_dark_pngSize)
                           : juce::ImageCache::getFromMemory (BinaryData::background_light_png, BinaryData::background_light_pngSize);
    g.drawImage (artwork, area.toFloat(), juce::RectanglePlacement::stretchToFit);
}

juce::Image renderSliderPanel (BrazzleAudioProcessor& processor, float scale)
{
    PanelWindow window (processor);
    window.getPanel().getAmountLabel (SliderPanelComponent::phaseAmount)
        .setText (wholePercentage (processor, PluginParameters::pmComposite), juce::dontSendNotification);
    window.getPanel().getAmountLabel (SliderPanelComponent::driveAmount)
        .setText (wholePercentage (processor, PluginParameters::saturatorDrive), juce::dontSendNotification);

    return renderComponent (window, scale);
}

juce::Image renderEditor (BrazzleAudioProcessor& processor, float scale, bool withHelpPage)
{
    BrazzleAudioProcessorEditor editor (processor, processor.getParameterTree());
    processSine (processor);

    if (withHelpPage)
    {
        // Presses Help by finding the child button with that name and calling its onClick
        // directly. If there is no such button, the jassert below reports it in debug builds.
        for (auto* child : editor.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "Help")
                button->onClick();

        jassert (editor.getHelpPage().isVisible());
    }

    // Draws framesBeforeSnapshot - 1 = 11 frames that are thrown away, so the returned image is
    // the 12th.
    for (int frame = 1; frame < framesBeforeSnapshot; ++frame)
        renderComponent (editor, scale);

    return renderComponent (editor, scale);
}

juce::Image renderComponent (juce::Component& component, float scale)
{
    jassert (scale > 0.0f && ! component.getLocalBounds().isEmpty());
    // The scale multiplies the pixel size, so 2.0 on a 400×300 component gives an 800×600 image.
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    jassert (image.isValid());

    // Gives up when the parent folder cannot be made; a folder that already exists counts as
    // success.
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::FileOutputStream stream (file);

    // Rewinding and truncating makes the new PNG replace an existing file rather than extend it,
    // since the stream otherwise writes after the file's old content.
    if (stream.failedToOpen() || ! stream.setPosition (0) || stream.truncate().failed())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}
} // namespace snapshot
