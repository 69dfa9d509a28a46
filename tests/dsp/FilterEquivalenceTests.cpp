/*
 * Checks that the library's IIR section loops, Linkwitz-Riley branches, DC blocker and tone filter
 * give output bit-identical to framework IIR filters, and that the wave shaper's block loop
 * matches its own curve called sample by sample. Each filter test sweeps channel counts and block
 * sizes. It feeds a series of noise blocks whose amplitudes drop into the range where states snap
 * to zero, or to silence, and it carries filter state from block to block. Coefficients change
 * between blocks: from the block index for the raw sections, and through setCutoff or setTone for
 * the higher-level filters. This means carried state is also tested under new coefficients.
 */
#include "DspTestHelpers.h"
#include "dsp/DCBlocker.h"
#include "dsp/IIRSection.h"
#include "dsp/LinkwitzRileyFilters.h"
#include "dsp/ToneFilter.h"
#include "dsp/WaveShaperHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The library's IIR sections against the framework's own filters: every output sample
// and the state carried into later blocks must be identical to the last bit.

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using FrameworkFilter = juce::dsp::IIR::Filter<float>;
using FrameworkSection = juce::dsp::ProcessorDuplicator<FrameworkFilter, Coefficients>;

// Three channels sit beside mono and stereo, so any code that assumes one or two channels shows
// up.
constexpr int channelCounts[] = { 1, 2, 3 };
// The sizes 1 and 7 give blocks that are neither powers of two nor large, so the loops are
// compared on short, odd lengths as well as long ones.
constexpr int blockSizes[] = { 1, 7, 64, 512 };

// Loud noise, noise small enough for the states to fall into the snap-to-zero range,
// and silence, so that the snapped states matter for the blocks that follow.
constexpr float blockAmplitudes[] = { 0.5f, 1.0e-9f, 0.0f, 0.8f, 3.0e-8f, 0.25f };
// numBlocks is the length of the amplitude table. The cutoff and tone tables below are
// static-asserted to have this same length.
constexpr int numBlocks = (int) std::size (blockAmplitudes);

juce::AudioBuffer<float> makeInput (int numChannels, int numSamples, int block)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The seed depends on the block and the channel count, so each block has fresh noise and each
    // case can be repeated exactly. For example, block 1 with two channels uses seed 109 at
    // amplitude 1e-9.
    brazzle::test::fillWithNoise (buffer, 100 + block * 7 + numChannels, blockAmplitudes[block]);
    return buffer;
}

void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, const std::string& where)
{
    // This is an EXPECT, so a mismatch is recorded as non-fatal and the calling loops carry on.
    EXPECT_TRUE (brazzle::test::sameBits (juce::dsp::AudioBlock<const float> (actual), juce::dsp::AudioBlock<const float> (expected))) << where;
}

std::string describe (int numChannels, int blockSize, int block)
{
    // Builds the position label that failure messages carry.
    return std::to_string (numChannels) + " channels, blocks of " + std::to_string (blockSize) + ", block " + std::to_string (block);
}

// A stable section of the given order whose coefficients move with the block index.
std::array<float, 6> designSection (size_t order, int block, int stage)
{
    // The frequency steps through 60 times 3.1^k, where k = (block + stage) mod 6. That gives
    // about 60, 186, 577, 1787, 5541 and 17177 Hz, all below Nyquist at 48 kHz. Adjacent stages
    // take adjacent steps, and each block shifts them all by one.
    const auto frequency = 60.0 * std::pow (3.1, (double) ((block + stage) % 6));

    if (order == 1)
    {
        // The first-order design gives four values, padded here with zeros to fill the six-element
        // return.
        const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (48000.0, (float) frequency);
        return { c[0], c[1], c[2], c[3], 0.0f, 0.0f };
    }

    // Q grows with the stage (0.5, 0.8, 1.1), and the gain cycles with block mod 3 through 0.25,
    // 1.75 and 3.25.
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (48000.0, (float) frequency, 0.5f + 0.3f * (float) stage,
                                                                     0.25f + 1.5f * (float) (block % 3));
}

void assignSection (Coefficients& coefficients, size_t order, int block, int stage)
{
    // The array's size decides the order: four values make the Coefficients object first-order and
    // six make it second-order. So one object can change order between blocks while the section
    // and the reference still share it.
    const auto values = designSection (order, block, stage);

    if (order == 1)
        coefficients = std::array<float, 4> { values[0], values[1], values[2], values[3] };
    else
        coefficients = values;
}
} // namespace

//==============================================================================
// The block loops on their own, with every combination of stage count, orders that
// agree or differ between channels (and change in between blocks), and bypass.
TEST (IIRSection, BlockLoopsMatchTheFrameworkFilterInSeries)
{
    // order maps (block, channel, stage) to 1 or 2. bypassFirst bypasses only the first stage.
    struct Case
    {
        int numStages;
        std::function<size_t (int block, int channel, int stage)> order;
        bool bypassFirst;
        const char* name;
    };

    // Each case maps to one of the switch labels below through 2 × numStages + bypass, which gives
    // values from 2 to 6. No case has three bypassed stages, so label 7 never arises.
    const Case cases[] = {
        { 1, [] (int, int, int) { return (size_t) 2; }, false, "one second-order stage" },
        { 1, [] (int, int, int) { return (size_t) 1; }, false, "one first-order stage" },
        { 1, [] (int, int, int) { return (size_t) 1; }, true, "one bypassed first-order stage" },
        { 2, [] (int, int, int) { return (size_t) 2; }, false, "two second-order stages" },
        { 2, [] (int, int, int) { return (size_t) 2; }, true, "two stages, the first bypassed" },
        { 3, [] (int, int, int) { return (size_t) 2; }, false, "three second-order stages" },
        { 3, [] (int block, int, int stage) { return (size_t) ((block + stage) % 2 == 0 ? 2 : 1); }, false, "orders changing between blocks" },
        { 2, [] (int, int channel, int) { return (size_t) (channel == 1 ? 1 : 2); }, true, "orders differing between channels" },
    };

    for (const auto& c : cases)
    {
        for (const auto numChannels : channelCounts)
        {
            for (const auto blockSize : blockSizes)
            {
                // Each channel and stage gets its own reference-counted Coefficients object,
                // shared by the library section and the framework filter. Reassigning it between
                // blocks therefore changes both at once.
                std::vector<Coefficients::Ptr> coefficients;
                std::vector<qv::detail::IIRSection<float>> sections;
                std::vector<std::unique_ptr<FrameworkFilter>> references;

                // The layout is channel-major: index (channel, stage) = channel × numStages +
                // stage. For example, channel 1, stage 2 of three is entry 5.
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    for (int stage = 0; stage < c.numStages; ++stage)
                    {
                        coefficients.push_back (new Coefficients());
                        assignSection (*coefficients.back(), c.order (0, channel, stage), 0, stage);
                        sections.emplace_back (coefficients.back());
                        references.push_back (std::make_unique<FrameworkFilter> (coefficients.back()));
                    }
                }

                auto index = [&] (size_t channel, size_t stage) { return channel * (size_t) c.numStages + stage; };
                // processSections reaches a channel's stage only through this accessor, so it does
                // not depend on how the test stores the sections.
                auto sectionFor = [&] (size_t channel, size_t stage) -> qv::detail::IIRSection<float>& { return sections[index (channel, stage)]; };

                for (int block = 0; block < numBlocks; ++block)
                {
                    // Coefficients, and in some cases orders, are reassigned before every block
                    // including block 0. Both implementations then run the state left by the
                    // previous block under the new design.
                    for (int channel = 0; channel < numChannels; ++channel)
                        for (int stage = 0; stage < c.numStages; ++stage)
                            assignSection (*coefficients[index ((size_t) channel, (size_t) stage)], c.order (block, channel, stage), block, stage);

                    const auto input = makeInput (numChannels, blockSize, block);
                    juce::AudioBuffer<float> actual (numChannels, blockSize), expected (numChannels, blockSize);
                    // Cleared, so the out-of-place loop writes into a buffer with known contents.
                    actual.clear();

                    const juce::dsp::AudioBlock<const float> inputBlock (input);
                    juce::dsp::AudioBlock<float> actualBlock (actual);

                    // The stage count and bypass flag are template arguments, so the run-time case
                    // is mapped to its instantiation. For example, two stages with the first
                    // bypassed gives 2 × 2 + 1 = 5.
                    switch (c.numStages * 2 + (c.bypassFirst ? 1 : 0))
                    {
                        case 2: qv::detail::processSections<float, 1, false> (sectionFor, inputBlock, actualBlock); break;
                        case 3: qv::detail::processSections<float, 1, true> (sectionFor, inputBlock, actualBlock); break;
                        case 4: qv::detail::processSections<float, 2, false> (sectionFor, inputBlock, actualBlock); break;
                        case 5: qv::detail::processSections<float, 2, true> (sectionFor, inputBlock, actualBlock); break;
                        case 6: qv::detail::processSections<float, 3, false> (sectionFor, inputBlock, actualBlock); break;
                        // FAIL is fatal and returns from the test at once.
                        default: FAIL() << "no such case";
                    }

                    // The reference runs each channel on its own, stage after stage, on
                    // single-channel views of the expected buffer.
                    for (int channel = 0; channel < numChannels; ++channel)
                    {
                        juce::dsp::AudioBlock<const float> channelInput = inputBlock.getSingleChannelBlock ((size_t) channel);
                        auto channelOutput = juce::dsp::AudioBlock<float> (expected).getSingleChannelBlock ((size_t) channel);

                        for (int stage = 0; stage < c.numStages; ++stage)
                        {
                            auto& reference = *references[index ((size_t) channel, (size_t) stage)];

                            // Only the first stage reads the input out of place and carries the
                            // bypass flag. Every later stage filters, in place, whatever the first
                            // stage left in the output.
                            if (stage == 0)
                            {
                                juce::dsp::ProcessContextNonReplacing<float> context (channelInput, channelOutput);
                                context.isBypassed = c.bypassFirst;
                                reference.process (context);
                            }
                            else
                            {
                                reference.process (juce::dsp::ProcessContextReplacing<float> (channelOutput));
                            }
                        }
                    }

                    expectIdentical (actual, expected, std::string (c.name) + ", " + describe (numChannels, blockSize, block));

                    // Only a fatal failure ends the run here. A mismatch from expectIdentical is
                    // non-fatal, so the loops continue through every case.
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

//==============================================================================
// Both crossover branches against two framework sections in series, with the cutoff
// moving between blocks, in place, out of place and bypassed.
// A cutoff change glides the branch's coefficients, while the framework sections can only
// swap theirs at once, so the two run with different coefficients during a glide. After
// each change the glide is run to its end and the history of both is cleared; a noise
// block then starts both from the same state, and every block of the same cutoff after
// it carries state (and its snapping to zero) across blocks. Each cutoff's settled
// behaviour is so compared bit for bit, which also shows that the glide ends exactly on
// the recipe's coefficients.
TEST (LinkwitzRiley, BranchesMatchTwoFrameworkSectionsInSeries)
{
    // Repeating 1800 and 9000 gives blocks that keep the cutoff and carry state. The other blocks
    // change it and start a glide; for example, block 2 moves from 1800 to 250 Hz.
    constexpr float cutoffs[] = { 1800.0f, 1800.0f, 250.0f, 9000.0f, 9000.0f, 40.0f };
    static_assert (std::size (cutoffs) == (size_t) numBlocks);

    enum class Mode { inPlace, outOfPlace, bypassed };

    for (const auto mode : { Mode::inPlace, Mode::outOfPlace, Mode::bypassed })
    {
        for (const auto highpass : { false, true })
        {
            for (const auto numChannels : channelCounts)
            {
                for (const auto blockSize : blockSizes)
                {
                    const auto spec = brazzle::test::makeSpec (48000.0, blockSize, numChannels);
                    qv::LinkwitzRileyLowpass<float> low;
                    qv::LinkwitzRileyHighpass<float> high;
                    low.prepare (spec);
                    high.prepare (spec);

                    // Two framework sections in series stand for one branch. Both receive the
                    // branch's section 0 coefficients below.
                    FrameworkSection first, second;
                    first.prepare (spec);
                    second.prepare (spec);

                    // Runs the chosen branch and the framework pair over copies of the same input,
                    // then compares the two outputs bit for bit. The branch's state and the
                    // sections' states all advance by one block.
                    auto compare = [&] (const juce::AudioBuffer<float>& input, const std::string& where)
                    {
                        auto actual = input;
                        auto expected = input;

                        juce::dsp::AudioBlock<float> actualBlock (actual), expectedBlock (expected);
                        juce::AudioBuffer<float> outOfPlace (numChannels, blockSize);
                        outOfPlace.clear();
                        juce::dsp::AudioBlock<float> outOfPlaceBlock (outOfPlace);
                        const juce::dsp::AudioBlock<const float> inputBlock (input);

                        // This lambda is generic because the low-pass and high-pass branches have
                        // different types.
                        auto run = [&] (auto& branch)
                        {
                            if (mode == Mode::inPlace)
                            {
                                branch.process (juce::dsp::ProcessContextReplacing<float> (actualBlock));
                            }
                            else
                            {
                                juce::dsp::ProcessContextNonReplacing<float> context (inputBlock, outOfPlaceBlock);
                                context.isBypassed = mode == Mode::bypassed;
                                branch.process (context);
                                // The out-of-place result is copied back, so actual holds the
                                // branch's output in every mode.
                                actual.makeCopyOf (outOfPlace);
                            }
                        };

                        if (highpass)
                            run (high);
                        else
                            run (low);

                        // The first framework section gets the same kind of context and the same
                        // bypass flag as the branch. The second always runs in place on the first
                        // section's result.
                        if (mode == Mode::inPlace)
                        {
                            first.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
                        }
                        else
                        {
                            juce::dsp::ProcessContextNonReplacing<float> context (inputBlock, expectedBlock);
                            context.isBypassed = mode == Mode::bypassed;
                            first.process (context);
                        }

                        second.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));

                        expectIdentical (actual, expected, (highpass ? "high-pass, " : "low-pass, ")
                                                               + std::string ("mode ") + std::to_string ((int) mode) + ", " + where);
                    };

                    // Feeds noise chunks until the glide ends. The ASSERT caps the glide at 384
                    // samples (8 ms at 48 kHz): with blocks of 512 only one chunk is allowed, and
                    // with blocks of 7 up to 55. An ASSERT leaves only this lambda, which is why
                    // the caller then checks HasFatalFailure.
                    auto finishGlide = [&] (auto& branch)
                    {
                        juce::AudioBuffer<float> scratch (numChannels, blockSize);

                        for (int chunk = 0; branch.isGliding(); ++chunk)
                        {
                            ASSERT_LT (chunk * blockSize, 48000 * 8 / 1000) << "the glide outlasts 8 ms";
                            brazzle::test::fillWithNoise (scratch, 7000 + chunk, 0.5f);
                            juce::dsp::AudioBlock<float> scratchBlock (scratch);
                            branch.process (juce::dsp::ProcessContextReplacing<float> (scratchBlock));
                        }
                    };

                    for (int block = 0; block < numBlocks; ++block)
                    {
                        // Block 0 sets the cutoff for the first time, and a glide is expected only
                        // when the cutoff differs from the previous block's.
                        const auto changed = block > 0 && cutoffs[block] != cutoffs[block - 1];
                        low.setCutoff (cutoffs[block]);
                        high.setCutoff (cutoffs[block]);
                        EXPECT_EQ (high.isGliding(), changed);
                        EXPECT_EQ (low.isGliding(), changed);

                        // These are the coefficients the glide ends on, read straight after
                        // setCutoff. The framework sections switch to them at once.
                        const auto& designed = highpass ? high.getSectionCoefficients (0) : low.getSectionCoefficients (0);
                        *first.state = designed;
                        *second.state = designed;

                        // During a glide the branch runs coefficients the framework sections never
                        // have, so the glide is run out on scratch noise instead of being
                        // compared. Resetting all four then removes the history that differs.
                        if (changed)
                        {
                            finishGlide (low);
                            finishGlide (high);

                            if (HasFatalFailure())
                                return;

                            low.reset();
                            high.reset();
                            first.reset();
                            second.reset();

                            // A fresh noise block, seeded with 900 + block, compares both sides
                            // from the same cleared state at the new cutoff.
                            juce::AudioBuffer<float> settling (numChannels, blockSize);
                            brazzle::test::fillWithNoise (settling, 900 + block, 0.5f);
                            compare (settling, "settling block before " + describe (numChannels, blockSize, block));

                            if (HasFatalFailure())
                                return;
                        }

                        // Every block is compared. When the cutoff is unchanged, both sides carry
                        // state over from the previous comparison.
                        compare (makeInput (numChannels, blockSize, block), describe (numChannels, blockSize, block));

                        if (HasFatalFailure())
                            return;
                    }
                }
            }
        }
    }
}

//==============================================================================
TEST (DCBlocker, MatchesTheFrameworkFirstOrderHighPass)
{
    for (const auto bypassed : { false, true })
    {
        for (const auto numChannels : channelCounts)
        {
            for (const auto blockSize : blockSizes)
            {
                // This test runs at 44.1 kHz, unlike the 48 kHz used above.
                const auto spec = brazzle::test::makeSpec (44100.0, blockSize, numChannels);
                qv::DCBlocker<float> blocker;
                blocker.prepare (spec);

                // The reference is a first-order high-pass at 5 Hz. Its shared state is assigned
                // before prepare, which builds the per-channel filters from it.
                FrameworkSection reference;
                *reference.state = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderHighPass (spec.sampleRate, 5.0f);
                reference.prepare (spec);

                for (int block = 0; block < numBlocks; ++block)
                {
                    // The DC offset scales with the block's amplitude. For example, block 0 gets
                    // +0.15, and the silent block 2 stays at zero.
                    auto input = makeInput (numChannels, blockSize, block);

                    // An offset keeps the slow state busy across the blocks.
                    for (int channel = 0; channel < numChannels; ++channel)
                        juce::FloatVectorOperations::add (input.getWritePointer (channel), 0.3f * blockAmplitudes[block], blockSize);

                    auto actual = input;
                    auto expected = input;
                    juce::dsp::AudioBlock<float> actualBlock (actual), expectedBlock (expected);

                    juce::dsp::ProcessContextReplacing<float> actualContext (actualBlock), expectedContext (expectedBlock);
                    // Both get the same replacing context with the same bypass flag, so the
                    // bypassed case also has to match bit for bit.
                    actualContext.isBypassed = bypassed;
                    expectedContext.isBypassed = bypassed;
                    blocker.process (actualContext);
                    reference.process (expectedContext);

                    expectIdentical (actual, expected, std::string (bypassed ? "bypassed, " : "") + describe (numChannels, blockSize, block));

                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

//==============================================================================
namespace
{
/** One framework filter per band and channel of the tone filter, sharing its coefficients,
    in band order. */
std::vector<std::unique_ptr<FrameworkFilter>> frameworkFiltersFor (qv::ToneFilter<float>& tone)
{
    // Filters are pushed band by band, with channels inner, so an entry's index is band ×
    // numChannels + channel; runReferences relies on this. Each filter holds the channel's own
    // coefficients pointer, so the tone filter's coefficient updates reach it directly.
    std::vector<std::unique_ptr<FrameworkFilter>> references;

    for (auto* band : tone.bands)
    {
        for (auto* channel : band->channels)
        {
            references.push_back (std::make_unique<FrameworkFilter> (channel->coefficients));
            // Clears the history, so the references start from silence.
            references.back()->reset();
        }
    }

    return references;
}

/** The block through the framework filters, band after band, each channel by its own. */
void runReferences (std::vector<std::unique_ptr<FrameworkFilter>>& references, juce::dsp::AudioBlock<float>& block)
{
    const auto numChannels = block.getNumChannels();

    // The band-major order runs every channel of one band before the next band, so each band
    // filters the previous band's output. For example, with two channels, index 3 is band 1,
    // channel 1.
    for (size_t index = 0; index < references.size(); ++index)
    {
        auto channelBlock = block.getSingleChannelBlock (index % numChannels);
        references[index]->process (juce::dsp::ProcessContextReplacing<float> (channelBlock));
    }
}
} // namespace

//==============================================================================
// The tone filter's settled bands against one framework filter per band and channel,
// each sharing that band's coefficients; the tone moves between blocks without a glide.
TEST (ToneFilter, SettledBandsMatchFrameworkFiltersInSeries)
{
    // 0.3 is repeated so that a block runs with an unchanged tone and carried state. The others
    // jump between the extremes 0.0 and 1.0 and values between them.
    constexpr float tones[] = { 0.3f, 0.3f, 0.0f, 1.0f, 0.65f, 0.5f };
    static_assert (std::size (tones) == (size_t) numBlocks);

    for (const auto numChannels : channelCounts)
    {
        for (const auto blockSize : blockSizes)
        {
            const auto spec = brazzle::test::makeSpec (96000.0, blockSize, numChannels);
            qv::ToneFilter<float> tone;
            tone.prepare (spec);

            auto references = frameworkFiltersFor (tone);

            for (int block = 0; block < numBlocks; ++block)
            {
                // The tone changes between blocks. Every channel's gain is reset and its
                // coefficients recomputed before processing, and the ASSERT requires that the
                // channel then takes its whole-block section path, which the framework filters can
                // match.
                tone.setTone (tones[block]);

                for (auto* band : tone.bands)
                {
                    for (auto* channel : band->channels)
                    {
                        channel->gain.reset (spec.sampleRate);
                        channel->updateCoefficients();
                        ASSERT_TRUE (channel->runsWholeBlockSection());
                    }
                }

                const auto input = makeInput (numChannels, blockSize, block);
                auto actual = input;
                auto expected = input;
                juce::dsp::AudioBlock<float> actualBlock (actual), expectedBlock (expected);

                tone.process (juce::dsp::ProcessContextReplacing<float> (actualBlock));

                runReferences (references, expectedBlock);

                expectIdentical (actual, expected, describe (numChannels, blockSize, block));

                if (HasFatalFailure())
                    return;
            }
        }
    }
}

//==============================================================================
// At the tone's middle position the shelves are flat, and once their states have come
// to rest they are skipped; going in and out of that gives the framework filters'
// results bit for bit. No input sample is an exact zero, whose sign the skipped shelf
// may hand on differently.
TEST (ToneFilter, FlatShelvesAtRestAreSkippedWithTheFrameworkFiltersResults)
{
    // Runs of 0.5 keep the shelves flat for several blocks so their states can come to rest and be
    // skipped. 0.3 and 0.9 take them out of that again. The amplitudes 1e-9 and 3e-8 let states
    // decay into the snap-to-zero range.
    constexpr float tones[] = { 0.5f, 0.5f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f, 0.5f, 0.5f, 0.5f };
    constexpr float amplitudes[] = { 0.5f, 0.3f, 0.5f, 0.4f, 1.0e-9f, 0.6f, 0.2f, 0.5f, 3.0e-8f, 0.5f, 0.4f };
    static_assert (std::size (tones) == std::size (amplitudes));

    for (const auto numChannels : channelCounts)
    {
        // Only two block sizes are used here, and both are long enough for states to settle within
        // a few blocks.
        for (const auto blockSize : { 64, 512 })
        {
            const auto spec = brazzle::test::makeSpec (96000.0, blockSize, numChannels);
            qv::ToneFilter<float> tone;
            tone.prepare (spec);

            auto references = frameworkFiltersFor (tone);

            for (size_t block = 0; block < std::size (tones); ++block)
            {
                tone.setTone (tones[block]);

                for (auto* band : tone.bands)
                    for (auto* channel : band->channels)
                    {
                        // As above, the coefficients are recomputed with the gain reset, so no
                        // glide runs inside the block.
                        channel->gain.reset (spec.sampleRate);
                        channel->updateCoefficients();
                    }

                juce::AudioBuffer<float> input (numChannels, blockSize);
                brazzle::test::fillWithNoise (input, 300 + (int) block, amplitudes[block]);

                // A noise sample that lands on exactly zero is replaced by the block's amplitude,
                // so no input sample is an exact zero.
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int n = 0; n < blockSize; ++n)
                        if (input.getSample (channel, n) == 0.0f)
                            input.setSample (channel, n, amplitudes[block]);

                auto actual = input;
                auto expected = input;
                juce::dsp::AudioBlock<float> actualBlock (actual), expectedBlock (expected);
                tone.process (juce::dsp::ProcessContextReplacing<float> (actualBlock));

                runReferences (references, expectedBlock);

                expectIdentical (actual, expected, describe (numChannels, blockSize, (int) block));

                if (HasFatalFailure())
                    return;
            }
        }
    }
}

//==============================================================================
// A settled shaper's block loop against its curve called sample by sample, over inputs
// that reach the clamps, the fold-back's remainder branch and the non-finite values.
TEST (WaveShaper, BlockLoopMatchesTheCurveSampleBySample)
{
    using Shaper = qv::WaveShaperHelpers::SingleChannelWaveShaper<float>;

    // 4099 samples with random sign and magnitudes spread log-uniformly between 1e-3 and 1e3,
    // since 6u - 3 lies in [-3, 3).
    std::vector<float> input (4099);
    juce::Random random (31);

    for (auto& x : input)
        x = (2.0f * random.nextFloat() - 1.0f) * std::pow (10.0f, 6.0f * random.nextFloat() - 3.0f);

    // The first six samples are overwritten with both infinities, NaNs of both signs, negative
    // zero and a very large finite value. Comparing bits tells the NaN signs and the zero sign
    // apart.
    input[0] = std::numeric_limits<float>::infinity();
    input[1] = -std::numeric_limits<float>::infinity();
    input[2] = std::numeric_limits<float>::quiet_NaN();
    input[3] = -0.0f;
    input[4] = 1.0e30f;
    input[5] = -std::numeric_limits<float>::quiet_NaN();

    for (int type = 0; type < Shaper::numCurves; ++type)
    {
        Shaper shaper;
        // The sample rate and curve are set directly on the shaper, with no prepare call.
        shaper.sampleRate = 48000.0f;
        shaper.currentType = type;

        // Lengths 1, 7 and the full input. The same shaper is reused for all three.
        for (const auto length : { (size_t) 1, (size_t) 7, input.size() })
        {
            auto actual = std::vector<float> (input.begin(), input.begin() + (std::ptrdiff_t) length);
            // Processed in place. The reference below reads the untouched input vector.
            shaper.process (actual.data(), actual.size());

            // The expected value is the type's curve applied to one sample at a time. The ASSERT
            // stops the test at the first bit that differs.
            for (size_t n = 0; n < length; ++n)
                ASSERT_EQ (brazzle::test::bitsOf (actual[n]), brazzle::test::bitsOf (shaper.curves[(size_t) type] (input[n])))
                    << "curve " << type << ", length " << length << ", sample " << n << " (input " << input[n] << ")";
        }
    }
}
