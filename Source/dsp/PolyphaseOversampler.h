#pragma once

#include "IIRSection.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace qv
{
namespace detail
{
#if QV_PAIRED_SECTIONS
/** Two channels' samples side by side in the lanes of a vector (the upper two idle). */
struct SamplePair
{
    __m128 lanes;
};

inline SamplePair pairOf (float left, float right) noexcept     { return { _mm_setr_ps (left, right, 0.0f, 0.0f) }; }
inline SamplePair add (SamplePair a, SamplePair b) noexcept       { return { _mm_add_ps (a.lanes, b.lanes) }; }
inline SamplePair subtract (SamplePair a, SamplePair b) noexcept  { return { _mm_sub_ps (a.lanes, b.lanes) }; }
inline SamplePair multiply (SamplePair a, SamplePair b) noexcept  { return { _mm_mul_ps (a.lanes, b.lanes) }; }
inline float leftOf (SamplePair p) noexcept                       { return _mm_cvtss_f32 (p.lanes); }
inline float rightOf (SamplePair p) noexcept                      { return _mm_cvtss_f32 (_mm_shuffle_ps (p.lanes, p.lanes, _MM_SHUFFLE (1, 1, 1, 1))); }
#else
struct SamplePair
{
    float left, right;
};

inline SamplePair pairOf (float left, float right) noexcept     { return { left, right }; }
inline SamplePair add (SamplePair a, SamplePair b) noexcept       { return { a.left + b.left, a.right + b.right }; }
inline SamplePair subtract (SamplePair a, SamplePair b) noexcept  { return { a.left - b.left, a.right - b.right }; }
inline SamplePair multiply (SamplePair a, SamplePair b) noexcept  { return { a.left * b.left, a.right * b.right }; }
inline float leftOf (SamplePair p) noexcept                       { return p.left; }
inline float rightOf (SamplePair p) noexcept                      { return p.right; }
#endif
} // namespace detail

/** The framework's oversampler with half-band polyphase IIR stages (the standard, not
    the maximum, quality) and integer latency, computed two channels at a time.

    It designs the same filters, runs the same allpass cascades with every operation of
    every channel in the same order, snaps the same states to zero and adds the same
    Thiran fractional delay, so its output is bit for bit that of
    juce::dsp::Oversampling<float> (numChannels, order, filterHalfBandPolyphaseIIR,
    false, true); only the two channels of a pair share the instructions. Order 0 is
    the framework's pass-through stage.
*/
class PolyphaseOversampler
{
public:
    /** Allocates everything; the processing calls allocate nothing. */
    void prepare (size_t numChannelsToUse, size_t order, size_t maximumBlockSize)
    {
        jassert (numChannelsToUse > 0 && order <= 4 && maximumBlockSize > 0);

        numChannels = numChannelsToUse;
        numPairs = (numChannels + 1) / 2;
        factor = size_t (1) << order;
        stages.clear();

        for (size_t n = 0; n < order; ++n)
        {
            // The framework's choices for each stage at the standard quality.
            const auto widthUp = 0.12f * (n == 0 ? 0.5f : 1.0f);
            const auto widthDown = 0.15f * (n == 0 ? 0.5f : 1.0f);
            stages.push_back (Stage (widthUp, -70.0f + 8.0f * (float) n, widthDown, -60.0f + 8.0f * (float) n, numPairs));
            stages.back().buffer.setSize ((int) numChannels, (int) ((maximumBlockSize << n) * 2));
        }

        passThrough.setSize ((int) numChannels, order == 0 ? (int) maximumBlockSize : 0);

        // The latency the framework works out from the same design, made a whole number
        // of samples by the same fractional delay.
        juce::dsp::Oversampling<float> reference (numChannels, order, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                  false, false);
        uncompensatedLatency = reference.getLatencyInSamples();
        fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));

        if (fractionalDelay == 1.0f)
            fractionalDelay = 0.0f;
        else if (fractionalDelay < 0.618f)
            fractionalDelay += 1.0f;

        // The framework's first-order Thiran delay line, as it sets itself up for this
        // delay: the whole part always comes out as zero, since the fraction is kept
        // at 0.618 or above.
        auto delayFraction = fractionalDelay - (float) (int) std::floor (fractionalDelay);
        auto delayWhole = (int) std::floor (fractionalDelay);

        if (delayFraction < 0.618f && delayWhole >= 1)
        {
            delayFraction++;
            delayWhole--;
        }

        jassert (delayWhole == 0 || fractionalDelay == 0.0f);
        thiranAlpha = (1 - delayFraction) / (1 + delayFraction);
        thiranInputs.assign (numChannels, 0.0f);
        thiranOutputs.assign (numChannels, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        for (auto& stage : stages)
            stage.reset();

        passThrough.clear();
        std::fill (thiranInputs.begin(), thiranInputs.end(), 0.0f);
        std::fill (thiranOutputs.begin(), thiranOutputs.end(), 0.0f);
    }

    float getLatencyInSamples() const noexcept { return uncompensatedLatency + fractionalDelay; }
    size_t getOversamplingFactor() const noexcept { return factor; }

    /** Up-samples the block; the result lives in the oversampler until the next call. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
    {
        jassert (input.getNumChannels() <= numChannels);
        auto numSamples = input.getNumSamples();

        if (stages.empty())
        {
            auto block = juce::dsp::AudioBlock<float> (passThrough).getSubBlock (0, numSamples);
            block.copyFrom (input);
            return block;
        }

        juce::dsp::AudioBlock<const float> stageInput = input;

        for (auto& stage : stages)
        {
            stage.up (stageInput, numPairs);
            numSamples *= 2;
            stageInput = juce::dsp::AudioBlock<float> (stage.buffer).getSubBlock (0, numSamples);
        }

        return juce::dsp::AudioBlock<float> (stages.back().buffer).getSubBlock (0, numSamples);
    }

    /** Down-samples what processSamplesUp returned, processed in place, into the block. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
    {
        const auto numSamples = output.getNumSamples();

        if (stages.empty())
        {
            output.copyFrom (juce::dsp::AudioBlock<float> (passThrough).getSubBlock (0, numSamples));
            return;
        }

        for (auto n = stages.size() - 1; n > 0; --n)
        {
            auto lower = juce::dsp::AudioBlock<float> (stages[n - 1].buffer).getSubBlock (0, numSamples << n);
            stages[n].down (lower, numPairs);
        }

        stages.front().down (output, numPairs);

        if (fractionalDelay > 0.0f)
            delayByFraction (output);
    }

private:
    using Pair = detail::SamplePair;

    /** The Thiran allpass that completes the latency to a whole sample: each output is
        the previous input plus alpha times the difference between this input and the
        previous output, in the framework delay line's order of operations. */
    void delayByFraction (juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto channels = juce::jmin (block.getNumChannels(), thiranInputs.size());

        for (size_t channel = 0; channel < channels; ++channel)
        {
            auto* samples = block.getChannelPointer (channel);
            auto previousInput = thiranInputs[channel];
            auto previousOutput = thiranOutputs[channel];

            for (size_t n = 0; n < block.getNumSamples(); ++n)
            {
                const auto input = samples[n];
                previousOutput = previousInput + thiranAlpha * (input - previousOutput);
                previousInput = input;
                samples[n] = previousOutput;
            }

            thiranInputs[channel] = previousInput;
            thiranOutputs[channel] = previousOutput;
        }
    }

    /** One 2x stage: a direct and a delayed path of first-order allpass sections in z^-2
        each way, its own buffer at the higher rate, and every pair's states. */
    struct Stage
    {
        Stage (float widthUp, float gainUp, float widthDown, float gainDown, size_t pairs)
        {
            design (widthUp, gainUp, alphasUp, directUp);
            design (widthDown, gainDown, alphasDown, directDown);
            statesUp.resize (alphasUp.size() * pairs);
            statesDown.resize (alphasDown.size() * pairs);
            delayed.resize (pairs);
        }

        void reset() noexcept
        {
            buffer.clear();
            std::fill (statesUp.begin(), statesUp.end(), detail::pairOf (0.0f, 0.0f));
            std::fill (statesDown.begin(), statesDown.end(), detail::pairOf (0.0f, 0.0f));
            std::fill (delayed.begin(), delayed.end(), detail::pairOf (0.0f, 0.0f));
        }

        void up (const juce::dsp::AudioBlock<const float>& input, size_t pairs) noexcept
        {
            const auto channels = input.getNumChannels();
            const auto numSamples = input.getNumSamples();

            for (size_t pair = 0; pair < pairs && 2 * pair < channels; ++pair)
            {
                const auto left = 2 * pair, right = left + 1;
                const auto* in0 = input.getChannelPointer (left);
                const auto* in1 = right < channels ? input.getChannelPointer (right) : nullptr;
                auto* out0 = buffer.getWritePointer ((int) left);
                auto* out1 = right < channels ? buffer.getWritePointer ((int) right) : nullptr;
                auto* states = statesUp.data() + pair * alphasUp.size();
                keepRightLanes (in1 == nullptr, states, alphasUp.size(), [&] { runUp (in0, in1, out0, out1, states, numSamples); });
            }

            snapAll (statesUp);
        }

        void down (juce::dsp::AudioBlock<float>& output, size_t pairs) noexcept
        {
            const auto channels = output.getNumChannels();
            const auto numSamples = output.getNumSamples();
            for (size_t pair = 0; pair < pairs && 2 * pair < channels; ++pair)
            {
                const auto left = 2 * pair, right = left + 1;
                const auto* in0 = buffer.getReadPointer ((int) left);
                const auto* in1 = right < channels ? buffer.getReadPointer ((int) right) : nullptr;
                auto* out0 = output.getChannelPointer (left);
                auto* out1 = right < channels ? output.getChannelPointer (right) : nullptr;
                auto* states = statesDown.data() + pair * alphasDown.size();
                auto* previous = &delayed[pair];

                keepRightLanes (in1 == nullptr, states, alphasDown.size(), [&]
                {
                    keepRightLanes (in1 == nullptr, previous, 1, [&] { runDown (in0, in1, out0, out1, states, *previous, numSamples); });
                });
            }

            snapAll (statesDown);
        }

        void runUp (const float* in0, const float* in1, float* out0, float* out1, Pair* states, size_t numSamples) const noexcept
        {
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto x = detail::pairOf (in0[i], in1 != nullptr ? in1[i] : 0.0f);
                const auto direct = cascade (x, states, 0, directUp, alphasUp);
                const auto later = cascade (x, states, directUp, alphasUp.size(), alphasUp);
                out0[i << 1] = detail::leftOf (direct);
                out0[(i << 1) + 1] = detail::leftOf (later);

                if (out1 != nullptr)
                {
                    out1[i << 1] = detail::rightOf (direct);
                    out1[(i << 1) + 1] = detail::rightOf (later);
                }
            }
        }

        void runDown (const float* in0, const float* in1, float* out0, float* out1, Pair* states, Pair& previous,
                      size_t numSamples) const noexcept
        {
            const auto half = detail::pairOf (0.5f, 0.5f);

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto even = detail::pairOf (in0[i << 1], in1 != nullptr ? in1[i << 1] : 0.0f);
                const auto odd = detail::pairOf (in0[(i << 1) + 1], in1 != nullptr ? in1[(i << 1) + 1] : 0.0f);
                const auto direct = cascade (even, states, 0, directDown, alphasDown);
                const auto later = cascade (odd, states, directDown, alphasDown.size(), alphasDown);
                const auto y = detail::multiply (detail::add (previous, direct), half);
                previous = later;
                out0[i] = detail::leftOf (y);

                if (out1 != nullptr)
                    out1[i] = detail::rightOf (y);
            }
        }

        /** A block without the pair's second channel leaves that channel's states as
            they were, as the framework's per-channel loop does. */
        template <typename Run>
        static void keepRightLanes (bool keep, Pair* states, size_t count, Run&& run) noexcept
        {
            if (! keep)
            {
                run();
                return;
            }

            float kept[64];
            jassert (count <= std::size (kept));

            for (size_t n = 0; n < count; ++n)
                kept[n] = detail::rightOf (states[n]);

            run();

            for (size_t n = 0; n < count; ++n)
                states[n] = detail::pairOf (detail::leftOf (states[n]), kept[n]);
        }

        /** Sections first to last - 1 of a path, as the framework's loop runs them. */
        static Pair cascade (Pair input, Pair* states, size_t first, size_t last, const std::vector<Pair>& alphas) noexcept
        {
            for (auto n = first; n < last; ++n)
            {
                const auto output = detail::add (detail::multiply (alphas[n], input), states[n]);
                states[n] = detail::subtract (input, detail::multiply (alphas[n], output));
                input = output;
            }

            return input;
        }

        /** As the framework does after each block, for every channel. */
        static void snapAll (std::vector<Pair>& states) noexcept
        {
            for (auto& state : states)
            {
                auto left = detail::leftOf (state);
                auto right = detail::rightOf (state);
                juce::dsp::util::snapToZero (left);
                juce::dsp::util::snapToZero (right);
                state = detail::pairOf (left, right);
            }
        }

        /** The direct path's sections, then the delayed path's from its second on, as the
            framework lists them. */
        static void design (float width, float gainDecibels, std::vector<Pair>& alphas, size_t& numDirect)
        {
            const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, gainDecibels);
            alphas.clear();

            for (int i = 0; i < structure.directPath.size(); ++i)
                alphas.push_back (broadcast (structure.directPath.getObjectPointer (i)->coefficients[0]));

            for (int i = 1; i < structure.delayedPath.size(); ++i)
                alphas.push_back (broadcast (structure.delayedPath.getObjectPointer (i)->coefficients[0]));

            numDirect = alphas.size() - alphas.size() / 2;
        }

        static Pair broadcast (float value) noexcept { return detail::pairOf (value, value); }

        std::vector<Pair> alphasUp, alphasDown, statesUp, statesDown, delayed;
        size_t directUp = 0, directDown = 0;
        juce::AudioBuffer<float> buffer;
    };

    std::vector<Stage> stages;
    juce::AudioBuffer<float> passThrough;
    std::vector<float> thiranInputs, thiranOutputs;
    float uncompensatedLatency = 0.0f, fractionalDelay = 0.0f, thiranAlpha = 0.0f;
    size_t numChannels = 0, numPairs = 0, factor = 1;
};
} // namespace qv
