#pragma once

#include "BiquadFilter.h"
#include "ProcessInPlace.h"

#include <algorithm>
#include <array>

namespace qv
{
/** A tilt and mid equaliser in front of the distortion: a 250 Hz low shelf and a
    2500 Hz high shelf tilted against each other by up to 6 dB, and a 500 Hz peak cut
    by up to 12 dB, all driven by one tone value from 0 to 1.
*/
template <typename SampleType>
class ToneFilter
{
public:
    ToneFilter()
    {
        bands.add (new BiquadFilter<SampleType> (lowShelfType, SampleType (250), butterworthQ, SampleType (1)));
        bands.add (new BiquadFilter<SampleType> (peakType, SampleType (500), butterworthQ, SampleType (1)));
        bands.add (new BiquadFilter<SampleType> (highShelfType, SampleType (2500), butterworthQ, SampleType (1)));
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        for (auto* band : bands)
            band->prepare (spec);
    }

    /** Clears the bands' history and keeps their settings and glides; allocates nothing. */
    void reset() noexcept
    {
        for (auto* band : bands)
            band->reset();
    }

    /** Ends the bands' glides on their settings. */
    void settle() noexcept
    {
        for (auto* band : bands)
            band->settle();
    }

    /** At 0 the lows are lifted and the highs cut by 6 dB with the mids 12 dB down; at
        0.5 the shelves are flat and the mids 6 dB down; at 1 the tilt is reversed and
        the mids are flat. */
    void setTone (SampleType tone) noexcept
    {
        const auto tilt = tiltRange.convertFrom0to1 (tone);
        const auto mid = midRange.convertFrom0to1 (tone);

        setBandGain (0, juce::Decibels::decibelsToGain (-tilt));
        setBandGain (1, juce::Decibels::decibelsToGain (mid));
        setBandGain (2, juce::Decibels::decibelsToGain (tilt));
    }

    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        auto output = detail::blockToProcessInPlace (context);

        const auto numChannels = output.getNumChannels();

        // Settled bands run together, band by band within each sample, which gives the
        // same results as one band after another.
        jassert (bands.size() == (int) numBands);
        const auto settled = bands.size() == (int) numBands
                          && std::all_of (bands.begin(), bands.end(), [numChannels] (auto* band)
                             {
                                 return band->channels.size() >= (int) numChannels && band->runsWholeBlockSections (numChannels);
                             });

        if (settled)
        {
            // A band at rest whose coefficients came out as an exact identity hands its
            // input on unchanged, and only the other bands run. That is a flat shelf
            // (the tone's middle position) wherever the recipe's rounding leaves its
            // numerator equal to its denominator, which depends on the rate.
            std::array<int, numBands> running {};
            size_t numRunning = 0;

            for (int band = 0; band < (int) numBands; ++band)
                if (! passesSignalUnchanged (band, numChannels))
                    running[numRunning++] = band;

            const auto sectionFor = [this, &running] (size_t channel, size_t stage) -> auto&
            {
                return bands.getUnchecked (running[stage])->channels.getUnchecked ((int) channel)->iir;
            };

            switch (numRunning)
            {
                case 3:  detail::processSections<SampleType, 3, false> (sectionFor, output, output); break;
                case 2:  detail::processSections<SampleType, 2, false> (sectionFor, output, output); break;
                case 1:  detail::processSections<SampleType, 1, false> (sectionFor, output, output); break;
                default: break;
            }

            return;
        }

        juce::dsp::ProcessContextReplacing<SampleType> inPlace (output);

        for (auto* band : bands)
            band->process (inPlace);
    }

    juce::NormalisableRange<SampleType> tiltRange { SampleType (-6), SampleType (6) };
    juce::NormalisableRange<SampleType> midRange { SampleType (-12), SampleType (0) };
    juce::OwnedArray<BiquadFilter<SampleType>> bands;

private:
    static constexpr size_t numBands = 3;
    static constexpr int lowShelfType = 5, peakType = 4, highShelfType = 6;
    static constexpr SampleType butterworthQ = static_cast<SampleType> (0.70710677f);

    bool passesSignalUnchanged (int band, size_t numChannels) const noexcept
    {
        const auto& channels = bands.getUnchecked (band)->channels;

        for (size_t channel = 0; channel < numChannels; ++channel)
            if (! channels.getUnchecked ((int) channel)->iir.passesSignalUnchanged())
                return false;

        return true;
    }

    void setBandGain (int index, SampleType newGain) noexcept
    {
        auto* band = bands.getUnchecked (index);
        band->gain = newGain;
        band->updateInternalParameters();
    }

    JUCE_DECLARE_NON_COPYABLE (ToneFilter)
};
} // namespace qv
