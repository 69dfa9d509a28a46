#pragma once

#include "CpuDispatch.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <type_traits>

#if defined(__SSE2__)
 #include <immintrin.h>
 #define QV_PAIRED_SECTIONS 1
#else
 #define QV_PAIRED_SECTIONS 0
#endif

namespace qv::detail
{
/** One channel's state of a first- or second-order IIR section whose coefficients live
    in a shared coefficient object.

    It performs exactly the framework filter's operations, in the same order and
    precision, so its results are bit-identical to juce::dsp::IIR::Filter; unlike that
    filter it lets the block loops below run several channels and sections together.
    A change of the coefficients' order clears the state, as the framework's filter does.
*/
template <typename SampleType>
class IIRSection
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<SampleType>;
    static constexpr size_t maximumOrder = 2;

    explicit IIRSection (typename Coefficients::Ptr coefficientsToUse) noexcept
        : coefficients (std::move (coefficientsToUse))
    {
        reset();
    }

    void reset() noexcept
    {
        jassert (coefficients != nullptr);
        order = coefficients->getFilterOrder();
        jassert (order == 1 || order == maximumOrder);
        state = {};
    }

    /** Brings the state in line with the coefficients' order; returns that order. */
    size_t check() noexcept
    {
        if (order != coefficients->getFilterOrder())
            reset();

        return order;
    }

    SampleType processSample (SampleType sample) noexcept
    {
        const auto* c = coefficients->getRawCoefficients();

        switch (check())
        {
            case 1:
            {
                const auto output = (c[0] * sample) + state[0];
                state[0] = (c[1] * sample) - (c[2] * output);
                return output;
            }

            case 2:
            {
                const auto output = (c[0] * sample) + state[0];
                state[0] = (c[1] * sample) - (c[3] * output) + state[1];
                state[1] = (c[2] * sample) - (c[4] * output);
                return output;
            }

            default:
                return sample;
        }
    }

    /** True when the section is second order with the numerator equal to the
        denominator (b0 = 1, b1 = a1, b2 = a2) and holds no state: it then hands every
        sample on unchanged, an exact zero's sign aside, and its state stays zero. */
    bool passesSignalUnchanged() noexcept
    {
        const auto* c = coefficients->getRawCoefficients();

        return check() == 2 && c[0] == SampleType (1) && c[1] == c[3] && c[2] == c[4]
               && state[0] == SampleType (0) && state[1] == SampleType (0);
    }

    void snapToZero() noexcept
    {
        for (auto& s : state)
            juce::dsp::util::snapToZero (s);
    }

    typename Coefficients::Ptr coefficients;
    std::array<SampleType, maximumOrder> state {};

private:
    size_t order = 0;
};

/** A section's coefficients and state copied into locals for the length of a block
    loop, so that the compiler can keep them in registers; store writes the state back
    and snaps it to zero, as the framework does after its block loops. */
template <typename SampleType, size_t order>
struct SectionRecursion;

template <typename SampleType>
struct SectionRecursion<SampleType, 1>
{
    explicit SectionRecursion (const IIRSection<SampleType>& section) noexcept
    {
        const auto* c = section.coefficients->getRawCoefficients();
        b0 = c[0]; b1 = c[1]; a1 = c[2];
        lv1 = section.state[0];
    }

    SampleType operator() (SampleType input) noexcept
    {
        const auto output = input * b0 + lv1;
        lv1 = (input * b1) - (output * a1);
        return output;
    }

    void store (IIRSection<SampleType>& section) noexcept
    {
        juce::dsp::util::snapToZero (lv1);
        section.state[0] = lv1;
    }

    SampleType b0, b1, a1, lv1;
};

template <typename SampleType>
struct SectionRecursion<SampleType, 2>
{
    explicit SectionRecursion (const IIRSection<SampleType>& section) noexcept
    {
        const auto* c = section.coefficients->getRawCoefficients();
        b0 = c[0]; b1 = c[1]; b2 = c[2]; a1 = c[3]; a2 = c[4];
        lv1 = section.state[0];
        lv2 = section.state[1];
    }

    SampleType operator() (SampleType input) noexcept
    {
        const auto output = (input * b0) + lv1;
        lv1 = (input * b1) - (output * a1) + lv2;
        lv2 = (input * b2) - (output * a2);
        return output;
    }

    void store (IIRSection<SampleType>& section) noexcept
    {
        juce::dsp::util::snapToZero (lv1);
        juce::dsp::util::snapToZero (lv2);
        section.state[0] = lv1;
        section.state[1] = lv2;
    }

    SampleType b0, b1, b2, a1, a2, lv1, lv2;
};

/** One sample, or one vector of lanes, through a channel's series of up to three
    recursions; with bypassFirst the first advances its state but hands on its input.
    The scalar and the paired loops share it, so both chain the stages alike. */
template <size_t numStages, bool bypassFirst, typename Value, typename Recursion>
forcedinline Value runStages (Value x, Recursion& first, Recursion& second, Recursion& third) noexcept
{
    const auto y = first (x);
    auto v = bypassFirst ? x : y;

    if constexpr (numStages > 1)
        v = second (v);

    if constexpr (numStages > 2)
        v = third (v);

    return v;
}

#if QV_PAIRED_SECTIONS
/** The recursions of up to four sections side by side in the lanes of a vector, a
    missing section's lane idling: each lane performs exactly the operations of
    SectionRecursion, so the results are the same bit for bit, in a fraction of the
    instructions. */
template <size_t order>
struct LaneSectionRecursion
{
    using Lanes = std::array<IIRSection<float>*, 4>;

    forcedinline explicit LaneSectionRecursion (const Lanes& sections) noexcept
    {
        auto gather = [&sections] (auto&& value)
        {
            float lanes[4];

            for (size_t lane = 0; lane < 4; ++lane)
                lanes[lane] = sections[lane] != nullptr ? value (*sections[lane]) : 0.0f;

            return _mm_loadu_ps (lanes);
        };

        auto coefficient = [&gather] (size_t index)
        {
            return gather ([index] (const IIRSection<float>& section) { return section.coefficients->getRawCoefficients()[index]; });
        };

        b0 = coefficient (0);
        b1 = coefficient (1);

        if constexpr (order == 1)
        {
            a1 = coefficient (2);
        }
        else
        {
            b2 = coefficient (2);
            a1 = coefficient (3);
            a2 = coefficient (4);
            lv2 = gather ([] (const IIRSection<float>& section) { return section.state[1]; });
        }

        lv1 = gather ([] (const IIRSection<float>& section) { return section.state[0]; });
    }

    __m128 operator() (__m128 input) noexcept
    {
        const auto output = _mm_add_ps (_mm_mul_ps (input, b0), lv1);

        if constexpr (order == 1)
        {
            lv1 = _mm_sub_ps (_mm_mul_ps (input, b1), _mm_mul_ps (output, a1));
        }
        else
        {
            lv1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (input, b1), _mm_mul_ps (output, a1)), lv2);
            lv2 = _mm_sub_ps (_mm_mul_ps (input, b2), _mm_mul_ps (output, a2));
        }

        return output;
    }

    forcedinline void store (const Lanes& sections) noexcept
    {
        alignas (16) float first[4], second[4];
        _mm_store_ps (first, lv1);
        _mm_store_ps (second, lv2);

        for (size_t lane = 0; lane < 4; ++lane)
        {
            if (sections[lane] == nullptr)
                continue;

            juce::dsp::util::snapToZero (first[lane]);
            sections[lane]->state[0] = first[lane];

            if constexpr (order == 2)
            {
                juce::dsp::util::snapToZero (second[lane]);
                sections[lane]->state[1] = second[lane];
            }
        }
    }

    __m128 b0, b1, b2 {}, a1, a2 {}, lv1, lv2 {};
};

/** Two filters of numStages second-order sections each, run on the same two channels
    in one loop: sections[lane][stage], the first filter's channels in lanes 0 and 1,
    the second's in lanes 2 and 3. Each output is what the filter would give alone. */
template <size_t numStages>
QV_WITH_AVX2_CLONE void runSplitSections (const std::array<std::array<IIRSection<float>*, numStages>, 4>& sections,
                                          const std::array<const float*, 2>& inputs,
                                          const std::array<float*, 4>& outputs,
                                          size_t numSamples) noexcept
{
    static_assert (numStages >= 1 && numStages <= 2);
    using Recursion = LaneSectionRecursion<2>;

    auto lanesOf = [&sections] (size_t stage)
    {
        return Recursion::Lanes { sections[0][stage], sections[1][stage], sections[2][stage], sections[3][stage] };
    };

    Recursion r0 (lanesOf (0));
    Recursion r1 = numStages > 1 ? Recursion (lanesOf (1)) : r0;

    const auto* in0 = inputs[0];
    const auto* in1 = inputs[1];
    auto* out0 = outputs[0];
    auto* out1 = outputs[1];
    auto* out2 = outputs[2];
    auto* out3 = outputs[3];

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto pair = _mm_unpacklo_ps (_mm_load_ss (in0 + i), _mm_load_ss (in1 + i));
        auto v = r0 (_mm_movelh_ps (pair, pair));

        if constexpr (numStages > 1)
            v = r1 (v);

        _mm_store_ss (out0 + i, v);
        _mm_store_ss (out1 + i, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (out2 + i, _mm_movehl_ps (v, v));
        _mm_store_ss (out3 + i, _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)));
    }

    r0.store (lanesOf (0));

    if constexpr (numStages > 1)
        r1.store (lanesOf (1));
}

/** runSections for two channels of floats, both in one vector. */
template <size_t order, size_t numStages, bool bypassFirst>
QV_WITH_AVX2_CLONE void runPairedSections (const std::array<std::array<IIRSection<float>*, numStages>, 2>& sections,
                        const std::array<const float*, 2>& inputs,
                        const std::array<float*, 2>& outputs,
                        size_t numSamples) noexcept
{
    using Recursion = LaneSectionRecursion<order>;

    auto lanesOf = [&] (size_t stage) { return typename Recursion::Lanes { sections[0][stage], sections[1][stage], nullptr, nullptr }; };
    auto load = [&] (size_t stage) { return Recursion (lanesOf (stage)); };

    Recursion r0 = load (0);
    Recursion r1 = numStages > 1 ? load (1) : r0;
    Recursion r2 = numStages > 2 ? load (2) : r0;

    const auto* in0 = inputs[0];
    const auto* in1 = inputs[1];
    auto* out0 = outputs[0];
    auto* out1 = outputs[1];

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto x = _mm_unpacklo_ps (_mm_load_ss (in0 + i), _mm_load_ss (in1 + i));
        const auto v = runStages<numStages, bypassFirst> (x, r0, r1, r2);

        _mm_store_ss (out0 + i, v);
        _mm_store_ss (out1 + i, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    r0.store (lanesOf (0));
    if constexpr (numStages > 1) r1.store (lanesOf (1));
    if constexpr (numStages > 2) r2.store (lanesOf (2));
}
#endif

/** Runs a series of sections of one order over one or two channels in a single loop;
    the recursions of different channels and sections are independent, so they overlap
    instead of waiting on one another. With bypassFirst the first section advances its
    state but hands on its input, as a bypassed framework filter followed by an active
    one would. */
template <typename SampleType, size_t order, size_t numChannels, size_t numStages, bool bypassFirst>
void runSections (const std::array<std::array<IIRSection<SampleType>*, numStages>, numChannels>& sections,
                  const std::array<const SampleType*, numChannels>& inputs,
                  const std::array<SampleType*, numChannels>& outputs,
                  size_t numSamples) noexcept
{
    static_assert (numChannels >= 1 && numChannels <= 2 && numStages >= 1 && numStages <= 3);

   #if QV_PAIRED_SECTIONS
    if constexpr (numChannels == 2 && std::is_same_v<SampleType, float>)
    {
        runPairedSections<order, numStages, bypassFirst> (sections, inputs, outputs, numSamples);
        return;
    }
   #endif

    using Recursion = SectionRecursion<SampleType, order>;

    auto load = [&] (size_t channel, size_t stage) { return Recursion (*sections[channel][stage]); };

    Recursion r00 = load (0, 0);
    Recursion r01 = numStages > 1 ? load (0, 1) : r00;
    Recursion r02 = numStages > 2 ? load (0, 2) : r00;
    Recursion r10 = numChannels > 1 ? load (numChannels - 1, 0) : r00;
    Recursion r11 = numChannels > 1 && numStages > 1 ? load (numChannels - 1, 1) : r00;
    Recursion r12 = numChannels > 1 && numStages > 2 ? load (numChannels - 1, 2) : r00;

    const auto* in0 = inputs[0];
    auto* out0 = outputs[0];

    if constexpr (numChannels == 1)
    {
        for (size_t i = 0; i < numSamples; ++i)
            out0[i] = runStages<numStages, bypassFirst> (in0[i], r00, r01, r02);
    }
    else
    {
        const auto* in1 = inputs[1];
        auto* out1 = outputs[1];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto x0 = in0[i];
            const auto x1 = in1[i];
            const auto y0 = runStages<numStages, bypassFirst> (x0, r00, r01, r02);
            const auto y1 = runStages<numStages, bypassFirst> (x1, r10, r11, r12);
            out0[i] = y0;
            out1[i] = y1;
        }
    }

    auto store = [&] (Recursion& r, size_t channel, size_t stage) { r.store (*sections[channel][stage]); };

    store (r00, 0, 0);
    if constexpr (numStages > 1) store (r01, 0, 1);
    if constexpr (numStages > 2) store (r02, 0, 2);

    if constexpr (numChannels > 1)
    {
        store (r10, 1, 0);
        if constexpr (numStages > 1) store (r11, 1, 1);
        if constexpr (numStages > 2) store (r12, 1, 2);
    }
}

/** Filters each channel through numStages sections, sectionFor (channel, stage) naming
    the section; the channels are taken in pairs and an odd last channel alone. The
    first stage reads the input and later stages refine the output in place; input and
    output may be the same memory. */
template <typename SampleType, size_t numStages, bool bypassFirst, typename SectionFor>
void processSections (SectionFor&& sectionFor,
                      const juce::dsp::AudioBlock<const SampleType>& input,
                      const juce::dsp::AudioBlock<SampleType>& output) noexcept
{
    jassert (input.getNumChannels() == output.getNumChannels());
    jassert (input.getNumSamples() == output.getNumSamples());

    const auto numChannels = juce::jmin (input.getNumChannels(), output.getNumChannels());
    const auto numSamples = juce::jmin (input.getNumSamples(), output.getNumSamples());

    auto sameOrder = [&] (size_t firstChannel, size_t count) -> size_t
    {
        const auto order = sectionFor (firstChannel, 0).check();

        for (size_t channel = firstChannel; channel < firstChannel + count; ++channel)
            for (size_t stage = 0; stage < numStages; ++stage)
                if (sectionFor (channel, stage).check() != order)
                    return 0;

        return order == 1 || order == 2 ? order : 0;
    };

    auto run = [&] (auto numChannelsConstant, size_t firstChannel, size_t order)
    {
        constexpr size_t count = decltype (numChannelsConstant)::value;
        std::array<std::array<IIRSection<SampleType>*, numStages>, count> sections;
        std::array<const SampleType*, count> in;
        std::array<SampleType*, count> out;

        for (size_t c = 0; c < count; ++c)
        {
            for (size_t stage = 0; stage < numStages; ++stage)
                sections[c][stage] = &sectionFor (firstChannel + c, stage);

            in[c] = input.getChannelPointer (firstChannel + c);
            out[c] = output.getChannelPointer (firstChannel + c);
        }

        if (order == 1)
            runSections<SampleType, 1, count, numStages, bypassFirst> (sections, in, out, numSamples);
        else
            runSections<SampleType, 2, count, numStages, bypassFirst> (sections, in, out, numSamples);
    };

    auto runMixed = [&] (size_t channel)
    {
        for (size_t stage = 0; stage < numStages; ++stage)
        {
            auto& section = sectionFor (channel, stage);
            const std::array<std::array<IIRSection<SampleType>*, 1>, 1> single { { { &section } } };
            const std::array<SampleType*, 1> out { output.getChannelPointer (channel) };
            const std::array<const SampleType*, 1> in { stage == 0 ? input.getChannelPointer (channel) : out[0] };
            const auto order = section.check();
            const auto bypassed = bypassFirst && stage == 0;

            if (order == 1 && bypassed)       runSections<SampleType, 1, 1, 1, true> (single, in, out, numSamples);
            else if (order == 1)              runSections<SampleType, 1, 1, 1, false> (single, in, out, numSamples);
            else if (order == 2 && bypassed)  runSections<SampleType, 2, 1, 1, true> (single, in, out, numSamples);
            else if (order == 2)              runSections<SampleType, 2, 1, 1, false> (single, in, out, numSamples);
            else if (in[0] != out[0])         std::copy (in[0], in[0] + numSamples, out[0]);
        }
    };

    size_t channel = 0;

    for (; channel + 1 < numChannels; channel += 2)
    {
        if (const auto order = sameOrder (channel, 2); order != 0)
        {
            run (std::integral_constant<size_t, 2>(), channel, order);
        }
        else
        {
            runMixed (channel);
            runMixed (channel + 1);
        }
    }

    if (channel < numChannels)
    {
        if (const auto order = sameOrder (channel, 1); order != 0)
            run (std::integral_constant<size_t, 1>(), channel, order);
        else
            runMixed (channel);
    }
}
} // namespace qv::detail
