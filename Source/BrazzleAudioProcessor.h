#pragma once

#include "DisplayValuePublisher.h"
#include "MainProcessor.h"
#include "PluginParameters.h"
#include "dsp/PolyphaseOversampler.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>

/** The object the host talks to: parameters, oversampling, block processing, state and programs. */
class BrazzleAudioProcessor final : public juce::AudioProcessor
{
public:
    BrazzleAudioProcessor();
    ~BrazzleAudioProcessor() override;

    static constexpr const char* stateType = "BrazzleParameterRoot";
    /** The version of project() in CMakeLists.txt, which juce_add_plugin defines for the
        plug-in and for every target that links it. */
    static constexpr const char* versionString = JucePlugin_VersionString;

    /** Oversampling order (factor 2^k) used for a host sample rate. */
    static int oversamplingOrderFor (double sampleRate) noexcept;

    /** The whole delay of the output against the input, dry and processed alike, in
        host samples: the oversampler's latency (a whole number of samples) and the
        shaping path's delay at the oversampled rate. */
    static int latencyFor (int oversamplerLatency, int order) noexcept;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    bool canApplyBusesLayout (const BusesLayout& layouts) const override;
    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    /** The host's restore: besides loading the state it keeps program changes away
        for a moment, since hosts tend to follow a restore with a program change of
        their own that would overwrite what was just restored. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Loads a state document as the plug-in's own action (a program, a paste): the
        next program change the host sends is taken at once. */
    void restoreState (const void* data, int sizeInBytes);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    /** The oversampling factor chosen by the last prepare, 0 before the first one. */
    int getOversamplingFactor() const noexcept;

    /** The chain's specification from the last prepare (all zero before the first one). */
    juce::dsp::ProcessSpec getChainSpec() const noexcept { return chainSpec; }

    /** Where the open editor's wave display attaches to receive the display values. */
    DisplayValuePublisher& getDisplayPublisher() noexcept { return displayPublisher; }

    MainProcessor& getMainProcessor() noexcept { return mainProcessor; }

    static constexpr const char* followerSourceId = "@mod/SignalFollower";

    /** The preset files behind the programs, in program order. */
    const juce::Array<juce::File>& getPresetFiles() const noexcept { return presetFiles; }

    /** Rescans the preset folders into the program list; the current program keeps its number. */
    void refreshPresetFiles();

    /** The millisecond counter that paces program changes; replaceable for tests. */
    void setMillisecondClock (std::function<juce::uint32()> clock);

private:
    /** A parameter's value as the audio thread reads it: the tree's atomic, or the
        default where that holds a NaN or an infinity. A host that passes NaN as a
        normalised value leaves NaN there (the framework's range lets it through), which
        would silence the chain and make the integer settings undefined. */
    class RawParameter
    {
    public:
        RawParameter() = default;
        RawParameter (juce::AudioProcessorValueTreeState&, const char* parameterId);

        float load() const noexcept
        {
            const float v = value->load();
            return std::isfinite (v) ? v : fallback;
        }

    private:
        std::atomic<float>* value = nullptr;
        float fallback = 0.0f;
    };

    /** Every parameter's raw value, in the parameter table's order. */
    struct RawParameters
    {
        explicit RawParameters (juce::AudioProcessorValueTreeState&);

        PluginParameters::Values load() const noexcept;

        std::array<RawParameter, PluginParameters::numParameters> values;
    };

    void announceParameterValuesToLv2Host();
    void applySettings (float inputLevel) noexcept;
    void processChunk (juce::dsp::AudioBlock<float> block) noexcept;

    juce::AudioProcessorValueTreeState parameters;
    juce::Array<juce::File> presetFiles;
    int currentProgram = 0;
    juce::uint32 lastHostRestoreMs = 0;
    std::unique_ptr<qv::PolyphaseOversampler> oversampling;
    MainProcessor mainProcessor;

    RawParameters raw;
    DisplayValuePublisher displayPublisher;
    std::function<juce::uint32()> millisecondClock;
    juce::dsp::ProcessSpec chainSpec {};
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrazzleAudioProcessor)
};
