#pragma once

#include "PluginParameters.h"

#include <array>

namespace brazzle::validator
{
/** The plug-in's own parameters as the validator needs them: the ID to find the hosted
    parameter, and the plain range and step to choose legal values and to know how far
    a text round trip may drift. */
struct ParameterSpec
{
    const char* id;
    float start, end, step;

    float normalisedStep() const noexcept { return step / (end - start); }
};

/** Taken from the plug-in's own parameter table, so that a parameter added there is
    validated too. */
inline const std::array<ParameterSpec, PluginParameters::numParameters> parameterTable = []
{
    std::array<ParameterSpec, PluginParameters::numParameters> specs {};

    for (size_t i = 0; i < specs.size(); ++i)
    {
        const auto& definition = PluginParameters::definitions()[i];
        specs[i] = { definition.id, definition.minimum, definition.maximum, definition.step };
    }

    return specs;
}();
} // namespace brazzle::validator
