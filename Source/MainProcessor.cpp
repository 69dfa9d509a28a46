#include "MainProcessor.h"

#include "dsp/SmoothedGain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using Block = juce::dsp::AudioBlock<float>;

// result += source × (1 − ramp), sample by sample on every channel.
void addWithComplementOfRamp (const Block& result, const Block& source, const float* ramp) noexcept
{
    for (size_t channel = 0; channel < result.getNumChannels(); ++channel)
    {
        auto* out = result.getChannelPointer (channel);
        const auto* in = source.getChannelPointer (channel);

        for (size_t n = 0; n < result.getNumSamples(); ++n)
            out[n] += in[n] * (1.0f - ramp[n]);
    }
}

void addWithRamp (const Block& result, const Block& source, const float* ramp) noexcept
{
    for (size_t channel = 0; channel < result.getNumChannels(); ++channel)
        juce::FloatVectorOperations::addWithMultiply (result.getChannelPointer (channel),
                                                      source.getChannelPointer (channel),
                                                      ramp,
                                                      static_cast<int> (result.getNumSamples()));
}
} // namespace

MainProcessor::MainProcessor() = default;

MainProcessor::Settings MainProcessor::Settings::derivedFrom (const PluginParameters::Values& values) noexcept
{
    using Index = PluginParameters::Index;

    // The phase amount deepens the allpass modulation along a parabola that peaks at
    // the top of its range...
    constexpr float deepestPhaseAmount = 6.0f;
    // ...and over its last quarter also delays the follower's modulation, for both
    // channels alike: from nothing at three quarters of the range to 2 ms at the top.
    constexpr float commonDelayAtTopMs = 2.0f;
    constexpr float commonDelayRise = 4.0f; // one over the quarter of the range it rises over

    const float composite = values[Index::pmComposite];
    const float spread = values[Index::pmSpread];
    const float mix = values[Index::globalMix];

    Settings derived;
    // Switch parameters act on their whole part, as the host's steps land on it.
    derived.bypassTarget = static_cast<float> (static_cast<int> (values[Index::crossoverBypass]));
    derived.bandTarget = static_cast<float> (static_cast<int> (values[Index::crossoverBand]));
    derived.cutoff = values[Index::crossoverCutoff];
    derived.tone = values[Index::saturatorTone];
    derived.driveDecibels = values[Index::saturatorDrive];
    derived.driveGain = juce::Decibels::decibelsToGain (derived.driveDecibels);
    derived.curveType = static_cast<int> (values[Index::saturatorType]);
    derived.phaseAmount = deepestPhaseAmount * (1.0f - (composite - 1.0f) * (composite - 1.0f));
    derived.commonDelayMs = std::max (0.0f, commonDelayAtTopMs * (commonDelayRise * (composite - 1.0f) + 1.0f));
    // The spread delays one channel's modulation: negative values the first, positive the second.
    derived.firstDelayMs = std::abs (std::min (spread, 0.0f)) + derived.commonDelayMs;
    derived.secondDelayMs = std::max (spread, 0.0f) + derived.commonDelayMs;
    derived.autoGainEnabled = static_cast<int> (values[Index::globalAgc]) != 0;
    derived.outputGain = juce::Decibels::decibelsToGain (values[Index::globalOutputGain]);
    // The output gain acts on the processed signal only.
    derived.dryGain = 1.0f - mix;
    derived.wetGain = derived.outputGain * mix;
    return derived;
}

void MainProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    const double rate = spec.sampleRate;

    for (auto* blend : { &bypassBlend, &bandBlend })
    {
        blend->reset (rate, 0.04);
        blend->setCurrentAndTargetValue (blend->getTargetValue());
    }

    dryGain.reset (rate);
    wetGain.reset (rate);

    follower.prepare (spec);
    lowBandPath.prepare (spec);
    highBandPath.prepare (spec);
    fullBandPath.prepare (spec);
    crossover.prepare (spec);

    maximumBlockSize = spec.maximumBlockSize;

    for (auto* delay : { &inputDelay, &lowDelay, &highDelay })
        delay->prepare (spec);

    alignedBands.setSize (static_cast<int> (2 * spec.numChannels), static_cast<int> (spec.maximumBlockSize));
    alignedBands.clear();
    primingBuffer.setSize (static_cast<int> (spec.numChannels), pathDelaySamples);
    // Four blocks, and at least 50 ms: dozens of times as long as the crossover's
    // slowest filter, at its lowest cutoff, takes to forget its starting state.
    const auto backlogCapacity = juce::jmax (4 * static_cast<int> (spec.maximumBlockSize), static_cast<int> (std::ceil (0.05 * rate)));
    crossoverBacklog.setSize (static_cast<int> (spec.numChannels), backlogCapacity);
    crossoverBacklog.clear();
    backlogWrite = 0;
    backlogLength = 0;
    crossoverRunning = true;

    // The paths start as they were left, on the glides the first block hands them.
    pathsRunning.fill (true);

    for (auto* gain : { &bandPathGain, &fullPathGain })
    {
        gain->reset (rate, 0.01);
        gain->setCurrentAndTargetValue (1.0f);
    }
}

void MainProcessor::applySettings (const Settings& newSettings) noexcept
{
    settings = newSettings;

    bypassBlend.setTargetValue (settings.bypassTarget);
    bandBlend.setTargetValue (settings.bandTarget);

    crossover.get<0>().setCutoff (settings.cutoff);
    crossover.get<1>().setCutoff (settings.cutoff);

    const std::array<ShapingPath*, 3> paths { &lowBandPath, &highBandPath, &fullBandPath };

    for (auto* path : paths)
        toneFilter (*path).setTone (settings.tone);

    for (auto* path : paths)
        saturator (*path).setState ({ settings.driveGain, 0.0f, settings.curveType });

    driveDecibels = settings.driveDecibels;
    curveType = settings.curveType;

    for (auto* path : paths)
        allpass (*path).amount.setTargetValue (settings.phaseAmount);

    if (follower.delayLines.size() >= 2)
    {
        follower.delayLines[0]->setTargetValue (settings.firstDelayMs);
        follower.delayLines[1]->setTargetValue (settings.secondDelayMs);
    }

    autoGainEnabled = settings.autoGainEnabled;

    dryGain.setTargetValue (settings.dryGain);
    wetGain.setTargetValue (settings.wetGain);
}

void MainProcessor::reset() noexcept
{
    jassert (maximumBlockSize > 0);

    follower.reset();
    lowBandPath.reset();
    highBandPath.reset();
    fullBandPath.reset();
    crossover.reset();

    for (auto* delay : { &inputDelay, &lowDelay, &highDelay })
        delay->reset();

    backlogWrite = 0;
    backlogLength = 0;
    crossoverRunning = true;
}

bool MainProcessor::hasFiniteModulation() const noexcept
{
    return std::all_of (follower.envelopes.begin(), follower.envelopes.end(), [] (float envelope) { return std::isfinite (envelope); });
}

void MainProcessor::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();

    jassert (numSamples <= maximumBlockSize);

    if (maximumBlockSize == 0)
        return;

    for (size_t start = 0; start < numSamples; start += maximumBlockSize)
        processChunk (block.getSubBlock (start, juce::jmin (maximumBlockSize, numSamples - start)));
}

MainProcessor::ShapingPath& MainProcessor::path (size_t index) noexcept
{
    jassert (index < numPaths);
    return index == lowPath ? lowBandPath : (index == highPath ? highBandPath : fullBandPath);
}

void MainProcessor::processChunk (const Block& chunk) noexcept
{
    auto x = chunk;
    const auto numChannels = x.getNumChannels();
    const auto numSamples = x.getNumSamples();

    // With every path's depth at rest on zero nothing reads the modulation; the follower
    // still moves on, so that it is where it would be when the depth returns.
    bool modulationUnused = true;

    for (size_t index = 0; index < numPaths; ++index)
    {
        const auto& depth = allpass (path (index)).amount;
        modulationUnused = modulationUnused && ! depth.isSmoothing() && depth.getTargetValue() == 0.0f;
    }

    if (modulationUnused)
        follower.advance (juce::dsp::AudioBlock<const float> (x));
    else
        follower.process (juce::dsp::AudioBlock<const float> (x));

    const bool bypassFading = bypassBlend.isSmoothing();
    pathsRun.fullBand = bypassFading || bypassBlend.getTargetValue() > 0.5f;
    pathsRun.band = bypassFading || bypassBlend.getTargetValue() < 0.5f;

    auto full = crossover.getSlice (fullSlice, numSamples);
    auto result = crossover.getSlice (resultSlice, numSamples);
    const auto bandChannels = full.getNumChannels();
    auto alignedLow = Block (alignedBands).getSubsetChannelBlock (0, bandChannels).getSubBlock (0, numSamples);
    auto alignedHigh = Block (alignedBands).getSubsetChannelBlock (bandChannels, bandChannels).getSubBlock (0, numSamples);

    // Only the band step listens to the crossover.
    if (pathsRun.band)
        runCrossover (x);
    else
        keepForCrossover (x);

    const bool bandFading = bandBlend.isSmoothing();
    const bool highBandTarget = static_cast<int> (bandBlend.getTargetValue()) == 1;
    const std::array<bool, numPaths> running { pathsRun.band && (bandFading || ! highBandTarget),
                                               pathsRun.band && (bandFading || highBandTarget),
                                               pathsRun.fullBand };
    const Wakes wakes { pathsRun.band && ! (pathsRunning[lowPath] || pathsRunning[highPath]),
                        pathsRun.fullBand && ! pathsRunning[fullPath] };
    wakeIdlePaths (running, numChannels);

    if (pathsRun.fullBand)
    {
        const auto channels = juce::jmin (numChannels, full.getNumChannels());
        const auto samples = juce::jmin (numSamples, full.getNumSamples());
        full.getSubsetChannelBlock (0, channels).getSubBlock (0, samples)
            .copyFrom (x.getSubsetChannelBlock (0, channels).getSubBlock (0, samples));
        fullBandPath.process (juce::dsp::ProcessContextReplacing<float> (full));
    }

    // The delays run whenever their signals do, so that what they carry is never stale
    // when a mode that needs it comes back. From here on x is the dry signal of the
    // full-band mode.
    inputDelay.process (juce::dsp::ProcessContextReplacing<float> (x));

    if (pathsRun.band)
    {
        lowDelay.process (juce::dsp::ProcessContextNonReplacing<float> (crossover.getSlice (lowSlice), alignedLow));
        highDelay.process (juce::dsp::ProcessContextNonReplacing<float> (crossover.getSlice (highSlice), alignedHigh));
    }

    // While the modes fade, the band mode's dry signal is kept apart to fade with them.
    const auto bandDry = pathsRun.fullBand ? alignedLow : x;

    if (pathsRun.band)
        processBandStep (alignedLow, alignedHigh, bandDry);

    compensate (result, full, wakes);

    if (pathsRun.fullBand && ! pathsRun.band)
        result.copyFrom (full);
    else if (pathsRun.fullBand && pathsRun.band)
        combineWithBypassFade (x, bandDry);

    wetGain.applyGain (result);

    // Fully wet, the dry signal's zeros need not be worked out and added.
    if (! dryGain.isSmoothing() && dryGain.getTargetValue() == 0.0f)
    {
        x.copyFrom (result);
        return;
    }

    dryGain.applyGain (x);
    x.add (result);
}

void MainProcessor::runCrossover (Block input) noexcept
{
    if (! crossoverRunning)
        catchUpCrossover();

    splitIntoBands (input);
}

void MainProcessor::splitIntoBands (Block input) noexcept
{
    const auto numSamples = input.getNumSamples();

    // Both branches in one loop where they can be. The other two slices are work
    // areas, written before they are read, so their members need not run then.
    if (qv::splitIntoBands (crossover.get<0>(), crossover.get<1>(), juce::dsp::AudioBlock<const float> (input),
                            crossover.getSlice (lowSlice, numSamples), crossover.getSlice (highSlice, numSamples)))
        crossover.setNumSamplesWritten (numSamples);
    else
        crossover.process (juce::dsp::ProcessContextReplacing<float> (input));
}

void MainProcessor::keepForCrossover (const Block& input) noexcept
{
    const auto capacity = (size_t) crossoverBacklog.getNumSamples();
    const auto numChannels = juce::jmin (input.getNumChannels(), (size_t) crossoverBacklog.getNumChannels());
    crossoverRunning = false;

    for (size_t done = 0; done < input.getNumSamples();)
    {
        const auto length = juce::jmin (input.getNumSamples() - done, capacity - backlogWrite);

        for (size_t channel = 0; channel < numChannels; ++channel)
            std::copy_n (input.getChannelPointer (channel) + done, length,
                         crossoverBacklog.getWritePointer ((int) channel) + backlogWrite);

        done += length;
        backlogWrite = (backlogWrite + length) % capacity;
    }

    backlogLength += input.getNumSamples();
}

void MainProcessor::catchUpCrossover() noexcept
{
    const auto capacity = (size_t) crossoverBacklog.getNumSamples();
    const auto bandChannels = (size_t) alignedBands.getNumChannels() / 2;
    const auto numChannels = juce::jmin (bandChannels, (size_t) crossoverBacklog.getNumChannels());
    // The delayed bands of the caught-up blocks are not needed, only the delays' state.
    auto scratchLow = Block (alignedBands).getSubsetChannelBlock (0, bandChannels);
    auto scratchHigh = Block (alignedBands).getSubsetChannelBlock (bandChannels, bandChannels);

    // After a longer pause the crossover settles afresh over the ring's span.
    if (backlogLength > capacity)
    {
        crossover.reset();
        lowDelay.reset();
        highDelay.reset();
    }

    const auto missed = juce::jmin (backlogLength, capacity);
    auto position = (backlogWrite + capacity - missed) % capacity;

    for (size_t done = 0; done < missed;)
    {
        const auto length = std::min ({ missed - done, capacity - position, maximumBlockSize });
        splitIntoBands (Block (crossoverBacklog).getSubsetChannelBlock (0, numChannels).getSubBlock (position, length));
        auto delayedLow = scratchLow.getSubBlock (0, length);
        auto delayedHigh = scratchHigh.getSubBlock (0, length);
        lowDelay.process (juce::dsp::ProcessContextNonReplacing<float> (crossover.getSlice (lowSlice), delayedLow));
        highDelay.process (juce::dsp::ProcessContextNonReplacing<float> (crossover.getSlice (highSlice), delayedHigh));
        done += length;
        position = (position + length) % capacity;
    }

    backlogLength = 0;
    crossoverRunning = true;
}

void MainProcessor::compensate (const Block& result, const Block& full, Wakes wakes) noexcept
{
    const auto target = static_cast<float> (autoGainEnabled && curveType != 0
                                                ? juce::Decibels::decibelsToGain (-0.5 * static_cast<double> (driveDecibels))
                                                : 1.0);

    // Switched off, compensation glides back to unity like any other change. A step
    // that starts running again starts on the block's compensation, under a fade that
    // has only just begun; one on its way out of a crossover fade keeps the
    // compensation it was heard with, which would otherwise swell a heavily driven
    // sound that is leaving as fast as the compensation lets go of it.
    const bool towardsFullBand = bypassBlend.getTargetValue() > 0.5f;
    const bool bypassFading = pathsRun.band && pathsRun.fullBand;

    auto apply = [target] (juce::SmoothedValue<float>& gain, const Block& block, bool startsAgain, bool leaves)
    {
        if (startsAgain)
            gain.setCurrentAndTargetValue (target);
        else if (! leaves)
            gain.setTargetValue (target);

        if (gain.isSmoothing() || gain.getTargetValue() != 1.0f)
            block.multiplyBy (gain);
    };

    if (pathsRun.band)
        apply (bandPathGain, result, wakes.band, bypassFading && towardsFullBand);

    if (pathsRun.fullBand)
        apply (fullPathGain, full, wakes.fullBand, bypassFading && ! towardsFullBand);
}

void MainProcessor::wakeIdlePaths (const std::array<bool, numPaths>& running, size_t numChannels) noexcept
{
    const std::array<const qv::FixedDelay<float>*, numPaths> inputs { &lowDelay, &highDelay, &inputDelay };

    for (size_t index = 0; index < numPaths; ++index)
    {
        if (running[index] && ! pathsRunning[index])
        {
            // A path that sat idle kept the history and the glides of the last time it
            // ran, and its settings moved on unheard: it starts on this block's
            // settings, from silence, and runs over its own delay's worth of its past
            // input first. Its output then begins where a path that had never stopped
            // would be, under a fade that has only just begun.
            auto& idle = path (index);
            toneFilter (idle).settle();
            saturator (idle).settle();
            allpass (idle).amount.snapToTarget();
            idle.reset();

            auto priming = Block (primingBuffer).getSubsetChannelBlock (0, numChannels);
            priming.copyFrom (inputs[index]->getHistory().getSubsetChannelBlock (0, numChannels));
            idle.process (juce::dsp::ProcessContextReplacing<float> (priming));
        }

        pathsRunning[index] = running[index];
    }
}

void MainProcessor::processBandStep (const Block& alignedLow, const Block& alignedHigh, const Block& bandDry) noexcept
{
    auto low = crossover.getSlice (lowSlice);
    auto high = crossover.getSlice (highSlice);
    auto result = crossover.getSlice (resultSlice);
    const auto numSamples = result.getNumSamples();

    if (bandBlend.isSmoothing())
    {
        lowBandPath.process (juce::dsp::ProcessContextReplacing<float> (low));
        highBandPath.process (juce::dsp::ProcessContextReplacing<float> (high));

        qv::detail::forNextValuesInPieces (bandBlend, numSamples, [&] (size_t start, const float* ramp, size_t length)
        {
            const auto piece = [start, length] (const Block& block) { return block.getSubBlock (start, length); };

            piece (result).clear();
            addWithRamp (piece (result), piece (alignedLow), ramp);
            addWithComplementOfRamp (piece (result), piece (low), ramp);
            addWithComplementOfRamp (piece (result), piece (alignedHigh), ramp);
            addWithRamp (piece (result), piece (high), ramp);
        });
    }
    else if (static_cast<int> (bandBlend.getTargetValue()) == 1)
    {
        highBandPath.process (juce::dsp::ProcessContextReplacing<float> (high));
        result.replaceWithSumOf (high, alignedLow);
    }
    else
    {
        lowBandPath.process (juce::dsp::ProcessContextReplacing<float> (low));
        result.replaceWithSumOf (alignedHigh, low);
    }

    // The recombined split: the same phase shift as the processed bands.
    bandDry.replaceWithSumOf (alignedLow, alignedHigh);
}

void MainProcessor::combineWithBypassFade (const Block& dry, const Block& bandDry) noexcept
{
    auto full = crossover.getSlice (fullSlice);
    auto result = crossover.getSlice (resultSlice);
    const auto numSamples = result.getNumSamples();

    qv::detail::forNextValuesInPieces (bypassBlend, numSamples, [&] (size_t start, const float* fade, size_t length)
    {
        for (size_t channel = 0; channel < result.getNumChannels(); ++channel)
        {
            auto* out = result.getChannelPointer (channel) + start;
            const auto* processed = full.getChannelPointer (channel) + start;

            for (size_t n = 0; n < length; ++n)
                out[n] = processed[n] * fade[n] + out[n] * (1.0f - fade[n]);
        }

        // The dry signal fades between the raw input and the recombined split with the
        // same values, so that switching the crossover does not step it either.
        for (size_t channel = 0; channel < juce::jmin (dry.getNumChannels(), bandDry.getNumChannels()); ++channel)
        {
            auto* out = dry.getChannelPointer (channel) + start;
            const auto* split = bandDry.getChannelPointer (channel) + start;

            for (size_t n = 0; n < length; ++n)
                out[n] = out[n] * fade[n] + split[n] * (1.0f - fade[n]);
        }
    });
}
