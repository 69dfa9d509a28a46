/*
 * Checks the filter classes against reference results: biquad coefficients against the framework's
 * coefficient makers, state-variable types against a hand-written recursion, the allpass cascade
 * against 32 plainly written sections, the two crossover bands against each other and their
 * coefficient recipes, and the DC blocker against its first-order recipe. Most checks compare bit
 * for bit with ASSERT_EQ or EXPECT_EQ, so any reordering of floating-point steps in the filters
 * will fail them. Filters are always prepared through makeSpec before any coefficient or sample is
 * read. Streaming tests feed sub-blocks in order, and the references are advanced on the same
 * schedule, sample for sample.
 */
#include "DspTestHelpers.h"
#include "dsp/BiquadFilter.h"
#include "dsp/DCBlocker.h"
#include "dsp/FirstOrderAllpassCascade.h"
#include "dsp/LinkwitzRileyFilters.h"

#include <gtest/gtest.h>

using brazzle::test::makeSpec;

namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// Compares coefficient arrays element by element with exact float equality, after first requiring
// that both arrays have the same length.
void expectSameCoefficients (const Coefficients& actual, const Coefficients& expected)
{
    // A failing ASSERT returns from this helper at once, so the loop below never indexes past the
    // shorter array.
    ASSERT_EQ (actual.coefficients.size(), expected.coefficients.size());

    for (int i = 0; i < actual.coefficients.size(); ++i)
        EXPECT_EQ (actual.coefficients[i], expected.coefficients[i]) << "coefficient " << i;
}

// One parameterised case: the filter type number, plus the sample rate and settings passed both to
// qv::BiquadFilter and to the matching framework maker.
struct RecipeCase
{
    // Only 3 to 6 appear here. frameworkCoefficients maps 3 to notch, 4 to peak and 5 to low
    // shelf, and anything else to high shelf.
    int type;
    double sampleRate;
    float frequency, q, gain;
};

// Every case is compared bit for bit with the framework's own coefficient makers.
const RecipeCase recipeCases[] = {
    { 3, 48000.0,  1000.0f,  0.70710677f, 1.0f },
    { 3, 192000.0, 60.0f,    4.0f,        1.0f },
    { 4, 48000.0,  500.0f,   0.70710677f, 0.5011872f },
    { 4, 176400.0, 500.0f,   2.0f,        3.0f },
    { 4, 48000.0,  1.0f,     0.70710677f, 0.25f },
    { 5, 48000.0,  250.0f,   0.70710677f, 1.9952623f },
    { 5, 96000.0,  250.0f,   0.5f,        0.1f },
    { 6, 48000.0,  2500.0f,  0.70710677f, 0.5011872f },
    { 6, 192000.0, 2500.0f,  1.0f,        4.0f },
};

// Found by gtest through argument-dependent lookup, so a failing case prints its fields rather
// than raw bytes.
void PrintTo (const RecipeCase& c, std::ostream* os)
{
    *os << "type " << c.type << " at " << c.sampleRate << " Hz, f " << c.frequency << ", Q " << c.q << ", gain " << c.gain;
}

// Notch ignores the gain field. Any type other than 3, 4 or 5 falls through to the high-shelf
// maker.
Coefficients::Ptr frameworkCoefficients (const RecipeCase& c)
{
    switch (c.type)
    {
        case 3:  return Coefficients::makeNotch (c.sampleRate, c.frequency, c.q);
        case 4:  return Coefficients::makePeakFilter (c.sampleRate, c.frequency, c.q, c.gain);
        case 5:  return Coefficients::makeLowShelf (c.sampleRate, c.frequency, c.q, c.gain);
        default: return Coefficients::makeHighShelf (c.sampleRate, c.frequency, c.q, c.gain);
    }
}

class BiquadRecipes : public ::testing::TestWithParam<RecipeCase> {};
} // namespace

TEST_P (BiquadRecipes, MatchTheFrameworkMakersBitForBit)
{
    const auto c = GetParam();
    // Constructor arguments are type, frequency, Q and gain. Coefficients exist only after
    // prepare, which needs the sample rate.
    qv::BiquadFilter<float> filter (c.type, c.frequency, c.q, c.gain);
    filter.prepare (makeSpec (c.sampleRate, 256, 2));

    // Every channel gets its own coefficient object, and each must equal a freshly made framework
    // set.
    for (auto* channel : filter.channels)
        expectSameCoefficients (*channel->coefficients, *frameworkCoefficients (c));
}

// Builds a gtest-legal name from the type label, the case index and the rate. For example, the
// third case gives "Peak2_48000Hz". The index keeps names unique when the type and rate repeat.
std::string recipeName (const ::testing::TestParamInfo<RecipeCase>& info)
{
    // Slots 0 to 2 are blank because only types 3 to 6 are indexed here.
    static const char* const types[] = { "", "", "", "Notch", "Peak", "LowShelf", "HighShelf" };
    return types[info.param.type] + std::to_string (info.index) + "_" + std::to_string ((int) info.param.sampleRate) + "Hz";
}

// Runs BiquadRecipes once for every entry in recipeCases, named by recipeName.
INSTANTIATE_TEST_SUITE_P (Filters, BiquadRecipes, ::testing::ValuesIn (recipeCases), recipeName);

// For peak and shelf types, a 1 Hz setting must give exactly the coefficients of 2 Hz. That is,
// the frequency is raised to a 2 Hz floor before the recipe is applied.
TEST (BiquadFilter, PeakAndShelfFrequenciesBelowTwoHertzCountAsTwoHertz)
{
    for (const int type : { 4, 5, 6 })
    {
        qv::BiquadFilter<float> atOne (type, 1.0f, 0.7f, 2.0f), atTwo (type, 2.0f, 0.7f, 2.0f);
        atOne.prepare (makeSpec (48000.0, 64, 1));
        atTwo.prepare (makeSpec (48000.0, 64, 1));
        expectSameCoefficients (*atOne.channels[0]->coefficients, *atTwo.channels[0]->coefficients);
    }

    // The notch is not floored: its first coefficient differs between 1 Hz and 2 Hz.
    qv::BiquadFilter<float> notchAtOne (3, 1.0f, 0.7f, 1.0f), notchAtTwo (3, 2.0f, 0.7f, 1.0f);
    notchAtOne.prepare (makeSpec (48000.0, 64, 1));
    notchAtTwo.prepare (makeSpec (48000.0, 64, 1));
    EXPECT_NE (notchAtOne.channels[0]->coefficients->coefficients[0], notchAtTwo.channels[0]->coefficients->coefficients[0]);
}

TEST (BiquadFilter, PeakAndShelvesWithUnityGainAreFlat)
{
    for (const int type : { 4, 5, 6 })
    {
        qv::BiquadFilter<float> filter (type, 700.0f, 0.70710677f, 1.0f);
        filter.prepare (makeSpec (48000.0, 64, 1));

        // Steps by a factor of 1.3 from 20 Hz up to just below 20 kHz. At unity gain, every probed
        // magnitude must be 1 within 1e-5.
        for (double f = 20.0; f < 20000.0; f *= 1.3)
            EXPECT_NEAR (filter.channels[0]->coefficients->getMagnitudeForFrequency (f, 48000.0), 1.0, 1.0e-5) << type << " at " << f;
    }
}

TEST (BiquadFilter, StateVariableTypesFollowTheTopologyPreservingRecursion)
{
    struct Case { int type; double sampleRate; float frequency, q; };
    const Case cases[] = { { 0, 48000.0, 1000.0f, 0.70710677f }, { 1, 96000.0, 200.0f, 2.0f }, { 2, 44100.0, 5000.0f, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        qv::BiquadFilter<float> filter (c.type, c.frequency, c.q, 1.0f);
        filter.prepare (makeSpec (c.sampleRate, 512, 1));

        // Reads the parameters the filter computed, so the recursion below uses exactly its float
        // values.
        const auto& parameters = *filter.channels[0]->svf.parameters;
        // g and R2 must match these single-precision values exactly. h is only checked within
        // 1e-7, because it is rebuilt here in double.
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * c.frequency / c.sampleRate);
        const auto r2 = (float) (1.0 / c.q);
        EXPECT_EQ (parameters.g, g);
        EXPECT_EQ (parameters.R2, r2);
        EXPECT_NEAR (parameters.h, 1.0 / ((double) g * g + (double) r2 * g + 1.0), 1.0e-7);

        juce::AudioBuffer<float> buffer (1, 512);
        brazzle::test::fillWithNoise (buffer, 11);
        const auto input = buffer;
        juce::dsp::AudioBlock<float> block (buffer);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));

        // Both states start at zero, as the filter's own state does after prepare.
        float s1 = 0.0f, s2 = 0.0f;

        for (int n = 0; n < 512; ++n)
        {
            const auto x = input.getSample (0, n);
            // The order matters: highpass first, then bandpass and state 1, then lowpass and state
            // 2. Changing it alters the rounding, and the bit-exact comparison would fail.
            const auto yHP = (x - s1 * parameters.R2 - s1 * parameters.g - s2) * parameters.h;
            const auto yBP = yHP * parameters.g + s1;
            s1 = yHP * parameters.g + yBP;
            const auto yLP = yBP * parameters.g + s2;
            s2 = yBP * parameters.g + yLP;

            const auto expected = c.type == 0 ? yLP : (c.type == 1 ? yHP : yBP);
            ASSERT_EQ (buffer.getSample (0, n), expected) << n;
        }
    }
}

// Raising a peak filter's gain must start a 1536-sample glide whose coefficients are rebuilt on a
// four-sample schedule.
TEST (BiquadFilter, GainGlideRecomputesEveryFourthSampleAndLandsAfter1536Samples)
{
    constexpr double sampleRate = 192000.0;
    qv::BiquadFilter<float> filter (4, 500.0f, 0.70710677f, 1.0f);
    filter.prepare (makeSpec (sampleRate, 4096, 1));

    filter.gain = 2.0f;
    // The new gain is only picked up here. Assigning the field alone does not start the glide.
    filter.updateInternalParameters();

    auto& channel = *filter.channels[0];
    // A countdown of 1536 equals the one consumed at the block start plus the 1535 processed
    // samples, so the glide ends exactly with this block.
    ASSERT_EQ (channel.gain.getCountdown(), 1536);

    // A reference built from the framework's filter, fed coefficients on the same schedule.
    qv::PoleSmoothedValue<float> gain (8.0f, 1.0f);
    // Must match the filter's rate, or the reference glide would take a different number of steps.
    gain.reset (sampleRate);
    gain.setTargetValue (2.0f);
    juce::dsp::IIR::Filter<float> reference (Coefficients::makePeakFilter (sampleRate, 500.0f, 0.70710677f, 1.0f));
    reference.reset();
    // Each recompute pulls one smoothed value and rebuilds the reference coefficients from it.
    auto recompute = [&] { *reference.coefficients = *Coefficients::makePeakFilter (sampleRate, 500.0f, 0.70710677f, gain.getNextValue()); };

    juce::AudioBuffer<float> buffer (1, 1535);
    brazzle::test::fillWithNoise (buffer, 5);
    const auto input = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Mirrors the block start, which takes the first glide step before sample 0.
    recompute();
    int counter = 4;

    for (int n = 0; n < 1535; ++n)
    {
        ASSERT_EQ (buffer.getSample (0, n), reference.processSample (input.getSample (0, n))) << n;

        // Trace: after samples 0, 1 and 2 the counter falls from 4 to 1 while the gain advances
        // unused. After sample 3 the counter is below 2, so the coefficients are rebuilt for
        // sample 4. Every sample consumes exactly one value either way.
        if (counter < 2) { recompute(); counter = 4; }
        else             { gain.getNextValue(); --counter; }
    }

    // The block start took one step and the 1535 samples the rest.
    EXPECT_FALSE (channel.gain.isSmoothing());
    // The glide must land exactly on the target, not merely near it.
    EXPECT_EQ (channel.gain.getCurrentValue(), 2.0f);
}

TEST (BiquadFilter, UnchangedGainKeepsTheWholeBlockPath)
{
    qv::BiquadFilter<float> filter (5, 250.0f, 0.70710677f, 0.5f);
    filter.prepare (makeSpec (48000.0, 256, 2));

    // A gain change of one part in ten million, small enough that no glide should start.
    filter.gain = 0.5f + 1.0e-7f;
    // Guards against the offset rounding away, which would make the test pass trivially.
    ASSERT_NE (filter.gain, 0.5f);
    filter.updateInternalParameters();
    EXPECT_FALSE (filter.channels[0]->gain.isSmoothing());

    const auto before = filter.channels[0]->coefficients->coefficients;
    // The framework filter takes ownership of this copy through the reference-counted Ptr, so
    // later changes to the filter's coefficients cannot reach it.
    juce::dsp::IIR::Filter<float> reference (new Coefficients (*filter.channels[0]->coefficients));
    reference.reset();

    juce::AudioBuffer<float> buffer (2, 256);
    brazzle::test::fillWithNoise (buffer, 9);
    const auto input = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));

    // Neither the coefficients nor, as the loop below shows, the output may move. The tiny change
    // is ignored altogether.
    EXPECT_EQ (filter.channels[0]->coefficients->coefficients, before);

    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (buffer.getSample (0, n), reference.processSample (input.getSample (0, n))) << n;
}

// prepare resizes the channel list to the spec's channel count, both growing and shrinking it.
TEST (BiquadFilter, PrepareMatchesTheChannelCount)
{
    qv::BiquadFilter<float> filter (4, 500.0f, 0.7f, 1.0f);
    filter.prepare (makeSpec (48000.0, 64, 3));
    EXPECT_EQ (filter.channels.size(), 3);

    filter.prepare (makeSpec (48000.0, 64, 1));
    EXPECT_EQ (filter.channels.size(), 1);
}

//==============================================================================
namespace
{
using Cascade = qv::FirstOrderAllpassCascade<float>;
using ModulationSource = brazzle::test::FixedModulationSource<qv::ModulationSource<float>>;

/** The 32 sections written out plainly, for one channel with a constant coefficient. */
std::vector<float> referenceCascade (const float* input, int numSamples, const std::vector<float>& coefficients)
{
    // Each of the 32 entries in state is the memory of one first-order section, starting at zero.
    std::vector<float> output ((size_t) numSamples);
    float state[32] = {};

    for (int n = 0; n < numSamples; ++n)
    {
        auto x = input[n];
        const auto a = coefficients[(size_t) n];

        for (auto& s : state)
        {
            // One allpass section: y = a·x + s, then s = x − a·y. With a = 0, y is the previous
            // input, so each section delays by one sample.
            const auto y = a * x + s;
            s = x - a * y;
            x = y;
        }

        output[(size_t) n] = x;
    }

    return output;
}

/** Every channel of the processed buffer against the plain sections, their coefficient
    being the depth of each sample times that channel's modulation, clipped. */
void expectReferenceCascade (const juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& input,
                             const std::vector<float>& amounts, const juce::AudioBuffer<float>& modulation)
{
    // Coefficients are rebuilt per channel, because each channel has its own modulation signal.
    const auto total = input.getNumSamples();

    for (int channel = 0; channel < input.getNumChannels(); ++channel)
    {
        std::vector<float> coefficients ((size_t) total);

        // The clip bound 0.97 is the same one the cascade tests name, applied to depth times
        // modulation for every sample.
        for (int n = 0; n < total; ++n)
            coefficients[(size_t) n] = juce::jlimit (-0.97f, 0.97f, amounts[(size_t) n] * modulation.getSample (channel, n));

        const auto expected = referenceCascade (input.getReadPointer (channel), total, coefficients);

        for (int n = 0; n < total; ++n)
            ASSERT_EQ (processed.getSample (channel, n), expected[(size_t) n]) << channel << ", " << n;
    }
}

// Ties a fixed modulation buffer to the cascade's first subscription and prepares the cascade for
// the given channel count and block size.
struct CascadeRig
{
    CascadeRig (int numChannels, int numSamples, int maximumBlockSize)
        : source (numChannels, numSamples)
    {
        // The subscription is added before prepare, the order every rig here uses.
        cascade.subscriptions.add (new qv::ModulationSubscription<float> ("@mod/SignalFollower", &source));
        cascade.prepare (makeSpec (48000.0, maximumBlockSize, numChannels));
    }

    void publish (size_t offset, size_t length)
    {
        // Points the subscription at the modulation samples that line up with the audio about to
        // be processed. It must be called before every process call.
        cascade.subscriptions[0]->block = source.getBlock().getSubBlock (offset, length);
    }

    ModulationSource source;
    Cascade cascade;
};
} // namespace

// A zero product of depth and modulation makes every coefficient 0, which turns the 32 sections
// into a pure 32-sample delay.
TEST (FirstOrderAllpassCascade, WithoutModulationIsA32SampleDelay)
{
    struct Case { float amount; float modulation; };
    // One case zeroes the depth and the other zeroes the modulation. Either way, the product is 0.
    const Case cases[] = { { 0.0f, 0.8f }, { 6.0f, 0.0f } };

    for (const auto& c : cases)
    {
        CascadeRig rig (2, 128, 128);
        rig.cascade.amount.setTargetValue (c.amount);
        // Re-preparing after the target is set lets the depth start at its target, with no glide
        // from zero.
        rig.cascade.prepare (makeSpec (48000.0, 128, 2));
        juce::FloatVectorOperations::fill (rig.source.buffer.getWritePointer (0), c.modulation, 128);
        juce::FloatVectorOperations::fill (rig.source.buffer.getWritePointer (1), c.modulation, 128);
        rig.publish (0, 128);

        juce::AudioBuffer<float> buffer (2, 128);
        brazzle::test::fillWithNoise (buffer, 1);
        const auto input = buffer;
        juce::dsp::AudioBlock<float> block (buffer);
        rig.cascade.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < 128; ++n)
                ASSERT_EQ (buffer.getSample (channel, n), n < 32 ? 0.0f : input.getSample (channel, n - 32));
    }
}

// Checks that the coefficient equals depth times modulation, clipped to ±0.97, with each channel
// using its own modulation.
TEST (FirstOrderAllpassCascade, CoefficientIsAmountTimesModulationClippedTo097)
{
    struct Case { float amount, modulationLeft, modulationRight; };
    // Worked clips: 6·1 = 6 becomes 0.97 and 6·−1 becomes −0.97. 100·0.001 = 0.1 is kept, while
    // 100·−0.5 becomes −0.97. −3·1e6 becomes −0.97.
    const Case cases[] = {
        { 6.0f, 1.0f, -1.0f },
        { 100.0f, 0.001f, -0.5f },
        { 0.5f, 0.5f, -0.3f },
        { -3.0f, 0.2f, 1.0e6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        CascadeRig rig (2, 300, 300);
        rig.cascade.amount.setTargetValue (c.amount);
        // As in the delay test, prepare after setTargetValue makes the depth constant from the
        // first sample. That is why the reference uses a single coefficient.
        rig.cascade.prepare (makeSpec (48000.0, 300, 2));
        juce::FloatVectorOperations::fill (rig.source.buffer.getWritePointer (0), c.modulationLeft, 300);
        juce::FloatVectorOperations::fill (rig.source.buffer.getWritePointer (1), c.modulationRight, 300);
        rig.publish (0, 300);

        juce::AudioBuffer<float> buffer (2, 300);
        brazzle::test::fillWithNoise (buffer, 2);
        const auto input = buffer;
        juce::dsp::AudioBlock<float> block (buffer);
        rig.cascade.process (juce::dsp::ProcessContextReplacing<float> (block));

        const float modulation[] = { c.modulationLeft, c.modulationRight };

        for (int channel = 0; channel < 2; ++channel)
        {
            // A constant coefficient per channel, because both depth and modulation are constant
            // here.
            const auto a = juce::jlimit (-0.97f, 0.97f, c.amount * modulation[channel]);
            const auto expected = referenceCascade (input.getReadPointer (channel), 300, std::vector<float> (300, a));

            for (int n = 0; n < 300; ++n)
                ASSERT_EQ (buffer.getSample (channel, n), expected[(size_t) n]) << channel << ", " << n;
        }
    }
}

TEST (FirstOrderAllpassCascade, ChannelsAreIndependentWhateverTheirNumber)
{
    for (const int numChannels : { 1, 2, 3 })
    {
        CascadeRig rig (numChannels, 200, 200);
        rig.cascade.amount.setTargetValue (0.9f);
        rig.cascade.prepare (makeSpec (48000.0, 200, numChannels));
        // Noise modulation with peak 1.0 gives each channel a different coefficient trajectory.
        // Any mixing between channels would show up.
        brazzle::test::fillWithNoise (rig.source.buffer, 12, 1.0f);
        rig.publish (0, 200);

        juce::AudioBuffer<float> buffer (numChannels, 200);
        brazzle::test::fillWithNoise (buffer, 13);
        const auto input = buffer;
        juce::dsp::AudioBlock<float> block (buffer);
        rig.cascade.process (juce::dsp::ProcessContextReplacing<float> (block));

        for (int channel = 0; channel < numChannels; ++channel)
        {
            std::vector<float> coefficients (200);

            for (int n = 0; n < 200; ++n)
                coefficients[(size_t) n] = juce::jlimit (-0.97f, 0.97f, 0.9f * rig.source.buffer.getSample (channel, n));

            const auto expected = referenceCascade (input.getReadPointer (channel), 200, coefficients);

            for (int n = 0; n < 200; ++n)
                ASSERT_EQ (buffer.getSample (channel, n), expected[(size_t) n]) << numChannels << ": " << channel << ", " << n;
        }
    }
}

TEST (FirstOrderAllpassCascade, ResultDoesNotDependOnBlockSizeEvenBeyondThePreparedMaximum)
{
    // Streams the same 300 samples at several block sizes against one reference, so no result may
    // depend on where blocks split.
    constexpr int total = 300, maximum = 64;

    // Block sizes below, at and around the section count, and one whole block that is
    // longer than the prepared maximum.
    for (const int blockSize : { 1, 7, 31, 32, 33, 64, total })
    {
        SCOPED_TRACE (blockSize);
        // Prepared for 64 samples, while the last block size tried is the whole 300.
        CascadeRig rig (2, total, maximum);
        brazzle::test::fillWithNoise (rig.source.buffer, 21, 1.0f);
        // Set after prepare this time, so the depth glides up from 0 toward 5 and is not already
        // at its target.
        rig.cascade.amount.setTargetValue (5.0f);

        juce::AudioBuffer<float> buffer (2, total);
        brazzle::test::fillWithNoise (buffer, 22);
        const auto input = buffer;
        juce::dsp::AudioBlock<float> block (buffer);

        // The last block is shortened to what remains. For example, with size 7 the final piece is
        // 300 − 294 = 6 samples.
        for (size_t offset = 0; offset < total; offset += (size_t) blockSize)
        {
            const auto length = juce::jmin ((size_t) blockSize, total - offset);
            rig.publish (offset, length);
            auto piece = block.getSubBlock (offset, length);
            rig.cascade.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }

        // Rebuilds the depth glide with the same settings, producing one value per sample as the
        // cascade should.
        qv::PoleSmoothedValue<float> amount (8.0f, 0.0f);
        amount.reset (48000.0);
        amount.setTargetValue (5.0f);
        std::vector<float> amounts (total);

        for (auto& a : amounts)
            a = amount.getNextValue();

        expectReferenceCascade (buffer, input, amounts, rig.source.buffer);
    }
}

// A depth that settles at zero makes the cascade the delay it equals; entering and
// leaving that mid-stream, at any block size, gives the sections' own results.
TEST (FirstOrderAllpassCascade, DepthSettledAtZeroRunsAsTheDelayItEquals)
{
    // 2400 samples, long enough for each depth glide to settle before the next target arrives.
    constexpr int total = 2400;
    // Depth targets set at these samples: at rest, gliding up, gliding back to rest and
    // staying there, up again while the modulation swings hard.
    const std::pair<int, float> targets[] = { { 0, 0.0f }, { 300, 0.8f }, { 900, 0.0f }, { 1500, 6.0f }, { 2000, 0.0f } };

    // 512 matches the rig's prepared maximum, so the largest block stays within it.
    for (const int blockSize : { 1, 7, 31, 32, 33, 100, 512 })
    {
        SCOPED_TRACE (blockSize);
        CascadeRig rig (2, total, 512);
        brazzle::test::fillWithNoise (rig.source.buffer, 31, 1.0f);

        juce::AudioBuffer<float> buffer (2, total);
        brazzle::test::fillWithNoise (buffer, 32);

        // Runs of exact zeros, of both signs, pass through the delay and the sections.
        for (int n = 1000; n < 1100; ++n)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, n, n % 2 == 0 ? 0.0f : -0.0f);

        // Copied after the zero runs are written, so the reference sees the same zeros.
        const auto input = buffer;
        juce::dsp::AudioBlock<float> block (buffer);
        // Advanced in step with the cascade's depth, taking each target at the same block start.
        qv::PoleSmoothedValue<float> amount (8.0f, 0.0f);
        amount.reset (48000.0);
        std::vector<float> amounts;

        for (int offset = 0; offset < total; offset += blockSize)
        {
            const auto length = juce::jmin (blockSize, total - offset);

            // Targets reach the cascade at the start of the block they fall in, as the
            // owner sets them once per block.
            for (const auto& [at, target] : targets)
                if (at >= offset && at < offset + length)
                {
                    // With block size 512, the targets at 0 and 300 both fall in the first block.
                    // They are applied in order, so 0.8 is in force from sample 0.
                    rig.cascade.amount.setTargetValue (target);
                    amount.setTargetValue (target);
                }

            // Recorded after the targets for this block are applied, matching when the cascade
            // sees them.
            for (int n = 0; n < length; ++n)
                amounts.push_back (amount.getNextValue());

            rig.publish ((size_t) offset, (size_t) length);
            auto piece = block.getSubBlock ((size_t) offset, (size_t) length);
            rig.cascade.process (juce::dsp::ProcessContextReplacing<float> (piece));
        }

        expectReferenceCascade (buffer, input, amounts, rig.source.buffer);
    }
}

//==============================================================================
namespace
{
// Feeds a unit impulse through a branch in 512-sample pieces, keeping its state across pieces. The
// lengths used here, 512 and 65536, are multiples of 512.
template <typename Branch>
std::vector<float> impulseResponse (Branch& branch, int length)
{
    juce::AudioBuffer<float> input (1, length), output (1, length);
    input.clear();
    input.setSample (0, 0, 1.0f);

    juce::dsp::AudioBlock<const float> inBlock (input);
    juce::dsp::AudioBlock<float> outBlock (output);

    for (size_t offset = 0; offset < (size_t) length; offset += 512)
    {
        auto in = inBlock.getSubBlock (offset, 512);
        auto out = outBlock.getSubBlock (offset, 512);
        branch.process (juce::dsp::ProcessContextNonReplacing<float> (in, out));
    }

    // Copies the one output channel into a vector of the requested length.
    return { output.getReadPointer (0), output.getReadPointer (0) + length };
}
} // namespace

// The lowpass and highpass impulse responses, summed, must have 0 dB magnitude within 0.01 dB
// everywhere from 20 Hz to 20 kHz.
TEST (LinkwitzRiley, BranchesSumToAFlatMagnitude)
{
    constexpr double sampleRate = 176400.0;
    // 2^16 = 65536 samples, giving 176400 / 65536 ≈ 2.69 Hz per FFT bin.
    constexpr int order = 16, length = 1 << order;

    for (const float cutoff : { 200.0f, 1000.0f, 1800.0f, 5000.0f, 16000.0f })
    {
        SCOPED_TRACE (cutoff);
        qv::LinkwitzRileyLowpass<float> low;
        qv::LinkwitzRileyHighpass<float> high;
        low.prepare (makeSpec (sampleRate, 512, 1));
        high.prepare (makeSpec (sampleRate, 512, 1));
        low.setCutoff (cutoff);
        high.setCutoff (cutoff);

        const auto lowResponse = impulseResponse (low, length);
        const auto highResponse = impulseResponse (high, length);

        // The framework's frequency-only transform needs twice the FFT size of working space. The
        // upper half starts at zero.
        std::vector<float> spectrum (2 * length, 0.0f);

        for (size_t n = 0; n < (size_t) length; ++n)
            spectrum[n] = lowResponse[n] + highResponse[n];

        juce::dsp::FFT fft (order);
        // Replaces the summed response with bin magnitudes.
        fft.performFrequencyOnlyForwardTransform (spectrum.data(), true);

        const auto binWidth = sampleRate / length;

        // With bins of about 2.69 Hz, this checks from bin ceil(7.43) = 8 up to bin 7430. A
        // magnitude of 0 maps to −300 dB and fails the check, rather than producing −infinity.
        for (auto bin = (size_t) std::ceil (20.0 / binWidth); bin <= (size_t) (20000.0 / binWidth); ++bin)
            ASSERT_NEAR (juce::Decibels::gainToDecibels ((double) spectrum[bin], -300.0), 0.0, 0.01) << (double) bin * binWidth << " Hz";
    }
}

// Both sections of each branch must hold the same five normalised biquad values, computed here in
// float by the same steps the filter uses, and compared exactly.
TEST (LinkwitzRiley, CoefficientsFollowTheButterworthRecipes)
{
    constexpr float sampleRate = 48000.0f, f = 1200.0f;
    qv::LinkwitzRileyLowpass<float> low;
    qv::LinkwitzRileyHighpass<float> high;
    low.prepare (makeSpec (sampleRate, 64, 2));
    high.prepare (makeSpec (sampleRate, 64, 2));
    low.setCutoff (f);
    high.setCutoff (f);

    {
        const auto n = 1.0f / std::tan (3.1415927f * f / sampleRate);
        const auto c = 1.0f / (1.0f + 1.4142135f * n + n * n);
        // The order is b0, b1, b2, a1 and a2, with a0 already divided out into c.
        const float expected[] = { c, c * 2.0f, c, c * 2.0f * (1.0f - n * n), c * (1.0f - 1.4142135f * n + n * n) };

        for (const size_t section : { 0u, 1u })
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (low.getSectionCoefficients (section).coefficients[i], expected[i]) << "low " << section << ", " << i;
    }
    {
        const auto n = std::tan (3.1415927f * f / sampleRate);
        const auto c = 1.0f / (1.0f + 1.4142135f * n + n * n);
        // The highpass uses tan directly rather than its reciprocal, and its b1 is negative.
        const float expected[] = { c, c * -2.0f, c, c * 2.0f * (n * n - 1.0f), c * (1.0f - 1.4142135f * n + n * n) };

        for (const size_t section : { 0u, 1u })
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ (high.getSectionCoefficients (section).coefficients[i], expected[i]) << "high " << section << ", " << i;
    }
}

// A branch outputs silence until its first cutoff is set. A sub-epsilon cutoff change is ignored,
// and a real change rewrites the coefficients in the same storage.
TEST (LinkwitzRiley, SilentUntilTheFirstCutoffAndUnmovedBySubEpsilonChanges)
{
    qv::LinkwitzRileyLowpass<float> low;
    low.prepare (makeSpec (48000.0, 256, 1));

    // prepare alone leaves the filter producing only zeros for the whole 512 samples.
    const auto silent = impulseResponse (low, 512);
    EXPECT_TRUE (std::all_of (silent.begin(), silent.end(), [] (float x) { return x == 0.0f; }));

    low.setCutoff (0.5f);
    const auto storage = low.getSectionCoefficients (0).coefficients.begin();
    const auto before = low.getSectionCoefficients (0).coefficients;

    // 0.5f + 1e-7f is a distinct float, yet the stored cutoff must stay exactly 0.5.
    low.setCutoff (0.5f + 1.0e-7f);
    EXPECT_EQ (low.getCutoff(), 0.5f);
    EXPECT_EQ (low.getSectionCoefficients (0).coefficients, before);

    low.setCutoff (2000.0f);
    EXPECT_EQ (low.getCutoff(), 2000.0f);
    EXPECT_EQ (low.getSectionCoefficients (0).coefficients.begin(), storage);
}

// Re-preparing at a new rate recomputes coefficients for the current cutoff, matching a branch set
// up at that rate from scratch.
TEST (LinkwitzRiley, PrepareAtANewRateRecomputesForTheCutoffInUse)
{
    qv::LinkwitzRileyHighpass<float> moved, fresh;
    moved.prepare (makeSpec (48000.0, 64, 1));
    moved.setCutoff (800.0f);
    moved.prepare (makeSpec (96000.0, 64, 1));

    fresh.prepare (makeSpec (96000.0, 64, 1));
    fresh.setCutoff (800.0f);

    for (const size_t section : { 0u, 1u })
        expectSameCoefficients (moved.getSectionCoefficients (section), fresh.getSectionCoefficients (section));
}

// A far jump of the cutoff, as a program change makes, must not let the state built for
// the old cutoff ring through the new coefficients: the bands keep summing to about the
// allpass's level while the cutoff glides, and the glide ends on the target's recipe.
TEST (LinkwitzRiley, FarCutoffJumpGlidesAndKeepsTheSumNearlyFlat)
{
    // Checks that a far cutoff jump glides instead of switching at once. The summed bands must
    // stay below a 2.5 peak before, during and after the glide.
    constexpr double sampleRate = 176400.0;
    constexpr int numChannels = 2, blockSize = 64;
    // 8 ms at 176.4 kHz is 1411.2, which truncates to 1411 samples.
    constexpr int glideLength = (int) (8.0 * sampleRate * 0.001);
    static_assert (glideLength == 1411);

    const auto spec = makeSpec (sampleRate, blockSize, numChannels);
    qv::LinkwitzRileyLowpass<float> low;
    qv::LinkwitzRileyHighpass<float> high;
    low.prepare (spec);
    high.prepare (spec);
    low.setCutoff (14679.0f);
    high.setCutoff (14679.0f);

    juce::AudioBuffer<float> input (numChannels, blockSize), lowOut (numChannels, blockSize), highOut (numChannels, blockSize);
    int seed = 1;
    float peak = 0.0f;

    // Processes whole or final partial blocks of fresh noise, using a new seed for each block. It
    // tracks the largest absolute value of low plus high across all channels.
    auto run = [&] (int numSamples)
    {
        for (int done = 0; done < numSamples; done += blockSize)
        {
            const auto length = (size_t) juce::jmin (blockSize, numSamples - done);
            brazzle::test::fillWithNoise (input, seed++, 1.0f);

            const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock (0, length);
            auto lowBlock = juce::dsp::AudioBlock<float> (lowOut).getSubBlock (0, length);
            auto highBlock = juce::dsp::AudioBlock<float> (highOut).getSubBlock (0, length);
            low.process (juce::dsp::ProcessContextNonReplacing<float> (in, lowBlock));
            high.process (juce::dsp::ProcessContextNonReplacing<float> (in, highBlock));

            for (int channel = 0; channel < numChannels; ++channel)
                for (int n = 0; n < (int) length; ++n)
                    peak = juce::jmax (peak, std::abs (lowOut.getSample (channel, n) + highOut.getSample (channel, n)));
        }
    };

    // A quarter second at the first cutoff, so both branches are settled before the jump.
    run ((int) sampleRate / 4);
    EXPECT_LT (peak, 2.5f) << "settled at 14679 Hz";

    peak = 0.0f;
    // Only the cutoff stored as the target changes at once. The coefficients actually used glide
    // toward it.
    low.setCutoff (200.0f);
    high.setCutoff (200.0f);
    EXPECT_TRUE (low.isGliding());
    EXPECT_TRUE (high.isGliding());
    EXPECT_EQ (low.getCutoff(), 200.0f);

    // The target recipes are taken straight from the framework's makers, and the stored section
    // coefficients must equal them immediately.
    const Coefficients lowTarget (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, 200.0f));
    const Coefficients highTarget (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, 200.0f));

    for (const size_t section : { 0u, 1u })
    {
        expectSameCoefficients (low.getSectionCoefficients (section), lowTarget);
        expectSameCoefficients (high.getSectionCoefficients (section), highTarget);
    }

    // One sample short of the glide length, both branches must still be gliding.
    run (glideLength - 1);
    EXPECT_TRUE (low.isGliding());
    EXPECT_TRUE (high.isGliding());

    // The final sample ends the glide, and the active coefficients must then equal the target
    // recipe.
    run (1);
    EXPECT_FALSE (low.isGliding());
    EXPECT_FALSE (high.isGliding());

    for (const size_t section : { 0u, 1u })
    {
        expectSameCoefficients (low.getActiveSectionCoefficients (section), lowTarget);
        expectSameCoefficients (high.getActiveSectionCoefficients (section), highTarget);
    }

    // A tenth of a second more, so the peak also covers the settled state at the new cutoff.
    run ((int) sampleRate / 10);
    EXPECT_LT (peak, 2.5f) << "from the jump on";
}

// Both branches in one loop against each branch alone: the same samples bit for bit,
// block after block, through a cutoff glide (which the joint loop leaves to the
// branches), odd block lengths, and a decay into the range where states snap to zero.
TEST (LinkwitzRiley, SplittingIntoBothBandsAtOnceMatchesEachBranchAlone)
{
    // Runs a joint band split and separately processed branches side by side. The two must agree
    // bit for bit on every block.
    constexpr double sampleRate = 192000.0;
    constexpr int numChannels = 2, blockSize = 97;
    const auto spec = makeSpec (sampleRate, blockSize, numChannels);

    qv::LinkwitzRileyLowpass<float> low, lowAlone;
    qv::LinkwitzRileyHighpass<float> high, highAlone;

    for (auto* branch : { &low, &lowAlone })
        branch->prepare (spec);

    for (auto* branch : { &high, &highAlone })
        branch->prepare (spec);

    juce::AudioBuffer<float> input (numChannels, blockSize), lowOut (numChannels, blockSize), highOut (numChannels, blockSize),
        lowExpected (numChannels, blockSize), highExpected (numChannels, blockSize);
    int jointBlocks = 0;

    for (int b = 0; b < 120; ++b)
    {
        // Cutoff is 1800 Hz for blocks 0 to 39, 150 Hz for 40 to 79, and 9000 Hz from 80 on. The
        // changes at blocks 40 and 80 start glides.
        const float cutoff = b < 40 ? 1800.0f : (b < 80 ? 150.0f : 9000.0f);

        low.setCutoff (cutoff);
        lowAlone.setCutoff (cutoff);
        high.setCutoff (cutoff);
        highAlone.setCutoff (cutoff);

        // Lengths vary with b. Block 0 uses all 97 samples, block 1 uses 97 − 2 = 95, and block 5
        // uses 97 − 10 = 87.
        const auto length = (size_t) (b % 3 == 0 ? blockSize : blockSize - 2 * (b % 7));
        // From block 100 on, the input is scaled to 1e-30 so the states decay into the range the
        // test's own description names.
        brazzle::test::fillWithNoise (input, b, b < 100 ? 0.8f : 1.0e-30f);

        const auto in = juce::dsp::AudioBlock<const float> (input).getSubBlock (0, length);
        auto lowBlock = juce::dsp::AudioBlock<float> (lowOut).getSubBlock (0, length);
        auto highBlock = juce::dsp::AudioBlock<float> (highOut).getSubBlock (0, length);

        // A false result means the joint path declined the block. The branches must then be
        // processed separately, and the test expects that to happen only while a branch is
        // gliding.
        if (qv::splitIntoBands (low, high, in, lowBlock, highBlock))
        {
            ++jointBlocks;
        }
        else
        {
            EXPECT_TRUE (low.isGliding() || high.isGliding()) << "block " << b;
            low.process (juce::dsp::ProcessContextNonReplacing<float> (in, lowBlock));
            high.process (juce::dsp::ProcessContextNonReplacing<float> (in, highBlock));
        }

        auto lowExpectedBlock = juce::dsp::AudioBlock<float> (lowExpected).getSubBlock (0, length);
        auto highExpectedBlock = juce::dsp::AudioBlock<float> (highExpected).getSubBlock (0, length);
        // The lone branches always take their own process path, giving the reference output.
        lowAlone.process (juce::dsp::ProcessContextNonReplacing<float> (in, lowExpectedBlock));
        highAlone.process (juce::dsp::ProcessContextNonReplacing<float> (in, highExpectedBlock));

        ASSERT_TRUE (brazzle::test::sameBits (lowBlock, lowExpectedBlock)) << "low, block " << b;
        ASSERT_TRUE (brazzle::test::sameBits (highBlock, highExpectedBlock)) << "high, block " << b;
    }

   #if defined(__SSE2__)
    // At least 80 of the 120 blocks must take the joint path, but only in builds where SSE2 is
    // defined.
    EXPECT_GT (jointBlocks, 80);
   #endif
}

//==============================================================================
TEST (DCBlocker, FirstOrderHighPassAtFiveHertz)
{
    // The DC blocker's three coefficients must equal this first-order highpass recipe exactly at
    // each rate.
    for (const double sampleRate : { 44100.0, 48000.0, 192000.0 })
    {
        qv::DCBlocker<float> blocker;
        blocker.prepare (makeSpec (sampleRate, 512, 2));

        const auto n = std::tan (15.707964f / (float) sampleRate);
        const auto c = 1.0f / (n + 1.0f);
        const auto& coefficients = blocker.getCoefficients().coefficients;
        // Three values for one section: b0, b1 and a1.
        ASSERT_EQ (coefficients.size(), 3);
        EXPECT_EQ (coefficients[0], c);
        EXPECT_EQ (coefficients[1], -c);
        EXPECT_EQ (coefficients[2], (n - 1.0f) * c);
    }
}

// Constant offsets of 0.5 and −0.25 should fall to about 1/e of their size one time constant after
// the start, then almost to zero within a second.
TEST (DCBlocker, ConstantOffsetDecaysWithAFiveHertzTimeConstant)
{
    constexpr double sampleRate = 48000.0;
    qv::DCBlocker<float> blocker;
    blocker.prepare (makeSpec (sampleRate, 48000, 2));

    juce::AudioBuffer<float> buffer (2, 48000);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 48000);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.25f, 48000);
    juce::dsp::AudioBlock<float> block (buffer);
    blocker.process (juce::dsp::ProcessContextReplacing<float> (block));

    // 48000 / (2π·5) ≈ 1527.9, which rounds to sample 1528.
    const auto timeConstant = (int) std::round (sampleRate / (juce::MathConstants<double>::twoPi * 5.0));
    // The output divided by the input offset should be within 0.01 of e^−1 ≈ 0.368.
    EXPECT_NEAR (buffer.getSample (0, timeConstant) / 0.5f, std::exp (-1.0f), 0.01f);
    EXPECT_NEAR (buffer.getSample (1, timeConstant) / -0.25f, std::exp (-1.0f), 0.01f);
    // Single-precision rounding leaves a residue far below audibility, not an exact zero.
    EXPECT_LT (std::abs (buffer.getSample (0, 47999)), 1.0e-4f);
}
