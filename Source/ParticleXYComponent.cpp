/*
 * Draws the pad and animates its particles. A timer repaints the component, and each paint both
 * draws every particle and steps it one frame against the puck, so drawing and simulation share
 * one pass and run at the repaint rate. resized rebuilds the particle grid, clamps the puck into
 * the new bounds and tells listeners. Left-button drags move the puck, with Alt holding x and
 * Shift holding y. Each axis that changed is reported through sendValueChanged, and mouseDown and
 * mouseUp bracket the gesture for listeners.
 */
#include "ParticleXYComponent.h"

#include "BrazzleLookAndFeel.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Half the side of the puck picture as drawn, in logical pixels: the picture is 44 pixels across
// and centred on the puck position.
constexpr int puckRadius = 22;
} // namespace

ParticleXYComponent::ParticleXYComponent()
{
    // Every frame covers the whole pad, so whatever lies beneath need not be painted.
    setOpaque (true);
    // A repaint every 33 ms, about 30 frames a second. Since paint also steps the particles, this
    // sets the animation speed as well.
    startTimer (33);
}

ParticleXYComponent::~ParticleXYComponent()
{
    stopTimer();
}

void ParticleXYComponent::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ParticleXYComponent::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

template <typename Callback>
void ParticleXYComponent::callListeners (Callback&& callback)
{
    // GCC 12 reports the iterator that ListenerList::call links into the list as a
    // dangling pointer; the iterator unlinks itself before the call returns.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call (std::forward<Callback> (callback));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void ParticleXYComponent::sendValueChanged (Listener::Axis axis)
{
    callListeners ([this, axis] (Listener& l) { l.sliderValueChanged (this, axis); });
}

void ParticleXYComponent::stepParticle (Particle& particle, juce::Point<float> puck) noexcept
{
    const float dx = puck.x - particle.position.x;
    const float dy = puck.y - particle.position.y;
    const float distanceSquared = dx * dx + dy * dy;

    // 1024 is 32 squared, so only particles within 32 pixels are pushed. At 16 pixels the push is
    // 1024 / 256 = 4 pixels per frame added to the velocity.
    if (distanceSquared < 1024.0f)
    {
        // At distance 0 the quotient is infinite and the cap takes over; atan2 (0, 0) is 0.
        const float force = std::min (1024.0f / distanceSquared, 1000000.0f);
        const float angle = std::atan2 (dy, dx);
        // Subtracting the direction towards the puck pushes the particle away from it.
        particle.velocity.x -= std::cos (angle) * force;
        particle.velocity.y -= std::sin (angle) * force;
    }

    // Velocity moves the particle, and the spring closes a quarter of the remaining distance home.
    // A particle at rest 8 pixels from home moves 2 pixels this frame.
    particle.position.x += particle.velocity.x + 0.25f * (particle.home.x - particle.position.x);
    particle.position.y += particle.velocity.y + 0.25f * (particle.home.y - particle.position.y);

    // Velocity loses 5 % per frame, so a push dies away instead of oscillating for ever.
    particle.velocity.x *= 0.95f;
    particle.velocity.y *= 0.95f;

    // The spring alone only approaches home; snapping lets a particle come to rest.
    if (std::round (particle.position.x) == particle.home.x)
        particle.position.x = particle.home.x;

    // Homes lie on whole multiples of 3, so rounding matches home once a particle is within half a
    // pixel. For example, home 12 and position 12.4 round to 12 and snap.
    if (std::round (particle.position.y) == particle.home.y)
        particle.position.y = particle.home.y;
}

void ParticleXYComponent::paint (juce::Graphics& g)
{
    auto background = juce::Colours::black;
    auto particleColour = juce::Colours::white;

    if (auto* skin = dynamic_cast<BrazzleLookAndFeel*> (&getLookAndFeel()))
    {
        background = skin->padColour;
        particleColour = skin->foregroundColour;
    }

    jassert (background.isOpaque());
    g.fillAll (background);
    g.setColour (particleColour.withAlpha (static_cast<juce::uint8> (0x99)));

    const juce::Point<float> puck (static_cast<float> (xPosition), static_cast<float> (yPosition));

    for (auto& particle : particles)
    {
        // Drawn before stepping, so each frame shows where the particles were before this frame's
        // step; the position is truncated to a 1 x 1 pixel.
        g.fillRect (static_cast<int> (particle.position.x), static_cast<int> (particle.position.y), 1, 1);
        stepParticle (particle, puck);
    }

    // Drawn while the particles' translucent colour is still current, so the puck takes its opacity.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The cached puck is built at physical pixel size and scaled back by 1 / scale. At scale 2 an
    // 88-pixel image is drawn as 44 logical pixels at the puck's top-left corner.
    g.drawImageTransformed (getScaledPuck (scale),
                            juce::AffineTransform::scale (1.0f / scale)
                                .translated (static_cast<float> (xPosition - puckRadius),
                                             static_cast<float> (yPosition - puckRadius)));

    g.setColour (particleColour);
    // A 20-pixel ring centred on the puck, drawn in the full-opacity colour over the translucent
    // picture.
    g.drawEllipse (static_cast<float> (xPosition - 10), static_cast<float> (yPosition - 10), 20.0f, 20.0f, 1.4f);
}

const juce::Image& ParticleXYComponent::getScaledPuck (float scale)
{
    jassert (scale > 0.0f);

    // At scale 1.5 the side is round (44 * 1.5) = 66 pixels.
    const int size = juce::roundToInt (static_cast<float> (2 * puckRadius) * scale);

    // The image is rebuilt only when the physical size changes, which happens when the display
    // scale changes.
    if (scaledPuck.getWidth() != size)
    {
        scaledPuck = juce::Image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (scaledPuck);
        g.drawImage (juce::ImageCache::getFromMemory (BinaryData::xy_puck_png, BinaryData::xy_puck_pngSize),
                     scaledPuck.getBounds().toFloat());
    }

    return scaledPuck;
}

void ParticleXYComponent::resized()
{
    // One particle every 3 pixels, and the + 1 lets the grid reach the far edge. A width of 100
    // gives 34 columns with homes at 0 to 99.
    const int columns = getWidth() / 3 + 1;
    const int rows = getHeight() / 3 + 1;

    // The old particles and their motion are dropped, and every particle starts at rest at home.
    particles.clear();
    particles.reserve (static_cast<size_t> (rows) * static_cast<size_t> (columns));

    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            const juce::Point<float> home (static_cast<float> (3 * column), static_cast<float> (3 * row));
            particles.push_back ({ home, home, {} });
        }
    }

    // The puck is clamped without sendValueChanged; listeners learn of the new size through
    // gridDimensionsChanged.
    xPosition = juce::jlimit (0, getWidth(), xPosition);
    yPosition = juce::jlimit (0, getHeight(), yPosition);

    callListeners ([this] (Listener& l) { l.gridDimensionsChanged (this); });
}

void ParticleXYComponent::mouseDown (const juce::MouseEvent&)
{
    callListeners ([this] (Listener& l) { l.sliderDragStarted (this); });
}

void ParticleXYComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    const int newX = juce::jlimit (0, getWidth(), position.x);
    const int newY = juce::jlimit (0, getHeight(), position.y);
    // The keys come from the virtual getter rather than from the event, so pressing Alt or Shift
    // mid-drag locks the axis on the next move.
    const auto heldKeys = getCurrentModifierKeys();

    if (! heldKeys.isAltDown())
    {
        // std::exchange stores the new position and returns the old one, so listeners hear only of
        // an axis that actually moved.
        const int previous = std::exchange (xPosition, newX);

        if (newX != previous)
            sendValueChanged (Listener::X);
    }

    if (! heldKeys.isShiftDown())
    {
        const int previous = std::exchange (yPosition, newY);

        if (newY != previous)
            sendValueChanged (Listener::Y);
    }
}

void ParticleXYComponent::mouseUp (const juce::MouseEvent&)
{
    callListeners ([this] (Listener& l) { l.sliderDragEnded (this); });
}

void ParticleXYComponent::timerCallback()
{
    // Repainting also advances the particles, because paint steps them.
    repaint();
}

juce::ModifierKeys ParticleXYComponent::getCurrentModifierKeys() const
{
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}
