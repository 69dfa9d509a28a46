#pragma once

#include "CpuDispatch.h"
#include "IIRSection.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace qv
{
namespace detail
{
#if QV_PAIRED_SECTIONS
/** Four lanes of floats: a pair of channels on the direct path of a stage in the lower
    two and on its delayed path in the upper two. */
struct StageLanes
{
    __m128 v;
};

inline StageLanes lanesOf (float a, float b, float c, float d) noexcept  { return { _mm_setr_ps (a, b, c, d) }; }
inline StageLanes add (StageLanes a, StageLanes b) noexcept              { return { _mm_add_ps (a.v, b.v) }; }
inline StageLanes subtract (StageLanes a, StageLanes b) noexcept         { return { _mm_sub_ps (a.v, b.v) }; }
inline StageLanes multiply (StageLanes a, StageLanes b) noexcept         { return { _mm_mul_ps (a.v, b.v) }; }

inline std::array<float, 4> toArray (StageLanes a) noexcept
{
    std::array<float, 4> lanes;
    _mm_storeu_ps (lanes.data(), a.v);
    return lanes;
}

/** The lower lanes of a and the upper lanes of b. */
inline StageLanes lowerOfFirst (StageLanes a, StageLanes b) noexcept     { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) }; }

/** The upper lanes moved down (and kept where they are). */
inline StageLanes upperMovedDown (StageLanes a) noexcept                  { return { _mm_movehl_ps (a.v, a.v) }; }

/** { left, right, left, right }, right taken as zero without a right channel. */
template <bool hasRight>
inline StageLanes loadTwice (const float* left, const float* right) noexcept
{
    const auto pair = _mm_unpacklo_ps (_mm_load_ss (left), hasRight ? _mm_load_ss (right) : _mm_setzero_ps());
    return { _mm_movelh_ps (pair, pair) };
}

/** { left[0], right[0], left[1], right[1] } */
template <bool hasRight>
inline StageLanes loadEvenAndOdd (const float* left, const float* right) noexcept
{
    const auto l = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (left)));
    const auto r = hasRight ? _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (right))) : _mm_setzero_ps();
    return { _mm_unpacklo_ps (l, r) };
}

/** left[0] = a0, left[1] = a2, right[0] = a1, right[1] = a3 */
template <bool hasRight>
inline void storeEvenAndOdd (StageLanes a, float* left, float* right) noexcept
{
    const auto byChannel = _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 1, 2, 0));
    _mm_storel_pi (reinterpret_cast<__m64*> (left), byChannel);

    if constexpr (hasRight)
        _mm_storeh_pi (reinterpret_cast<__m64*> (right), byChannel);
}

/** left[0] = a0, right[0] = a1 */
template <bool hasRight>
inline void storeLower (StageLanes a, float* left, float* right) noexcept
{
    _mm_store_ss (left, a.v);

    if constexpr (hasRight)
        _mm_store_ss (right, _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (1, 1, 1, 1)));
}
#else
struct StageLanes
{
    std::array<float, 4> v;
};

inline StageLanes lanesOf (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }

template <typename Operation>
inline StageLanes laneByLane (StageLanes a, StageLanes b, Operation&& operation) noexcept
{
    return { { operation (a.v[0], b.v[0]), operation (a.v[1], b.v[1]), operation (a.v[2], b.v[2]), operation (a.v[3], b.v[3]) } };
}

inline StageLanes add (StageLanes a, StageLanes b) noexcept       { return laneByLane (a, b, [] (float x, float y) { return x + y; }); }
inline StageLanes subtract (StageLanes a, StageLanes b) noexcept  { return laneByLane (a, b, [] (float x, float y) { return x - y; }); }
inline StageLanes multiply (StageLanes a, StageLanes b) noexcept  { return laneByLane (a, b, [] (float x, float y) { return x * y; }); }
inline std::array<float, 4> toArray (StageLanes a) noexcept       { return a.v; }
inline StageLanes lowerOfFirst (StageLanes a, StageLanes b) noexcept { return lanesOf (a.v[0], a.v[1], b.v[2], b.v[3]); }
inline StageLanes upperMovedDown (StageLanes a) noexcept          { return lanesOf (a.v[2], a.v[3], a.v[2], a.v[3]); }

template <bool hasRight>
inline StageLanes loadTwice (const float* left, const float* right) noexcept
{
    const auto r = hasRight ? *right : 0.0f;
    return lanesOf (*left, r, *left, r);
}

template <bool hasRight>
inline StageLanes loadEvenAndOdd (const float* left, const float* right) noexcept
{
    return lanesOf (left[0], hasRight ? right[0] : 0.0f, left[1], hasRight ? right[1] : 0.0f);
}

template <bool hasRight>
inline void storeEvenAndOdd (StageLanes a, float* left, float* right) noexcept
{
    left[0] = a.v[0];
    left[1] = a.v[2];

    if constexpr (hasRight)
    {
        right[0] = a.v[1];
        right[1] = a.v[3];
    }
}

template <bool hasRight>
inline void storeLower (StageLanes a, float* left, float* right) noexcept
{
    left[0] = a.v[0];

    if constexpr (hasRight)
        right[0] = a.v[1];
}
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
            stage.processUp (stageInput, numPairs);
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
            stages[n].processDown (lower, numPairs);
        }

        stages.front().processDown (output, numPairs);

        if (fractionalDelay > 0.0f)
            delayByFraction (output);
    }

private:
    using Lanes = detail::StageLanes;
    static constexpr size_t maximumShared = 3, maximumSections = maximumShared + 1;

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
        each way, its own buffer at the higher rate, and every pair's states.

        The two paths of a pair of channels run side by side in the four lanes of a
        vector, section by section: the k-th section of each path in one step, and the
        direct path's last section on its own where that path is one section longer.
        The states stay in registers for the length of a block. */
    struct Stage
    {
        Stage (float widthUp, float gainUp, float widthDown, float gainDown, size_t pairs)
            : up (design (widthUp, gainUp), pairs), down (design (widthDown, gainDown), pairs)
        {
            delayed.resize (pairs);
        }

        void reset() noexcept
        {
            buffer.clear();
            up.reset();
            down.reset();
            std::fill (delayed.begin(), delayed.end(), detail::lanesOf (0.0f, 0.0f, 0.0f, 0.0f));
        }

        void processUp (const juce::dsp::AudioBlock<const float>& input, size_t pairs) noexcept
        {
            const auto channels = input.getNumChannels();

            for (size_t pair = 0; pair < pairs && 2 * pair < channels; ++pair)
            {
                const auto left = 2 * pair, right = left + 1;
                const auto* in0 = input.getChannelPointer (left);
                const auto* in1 = right < channels ? input.getChannelPointer (right) : nullptr;
                auto* out0 = buffer.getWritePointer ((int) left);
                auto* out1 = right < channels ? buffer.getWritePointer ((int) right) : nullptr;
                auto* states = up.statesOf (pair);

                keepRightLanes (in1 == nullptr, states, up.numSections(), [&]
                {
                    withOrWithoutRight (in1 != nullptr, [&] (auto hasRight)
                    {
                        up.run (states, [&] (auto&& filter)
                        {
                            upLoop<hasRight> (filter, in0, hasRight ? in1 : in0, out0, hasRight ? out1 : out0, input.getNumSamples());
                        });
                    });
                });
            }

            up.snapAll();
        }

        void processDown (juce::dsp::AudioBlock<float>& output, size_t pairs) noexcept
        {
            const auto channels = output.getNumChannels();

            for (size_t pair = 0; pair < pairs && 2 * pair < channels; ++pair)
            {
                const auto left = 2 * pair, right = left + 1;
                const auto* in0 = buffer.getReadPointer ((int) left);
                const auto* in1 = right < channels ? buffer.getReadPointer ((int) right) : nullptr;
                auto* out0 = output.getChannelPointer (left);
                auto* out1 = right < channels ? output.getChannelPointer (right) : nullptr;
                auto* states = down.statesOf (pair);
                auto* previous = &delayed[pair];

                keepRightLanes (in1 == nullptr, states, down.numSections(), [&]
                {
                    keepRightLanes (in1 == nullptr, previous, 1, [&]
                    {
                        withOrWithoutRight (in1 != nullptr, [&] (auto hasRight)
                        {
                            down.run (states, [&] (auto&& filter)
                            {
                                *previous = downLoop<hasRight> (filter, *previous, in0, hasRight ? in1 : in0, out0, hasRight ? out1 : out0,
                                                                output.getNumSamples());
                            });
                        });
                    });
                });
            }

            down.snapAll();
        }

        // The loops take their pointers as arguments: the vector stores may alias
        // anything, and would otherwise have the pointers reloaded after each one.
        // Without a right channel, in1 and out1 are the left's and go unused.
        template <bool hasRight, typename Filter>
        QV_WITH_AVX2_CLONE static void upLoop (Filter& filter, const float* in0, const float* in1, float* out0, float* out1, size_t numSamples) noexcept
        {
            for (size_t i = 0; i < numSamples; ++i)
                detail::storeEvenAndOdd<hasRight> (filter (detail::loadTwice<hasRight> (in0 + i, in1 + i)), out0 + 2 * i, out1 + 2 * i);
        }

        /** Returns the delayed path's last outputs, moved to the lower lanes. */
        template <bool hasRight, typename Filter>
        QV_WITH_AVX2_CLONE static Lanes downLoop (Filter& filter, Lanes last, const float* in0, const float* in1,
                                                  float* out0, float* out1, size_t numSamples) noexcept
        {
            const auto half = detail::lanesOf (0.5f, 0.5f, 0.5f, 0.5f);

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto paths = filter (detail::loadEvenAndOdd<hasRight> (in0 + 2 * i, in1 + 2 * i));
                const auto y = detail::multiply (detail::add (last, paths), half);
                last = detail::upperMovedDown (paths);
                detail::storeLower<hasRight> (y, out0 + i, out1 + i);
            }

            return last;
        }

        /** Calls run with a compile-time flag, so that the loops test for the second
            channel once per pair rather than once per sample. */
        template <typename Run>
        static void withOrWithoutRight (bool hasRight, Run&& run) noexcept
        {
            if (hasRight)
                run (std::true_type {});
            else
                run (std::false_type {});
        }

        /** A block without the pair's second channel leaves that channel's states as
            they were, as the framework's per-channel loop does. */
        template <typename Run>
        static void keepRightLanes (bool keep, Lanes* states, size_t count, Run&& run) noexcept
        {
            if (! keep)
            {
                run();
                return;
            }

            std::array<std::array<float, 4>, maximumSections> kept;
            jassert (count <= kept.size());

            for (size_t n = 0; n < count; ++n)
                kept[n] = detail::toArray (states[n]);

            run();

            for (size_t n = 0; n < count; ++n)
            {
                const auto now = detail::toArray (states[n]);
                states[n] = detail::lanesOf (now[0], kept[n][1], now[2], kept[n][3]);
            }
        }

        /** The allpass coefficients of both paths as the framework designs them, the
            delayed path without its leading delay. */
        struct Design
        {
            std::vector<float> direct, delayed;
        };

        static Design design (float width, float gainDecibels)
        {
            const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, gainDecibels);
            Design result;

            for (int i = 0; i < structure.directPath.size(); ++i)
                result.direct.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);

            for (int i = 1; i < structure.delayedPath.size(); ++i)
                result.delayed.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

            return result;
        }

        /** The sections of one direction (up or down) for every pair. The k-th sections
            of the two paths share a vector; the direct path may have one more section,
            whose upper lanes idle. */
        class Paths
        {
        public:
            Paths (const Design& design, size_t pairs)
                : shared (design.delayed.size()), directOnly (design.direct.size() - design.delayed.size())
            {
                // The framework's designs give the direct path as many sections as the
                // delayed one, or one more.
                jassert (design.direct.size() >= design.delayed.size() && directOnly <= 1);
                jassert (shared >= 1 && shared <= maximumShared);

                for (size_t k = 0; k < shared; ++k)
                    alphas.push_back (detail::lanesOf (design.direct[k], design.direct[k], design.delayed[k], design.delayed[k]));

                if (directOnly != 0)
                    alphas.push_back (detail::lanesOf (design.direct.back(), design.direct.back(), 0.0f, 0.0f));

                states.resize (alphas.size() * pairs);
                reset();
            }

            void reset() noexcept { std::fill (states.begin(), states.end(), detail::lanesOf (0.0f, 0.0f, 0.0f, 0.0f)); }
            size_t numSections() const noexcept { return alphas.size(); }
            Lanes* statesOf (size_t pair) noexcept { return states.data() + pair * alphas.size(); }

            /** Calls loop with a filter that runs both paths over one vector of inputs,
                the coefficients and the pair's states held in locals meanwhile. */
            template <typename Loop>
            void run (Lanes* pairStates, Loop&& loop) const noexcept
            {
                dispatch<1> (pairStates, loop);
            }

            /** As the framework does after each block, for every channel. */
            void snapAll() noexcept
            {
                for (auto& state : states)
                {
                    auto lanes = detail::toArray (state);

                    for (auto& lane : lanes)
                        juce::dsp::util::snapToZero (lane);

                    state = detail::lanesOf (lanes[0], lanes[1], lanes[2], lanes[3]);
                }
            }

        private:
            template <size_t numShared, typename Loop>
            void dispatch (Lanes* pairStates, Loop& loop) const noexcept
            {
                if constexpr (numShared < maximumShared)
                {
                    if (shared != numShared)
                    {
                        dispatch<numShared + 1> (pairStates, loop);
                        return;
                    }
                }

                if (directOnly != 0)
                    runWith<numShared, true> (pairStates, loop);
                else
                    runWith<numShared, false> (pairStates, loop);
            }

            template <size_t numShared, bool withDirectOnly, typename Loop>
            void runWith (Lanes* pairStates, Loop& loop) const noexcept
            {
                constexpr auto count = numShared + (withDirectOnly ? 1 : 0);
                std::array<Lanes, count> a, s;

                for (size_t k = 0; k < count; ++k)
                {
                    a[k] = alphas[k];
                    s[k] = pairStates[k];
                }

                // Each lane performs the framework's operations for its channel and path.
                auto section = [] (Lanes input, Lanes alpha, Lanes& state) noexcept
                {
                    const auto output = detail::add (detail::multiply (alpha, input), state);
                    state = detail::subtract (input, detail::multiply (alpha, output));
                    return output;
                };

                loop ([&] (Lanes input) noexcept
                {
                    for (size_t k = 0; k < numShared; ++k)
                        input = section (input, a[k], s[k]);

                    if constexpr (withDirectOnly)
                        input = detail::lowerOfFirst (section (input, a[numShared], s[numShared]), input);

                    return input;
                });

                for (size_t k = 0; k < count; ++k)
                    pairStates[k] = s[k];
            }

            std::vector<Lanes> alphas, states;
            size_t shared = 0, directOnly = 0;
        };

        Paths up, down;
        std::vector<Lanes> delayed;
        juce::AudioBuffer<float> buffer;
    };

    std::vector<Stage> stages;
    juce::AudioBuffer<float> passThrough;
    std::vector<float> thiranInputs, thiranOutputs;
    float uncompensatedLatency = 0.0f, fractionalDelay = 0.0f, thiranAlpha = 0.0f;
    size_t numChannels = 0, numPairs = 0, factor = 1;
};
} // namespace qv
