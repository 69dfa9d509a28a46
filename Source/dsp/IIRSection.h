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

#if QV_PAIRED_SECTIONS
/** One section's recursions for two channels, side by side in the lanes of a vector
    (the upper two lanes idle): each lane performs exactly the operations of
    SectionRecursion, so the results are the same bit for bit, in half the
    instructions. */
template <size_t order>
struct PairedSectionRecursion
{
    PairedSectionRecursion (const IIRSection<float>& left, const IIRSection<float>& right) noexcept
    {
        const auto* l = left.coefficients->getRawCoefficients();
        const auto* r = right.coefficients->getRawCoefficients();

        b0 = pair (l[0], r[0]);
        b1 = pair (l[1], r[1]);

        if constexpr (order == 1)
        {
            a1 = pair (l[2], r[2]);
        }
        else
        {
            b2 = pair (l[2], r[2]);
            a1 = pair (l[3], r[3]);
            a2 = pair (l[4], r[4]);
            lv2 = pair (left.state[1], right.state[1]);
        }

        lv1 = pair (left.state[0], right.state[0]);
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

    void store (IIRSection<float>& left, IIRSection<float>& right) noexcept
    {
        storeLanes (lv1, left.state[0], right.state[0]);

        if constexpr (order == 2)
            storeLanes (lv2, left.state[1], right.state[1]);
    }

    static __m128 pair (float left, float right) noexcept { return _mm_setr_ps (left, right, 0.0f, 0.0f); }

    static void storeLanes (__m128 value, float& left, float& right) noexcept
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, value);
        juce::dsp::util::snapToZero (lanes[0]);
        juce::dsp::util::snapToZero (lanes[1]);
        left = lanes[0];
        right = lanes[1];
    }

    __m128 b0, b1, b2 {}, a1, a2 {}, lv1, lv2 {};
};

/** runSections for two channels of floats, both in one vector. */
template <size_t order, size_t numStages, bool bypassFirst>
QV_WITH_AVX2_CLONE void runPairedSections (const std::array<std::array<IIRSection<float>*, numStages>, 2>& sections,
                        const std::array<const float*, 2>& inputs,
                        const std::array<float*, 2>& outputs,
                        size_t numSamples) noexcept
{
    using Recursion = PairedSectionRecursion<order>;

    auto load = [&] (size_t stage) { return Recursion (*sections[0][stage], *sections[1][stage]); };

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
        const auto y = r0 (x);
        auto v = bypassFirst ? x : y;

        if constexpr (numStages > 1)
            v = r1 (v);

        if constexpr (numStages > 2)
            v = r2 (v);

        _mm_store_ss (out0 + i, v);
        _mm_store_ss (out1 + i, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    r0.store (*sections[0][0], *sections[1][0]);
    if constexpr (numStages > 1) r1.store (*sections[0][1], *sections[1][1]);
    if constexpr (numStages > 2) r2.store (*sections[0][2], *sections[1][2]);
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

    auto runChannel = [] (SampleType x, Recursion& first, Recursion& second, Recursion& third) noexcept
    {
        const auto y = first (x);
        auto v = bypassFirst ? x : y;

        if constexpr (numStages > 1)
            v = second (v);

        if constexpr (numStages > 2)
            v = third (v);

        return v;
    };

    const auto* in0 = inputs[0];
    auto* out0 = outputs[0];

    if constexpr (numChannels == 1)
    {
        for (size_t i = 0; i < numSamples; ++i)
            out0[i] = runChannel (in0[i], r00, r01, r02);
    }
    else
    {
        const auto* in1 = inputs[1];
        auto* out1 = outputs[1];

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto x0 = in0[i];
            const auto x1 = in1[i];
            const auto y0 = runChannel (x0, r00, r01, r02);
            const auto y1 = runChannel (x1, r10, r11, r12);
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
