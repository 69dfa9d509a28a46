#include "BrazzleAudioProcessor.h"

#include "BrazzleAudioProcessorEditor.h"
#include "PluginParameters.h"
#include "presets/PresetLexicographicComparator.h"
#include "presets/PluginState.h"
#include "presets/PresetManager.h"
#include "presets/StateDocument.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace
{
// The framework's threads are detached: its message thread, told to stop when the last
// instance goes, can still be on its way out through this library's code when the
// host unloads the library right after deleting that instance, and then it runs into
// unmapped memory. Hosts do exactly that (an LV2 host closes the library with its last
// instance), so the library stays loaded until the process ends.
void keepThisLibraryLoaded()
{
   #if JUCE_LINUX || JUCE_BSD
    static const bool kept = []
    {
        Dl_info info {};

        return dladdr (reinterpret_cast<void*> (&keepThisLibraryLoaded), &info) != 0 && info.dli_fname != nullptr
               && dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    juce::ignoreUnused (kept);
   #endif
}

// Program changes this close to a host's state restore are ignored: hosts tend to
// follow a restore with a program change of their own.
constexpr juce::uint32 programChangeGuardMs = 201;

// +80 dBFS: far above anything a host carries, yet with the largest drive, tone boost
// and output gain every value in the chain stays decades away from overflow.
constexpr float inputLimit = 1.0e4f;

// Samples within the limit pass unchanged, bit for bit; NaN and infinities become
// silence, larger finite values the limit.
void limitInput (float* samples, int numSamples) noexcept
{
    jassert (samples != nullptr || numSamples == 0);

    for (int n = 0; n < numSamples; ++n)
    {
        const auto x = samples[n];
        samples[n] = std::abs (x) <= std::numeric_limits<float>::max() ? juce::jlimit (-inputLimit, inputLimit, x) : 0.0f;
    }
}

bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    int nonFinite = 0;

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const auto* samples = block.getChannelPointer (channel);

        for (size_t n = 0; n < block.getNumSamples(); ++n)
            nonFinite |= ! (std::abs (samples[n]) <= std::numeric_limits<float>::max());
    }

    return nonFinite == 0;
}
} // namespace

BrazzleAudioProcessor::BrazzleAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr),
      raw ((PluginParameters::attachParameters (parameters), parameters)),
      millisecondClock ([] { return juce::Time::getMillisecondCounter(); })
{
    keepThisLibraryLoaded();

    for (auto* path : { &mainProcessor.lowBandPath, &mainProcessor.highBandPath, &mainProcessor.fullBandPath })
        MainProcessor::allpass (*path).subscriptions.add (
            new qv::ModulationSubscription<float> (followerSourceId, &mainProcessor.follower));

    parameters.state = PluginState::create (stateType, versionString);

    refreshPresetFiles();
}

void BrazzleAudioProcessor::refreshPresetFiles()
{
    presetFiles.clear();
    qv::PresetManager::scanPresetFiles (presetFiles);

    if (presetFiles.size() >= 2)
    {
        PresetLexicographicComparator comparator;
        presetFiles.sort (comparator);
    }
}

void BrazzleAudioProcessor::setMillisecondClock (std::function<juce::uint32()> clock)
{
    jassert (clock != nullptr);
    millisecondClock = std::move (clock);
}

BrazzleAudioProcessor::~BrazzleAudioProcessor() = default;

BrazzleAudioProcessor::RawParameter::RawParameter (juce::AudioProcessorValueTreeState& tree, const char* parameterId)
    : value (tree.getRawParameterValue (parameterId)),
      fallback (tree.getParameterRange (parameterId).convertFrom0to1 (tree.getParameter (parameterId)->getDefaultValue()))
{
    jassert (value != nullptr);
}

BrazzleAudioProcessor::RawParameters::RawParameters (juce::AudioProcessorValueTreeState& tree)
{
    for (size_t index = 0; index < values.size(); ++index)
        values[index] = RawParameter (tree, PluginParameters::definitions()[index].id);
}

PluginParameters::Values BrazzleAudioProcessor::RawParameters::load() const noexcept
{
    PluginParameters::Values loaded;

    for (size_t index = 0; index < values.size(); ++index)
        loaded.plain[index] = values[index].load();

    return loaded;
}

int BrazzleAudioProcessor::oversamplingOrderFor (double sampleRate) noexcept
{
    if (sampleRate < 50000.0)
        return 2;

    return sampleRate < 100000.0 ? 1 : 0;
}

int BrazzleAudioProcessor::latencyFor (int oversamplerLatency, int order) noexcept
{
    jassert (order >= 0 && MainProcessor::pathDelaySamples % (1 << order) == 0);
    return oversamplerLatency + (MainProcessor::pathDelaySamples >> order);
}

void BrazzleAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const int channels = juce::jmin (getMainBusNumInputChannels(), getMainBusNumOutputChannels());
    const int order = oversamplingOrderFor (sampleRate);

    // Refused layouts never get this far, but a host may prepare before it settles
    // its layout; the oversampler needs at least one channel and one sample.
    preparedChannels = juce::jmax (1, channels);
    preparedBlockSize = juce::jmax (1, maximumBlockSize);

    // The oversampler delays its output by the fractional part that completes its
    // latency to a whole sample, so that the latency the host compensates is exact.
    oversampling = std::make_unique<qv::PolyphaseOversampler>();
    oversampling->prepare (static_cast<size_t> (preparedChannels), static_cast<size_t> (order),
                           static_cast<size_t> (preparedBlockSize));

    const auto factor = static_cast<juce::uint32> (1 << order);
    chainSpec = { sampleRate * factor,
                  static_cast<juce::uint32> (preparedBlockSize) * factor,
                  static_cast<juce::uint32> (preparedChannels) };
    mainProcessor.prepare (chainSpec);

    setLatencySamples (latencyFor (static_cast<int> (std::lround (oversampling->getLatencyInSamples())), order));
    announceParameterValuesToLv2Host();
}

void BrazzleAudioProcessor::announceParameterValuesToLv2Host()
{
    // The framework's LV2 wrapper sends the host a parameter's value only when it
    // changes, and leaves a host's request for the values unanswered, so hosts showed
    // every parameter at 0. Reported as changed, every value goes out with the next
    // block. Other wrappers would take the report for the user's edit.
    if (wrapperType != wrapperType_LV2)
        return;

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void BrazzleAudioProcessor::releaseResources()
{
}

bool BrazzleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

bool BrazzleAudioProcessor::canApplyBusesLayout (const BusesLayout& layouts) const
{
    return isBusesLayoutSupported (layouts);
}

bool BrazzleAudioProcessor::canAddBus (bool) const
{
    return false;
}

bool BrazzleAudioProcessor::canRemoveBus (bool) const
{
    return false;
}

void BrazzleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    const int inputChannels = juce::jmin (getTotalNumInputChannels(), bufferChannels);
    const int outputChannels = juce::jmin (getTotalNumOutputChannels(), bufferChannels);

    for (int channel = inputChannels; channel < outputChannels; ++channel)
        buffer.clear (channel, 0, numSamples);

    // One bad sample would otherwise stay in the filters' history for good.
    for (int channel = 0; channel < inputChannels; ++channel)
        limitInput (buffer.getWritePointer (channel), numSamples);

    // Before the first prepare there is nothing to run the signal through: the
    // input passes unchanged rather than through an oversampler that does not exist.
    // An empty block (LV2 hosts run one to read the latency) changes nothing either.
    if (oversampling == nullptr || numSamples == 0)
        return;

    float inputLevel = 0.0f;

    if (inputChannels > 0 && numSamples > 0)
    {
        const auto* first = buffer.getReadPointer (0);
        double sumOfSquares = 0.0;

        for (int n = 0; n < numSamples; ++n)
            sumOfSquares += static_cast<double> (first[n] * first[n]);

        inputLevel = static_cast<float> (std::sqrt (sumOfSquares / numSamples));
    }

    applySettings (inputLevel);

    // A buffer may carry more channels than were prepared (a layout change without a
    // new prepare); only the prepared ones fit the oversampler and the chain.
    const int channels = juce::jmin (inputChannels, outputChannels, preparedChannels);

    if (channels <= 0)
        return;

    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(),
                                        static_cast<size_t> (channels),
                                        static_cast<size_t> (numSamples));

    // Hosts sometimes send more samples than they announced; process such a block
    // in pieces of the prepared size so that no buffer sized in prepare overflows.
    // Each piece after the first is handed the block's settings once more, as a host
    // sending blocks of the prepared size would have done before each of them. A tone
    // filter's update takes a step of its glide per call, so without this a glide
    // under way would run a different course in one long block than in two.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);

        if (start > 0)
            mainProcessor.reapplySettings();

        processChunk (whole.getSubBlock (static_cast<size_t> (start), static_cast<size_t> (length)));
    }
}

void BrazzleAudioProcessor::applySettings (float inputLevel) noexcept
{
    using Index = PluginParameters::Index;

    const auto values = raw.load();
    const auto settings = MainProcessor::Settings::derivedFrom (values);
    mainProcessor.applySettings (settings);

    DisplayValues display;
    display.crossoverCutoff = settings.cutoff;
    display.crossoverBand = static_cast<int> (settings.bandTarget);
    display.curveType = settings.curveType;
    display.tone = settings.tone;
    display.driveGain = settings.driveGain;
    display.phaseAmount = settings.phaseAmount;
    display.phaseDelay = settings.commonDelayMs;
    display.spread = values[Index::pmSpread];
    display.inputLevel = inputLevel;
    display.outputGain = settings.outputGain;
    display.mix = values[Index::globalMix];
    displayPublisher.publish (display);
}

void BrazzleAudioProcessor::processChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    auto upsampled = oversampling->processSamplesUp (block);
    mainProcessor.process (juce::dsp::ProcessContextReplacing<float> (upsampled));
    oversampling->processSamplesDown (block);

    // The input is limited, so this only trips on a fault inside the chain; starting
    // afresh then costs this block, where a NaN kept in a filter would cost every
    // block from now on.
    if (! isFinite (block) || ! mainProcessor.hasFiniteModulation())
    {
        mainProcessor.reset();
        oversampling->reset();
        block.clear();
    }
}

juce::AudioProcessorEditor* BrazzleAudioProcessor::createEditor()
{
    return new BrazzleAudioProcessorEditor (*this, getParameterTree());
}

bool BrazzleAudioProcessor::hasEditor() const
{
    return true;
}

const juce::String BrazzleAudioProcessor::getName() const
{
    return "Brazzle";
}

bool BrazzleAudioProcessor::acceptsMidi() const
{
    return false;
}

bool BrazzleAudioProcessor::producesMidi() const
{
    return false;
}

bool BrazzleAudioProcessor::isMidiEffect() const
{
    return false;
}

double BrazzleAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

int BrazzleAudioProcessor::getNumPrograms()
{
    return juce::jmax (1, presetFiles.size());
}

int BrazzleAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

void BrazzleAudioProcessor::setCurrentProgram (int index)
{
    if (millisecondClock() - lastHostRestoreMs < programChangeGuardMs)
        return;

    if (! juce::isPositiveAndBelow (index, presetFiles.size()) || index == currentProgram)
        return;

    const auto file = presetFiles[index];
    juce::MemoryBlock content;

    if (! qv::StateDocument::readPresetFile (file, content))
        return;

    restoreState (content.getData(), static_cast<int> (content.getSize()));
    announceParameterValuesToLv2Host();

    // Also for content that was not a usable state: the program is taken as selected.
    PluginState::setPresetFile (parameters.state, file);
    currentProgram = index;
}

const juce::String BrazzleAudioProcessor::getProgramName (int index)
{
    if (! juce::isPositiveAndBelow (index, presetFiles.size()))
        return {};

    const auto file = presetFiles[index];
    juce::String relative;

    for (const auto& root : { qv::PresetManager::getUserPresetDirectory(), qv::PresetManager::getSystemPresetDirectory() })
    {
        if (file.isAChildOf (root))
        {
            relative = file.getRelativePathFrom (root);
            break;
        }
    }

    return relative.containsChar ('.') ? relative.upToLastOccurrenceOf (".", false, false) : relative;
}

void BrazzleAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void BrazzleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::save (parameters, destData);
}

void BrazzleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Armed whether or not the data turns out usable: the host meant it as a restore.
    lastHostRestoreMs = millisecondClock();
    restoreState (data, sizeInBytes);
    announceParameterValuesToLv2Host();
}

void BrazzleAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    auto restored = PluginState::restore (data, sizeInBytes, parameters, versionString);

    if (! restored.isValid())
        return;

    if (const auto presetFile = PluginState::getPresetFile (restored); presetFile != juce::File())
    {
        for (int i = 0; i < presetFiles.size(); ++i)
        {
            if (presetFiles[i].getFullPathName().equalsIgnoreCase (presetFile.getFullPathName()))
            {
                currentProgram = i;
                break;
            }
        }
    }

    parameters.replaceState (restored);
}

int BrazzleAudioProcessor::getOversamplingFactor() const noexcept
{
    return oversampling != nullptr ? static_cast<int> (oversampling->getOversamplingFactor()) : 0;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrazzleAudioProcessor();
}
