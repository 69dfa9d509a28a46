#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A drawable of a picture compiled into BinaryData. The pictures are part of the
    build, so one that does not decode is a fault of the build, not of the user's data. */
inline std::unique_ptr<juce::Drawable> drawableFrom (const char* data, int size)
{
    auto drawable = juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
    jassert (drawable != nullptr);
    return drawable;
}
