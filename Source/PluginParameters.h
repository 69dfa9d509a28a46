#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The plug-in's eleven parameters: IDs, ranges, defaults, flags and text forms.

    Each parameter is stated once, as a row of the table that definitions() returns;
    the tree's layout, the audio thread's reads and the text conversions all go
    through that table. Adding a parameter takes its ID below, its place in Index and
    its row, then its use in the chain's settings.
*/
struct PluginParameters
{
    static constexpr const char* crossoverBypass = "crossover:bypass";
    static constexpr const char* crossoverCutoff = "crossover:cutoff";
    static constexpr const char* crossoverBand = "crossover:band";
    static constexpr const char* saturatorTone = "saturator:tone";
    static constexpr const char* saturatorType = "saturator:type";
    static constexpr const char* saturatorDrive = "saturator:drive";
    static constexpr const char* pmComposite = "pm:composite";
    static constexpr const char* pmSpread = "pm:spread";
    static constexpr const char* globalAgc = "global:agc";
    static constexpr const char* globalOutputGain = "global:outputGain";
    static constexpr const char* globalMix = "global:mix";

    /** The parameters' positions, in host order. */
    enum class Index : size_t
    {
        crossoverBypass,
        crossoverCutoff,
        crossoverBand,
        saturatorTone,
        saturatorType,
        saturatorDrive,
        pmComposite,
        pmSpread,
        globalAgc,
        globalOutputGain,
        globalMix
    };

    static constexpr size_t numParameters = static_cast<size_t> (Index::globalMix) + 1;

    /** One parameter as the host and the editor see it. Without text functions its text
        is the framework's and typed text is read as a plain number. */
    struct Definition
    {
        const char* id = nullptr;
        const char* name = nullptr;
        float minimum = 0.0f, maximum = 1.0f, step = 0.0f, defaultValue = 0.0f;
        juce::String (*toText) (float) = nullptr;
        float (*fromText) (const juce::String&) = nullptr;
        bool automatable = true;
        bool discrete = false;

        juce::NormalisableRange<float> getRange() const { return { minimum, maximum, step }; }
    };

    /** Every parameter, indexed by Index. */
    static const std::array<Definition, numParameters>& definitions();

    static const Definition& definition (Index index) { return definitions()[static_cast<size_t> (index)]; }

    /** The definition with this ID, or nullptr. */
    static const Definition* find (const juce::String& parameterId);

    /** One reading of every parameter's plain value, indexed like the table. */
    struct Values
    {
        std::array<float, numParameters> plain {};

        float operator[] (Index index) const noexcept { return plain[static_cast<size_t> (index)]; }
        float& operator[] (Index index) noexcept      { return plain[static_cast<size_t> (index)]; }
    };

    /** A parameter as the tree holds it: range, default, flags and text forms from its row.
        Tools that host the built plug-in make them on their own side to know what a host
        should see. */
    static std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter> createParameter (const Definition& definition);

    /** Adds the parameters to the tree in host order. Call once, before the tree's state is replaced. */
    static void attachParameters (juce::AudioProcessorValueTreeState& parameters);

    /** The plain value that typed text stands for, through the parameter's own
        conversion (the framework's number reading for those without one), before the
        range limits it. */
    static float textToPlainValue (const juce::String& parameterId, const juce::String& text);
};
