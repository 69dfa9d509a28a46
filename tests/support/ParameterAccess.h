#pragma once

#include "BrazzleAudioProcessor.h"

#include <gtest/gtest.h>

namespace brazzle::test
{
inline juce::RangedAudioParameter& parameter (BrazzleAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.getParameterTree().getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}

/** Sets a parameter as the host would, from its plain value. */
inline void setPlain (BrazzleAudioProcessor& processor, const juce::String& id, float value)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

/** The plain value the audio thread reads. */
inline float plain (BrazzleAudioProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace brazzle::test
