/*
 * Animates three sine waves bent through the saturator's curve over a cached background grid, with
 * a timer repainting about every 33 ms. Callers hand in values through storeDisplayValues, which
 * writes them into separate atomics. Each paint reads those values, smooths the input level, sets
 * each wave's opacity and phase, draws the grid and strokes each wave with a gradient that is
 * transparent at both sides. The wave phases are state that every paint moves on, so the motion's
 * speed follows how often paint runs.
 */
#include "WaveAnimationComponent.h"

#include "BrazzleLookAndFeel.h"
#include "dsp/WaveShaperHelpers.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>

namespace
{
using Shaper = qv::WaveShaperHelpers::SingleChannelWaveShaper<float>;

// The shaper's own table, so that the display bends the waves through the curve the
// audio uses; a type outside it draws nothing.
Shaper::Curve curveFor (int type) noexcept
{
    // The table is built once at compile time. An index outside it gives nullptr, and paint then
    // returns before drawing anything, background included.
    static constexpr auto curves = Shaper::makeCurves();
    return juce::isPositiveAndBelow (type, Shaper::numCurves) ? curves[static_cast<size_t> (type)] : nullptr;
}

// A raised-cosine fade over the first and last quarter of the width.
float taper (float u) noexcept
{
    constexpr float fourPi = 4.0f * juce::MathConstants<float>::pi;

    // At u = 0.125 this gives (1 − cos(π/2))/2 = 0.5, and at u = 0.25 it reaches 1, meeting the
    // flat middle.
    if (u < 0.25f)
        return (1.0f - std::cos (fourPi * u)) / 2.0f;

    // This mirrors the rise: u = 0.875 gives 0.5 and u = 1 gives 0.
    if (u > 0.75f)
        return 1.0f - (1.0f - std::cos (fourPi * (u - 0.75f))) / 2.0f;

    return 1.0f;
}

juce::uint8 alphaByte (float alpha) noexcept
{
    if (alpha <= 0.0f)
        return 0;

    if (alpha >= 1.0f)
        return 255;

    // Multiplying by just under 256 lets values close to 1 reach 255. For example, 0.999 gives
    // 255, and 0.5 gives 127.998, which truncates to 127.
    return static_cast<juce::uint8> (alpha * 255.996f);
}
} // namespace

WaveAnimationComponent::WaveAnimationComponent()
    : waves ({ { 0.0f, 0.12537876f, 0.72f, 0.72f },
               { 0.0f, 0.06268938f, 0.72f, 0.72f },
               { 0.0f, 0.03134469f, 0.72f, 0.72f } })
{
    levelSmoother.reset (3);
    // A 33 ms period gives roughly 30 repaints a second.
    startTimer (33);
}

WaveAnimationComponent::~WaveAnimationComponent()
{
    stopTimer();
}

void WaveAnimationComponent::storeDisplayValues (const DisplayValues& values) noexcept
{
    // Each value is its own atomic, so a paint running at the same time may read some values from
    // this call and some from an earlier one.
    crossoverCutoff.store (values.crossoverCutoff);
    crossoverBand.store (values.crossoverBand);
    curveType.store (values.curveType);
    tone.store (values.tone);
    driveGain.store (values.driveGain);
    phaseAmount.store (values.phaseAmount);
    phaseDelay.store (values.phaseDelay);
    spread.store (values.spread);
    inputLevel.store (values.inputLevel);
    outputGain.store (values.outputGain);
    mix.store (values.mix);
}

void WaveAnimationComponent::paint (juce::Graphics& g)
{
    const int type = curveType.load();
    const auto curve = curveFor (type);

    if (curve == nullptr)
        return;

    // Curve type 0 ignores the drive and bends the waves with unit gain.
    const float drive = type == 0 ? 1.0f : driveGain.load();

    const float level = inputLevel.load();
    // A negative level gives a target of 0.25. Otherwise the target is 2·min(1, level) + 0.25, so
    // a level of 0.5 aims at 1.25 and a level of 3 is capped at 2.25.
    levelSmoother.setTargetValue (level < 0.0f ? 0.25f : 2.0f * std::min (1.0f, level) + 0.25f);
    const float displayGain = levelSmoother.getNextValue();

    const float linearOutputGain = outputGain.load();
    // Converts to decibels with a floor of −100: a gain of 1 gives 0 dB, and zero or a negative
    // gain gives −100.
    const float outputDecibels = linearOutputGain > 0.0f ? std::max (20.0f * std::log10 (linearOutputGain), -100.0f)
                                                         : -100.0f;

    // A tone of 0 to 1 maps to a tilt of −0.14 to +0.14. The crossover tilt takes its sign from
    // the band (0 → −1, 1 → +1). For example, tone 1 with a cutoff of 16000 and band 1 gives
    // opacities of 0.6, 0.6 and 0.32.
    const float toneTilt = (2.0f * tone.load() - 1.0f) * 0.14f;
    const float crossoverTilt = (2.0f * crossoverCutoff.load() / 16000.0f - 1.0f) * 0.14f
                              * static_cast<float> (2 * crossoverBand.load() - 1);
    waves[0].alpha = 0.6f + toneTilt - crossoverTilt;
    waves[1].alpha = 0.6f;
    waves[2].alpha = 0.6f - toneTilt - crossoverTilt;

    const double spreadMs = static_cast<double> (spread.load());

    // The spread pulls every wave's phase back by half its increment times the spread on each
    // paint, and this adds up from frame to frame.
    for (auto& wave : waves)
        wave.phase = static_cast<float> (static_cast<double> (wave.phase)
                                         - 0.5 * static_cast<double> (wave.phaseIncrement) * spreadMs);

    auto background = juce::Colours::black;
    auto foreground = juce::Colours::white;

    // The skin's colours are used when the look and feel is the plugin's own; otherwise the waves
    // are white on black.
    if (auto* skin = dynamic_cast<BrazzleLookAndFeel*> (&getLookAndFeel()))
    {
        background = skin->backgroundColour;
        foreground = skin->foregroundColour;
    }

    // An empty area skips the grid cache, which needs a nonzero size.
    if (getLocalBounds().isEmpty())
    {
        g.fillAll (background);
    }
    else
    {
        // The grid is built at the physical pixel scale and drawn at 1/scale. At scale 2, a 400 ×
        // 100 component uses an 800 × 200 image.
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        g.drawImageTransformed (getScaledGrid (background, scale), juce::AffineTransform::scale (1.0f / scale));
    }

    const int width = getWidth();
    const float halfHeight = static_cast<float> (getHeight()) / 2.0f;
    // At 0 dB with a display gain of 1 the wave fills 1.5 half-heights, and at −36 dB it flattens
    // to zero.
    const float amplitudeScale = (outputDecibels + 36.0f) / 24.0f * displayGain;
    const float modulationDepth = phaseAmount.load() * 0.12f;
    const float phaseOffset = phaseDelay.load() * 0.25f * 0.8f;
    const float wet = mix.load();
    const float dry = 1.0f - wet;

    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    for (auto& wave : waves)
    {
        juce::Path path;

        // One point per pixel column, with u running from 0 up to just below 1.
        for (int x = 0; x < width; ++x)
        {
            const float u = static_cast<float> (x) / static_cast<float> (width);
            const float theta = wave.phaseIncrement * static_cast<float> (x) + wave.phase;
            const float modulated = std::sin (theta + modulationDepth * std::sin (theta - 0.14f - phaseOffset));
            const float shaped = curve (modulated * drive * wave.amplitude);
            // The curve-shaped wet signal and the unshaped dry sine are mixed by the mix value,
            // and the taper pulls both sides onto the centre line.
            const float y = halfHeight + halfHeight * amplitudeScale * taper (u)
                                             * (wet * shaped + dry * wave.amplitude * std::sin (theta));

            if (x == 0)
                path.startNewSubPath (static_cast<float> (x), y);
            else
                path.lineTo (static_cast<float> (x), y);
        }

        // Each paint moves the phase forward by 0.0333, about one radian a second at 30 paints a
        // second.
        wave.phase = static_cast<float> (static_cast<double> (wave.phase) + 0.0333);

        juce::ColourGradient gradient (foreground.withAlpha (static_cast<juce::uint8> (0)), 0.0f, 0.0f,
                                       foreground.withAlpha (static_cast<juce::uint8> (0)), static_cast<float> (width), 0.0f,
                                       false);
        // Opacity peaks at the centre and falls to zero at both sides.
        gradient.addColour (0.5, foreground.withAlpha (alphaByte (wave.alpha)));

        g.setGradientFill (gradient);
        g.strokePath (path, stroke);
    }
}

void WaveAnimationComponent::resized()
{
}

const juce::Image& WaveAnimationComponent::getScaledGrid (juce::Colour background, float scale)
{
    // Drawing the copy replaces what lies beneath, as filling with the background does.
    jassert (background.isOpaque());
    jassert (scale > 0.0f && ! getLocalBounds().isEmpty());

    const int width = juce::roundToInt (static_cast<float> (getWidth()) * scale);
    const int height = juce::roundToInt (static_cast<float> (getHeight()) * scale);

    // The stretched grid is rebuilt only when the pixel size or the background colour changes;
    // otherwise the cached copy is returned.
    if (scaledGrid.getWidth() != width || scaledGrid.getHeight() != height || scaledGridBackground != background)
    {
        // The background goes in too, so that the stretched picture's edges blend with
        // it just as they do when it is stretched over the background on the spot.
        juce::Image stretched (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);

        {
            juce::Graphics g (stretched);
            g.fillAll (background);
            g.drawImage (juce::ImageCache::getFromMemory (BinaryData::wave_grid_png, BinaryData::wave_grid_pngSize),
                         stretched.getBounds().toFloat());
        }

        // Opaque, so nothing is lost without alpha, and the copy becomes a plain copy.
        scaledGrid = stretched.convertedToFormat (juce::Image::RGB);
        scaledGridBackground = background;
    }

    return scaledGrid;
}

void WaveAnimationComponent::mouseDown (const juce::MouseEvent& e)
{
    // onClick is optional, and nothing happens when it is unset.
    if (! e.mouseWasDraggedSinceMouseDown() && onClick != nullptr)
        onClick();
}

void WaveAnimationComponent::timerCallback()
{
    // Each tick's repaint is also what moves the waves forward.
    repaint();
}
