#include "ChainTestHelpers.h"
#include "dsp/DCBlocker.h"
#include "dsp/LinkwitzRileyFilters.h"
#include "dsp/ToneFilter.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

// The chain at pass-through, no drive and no phase amount is linear, so its impulse
// response says everything: processed and unprocessed signals must meet in time, and
// the output must differ from the dry signal only by the tone filter's own response on
// the shaped part. The model is built from the blocks themselves at the oversampled
// rate, with every signal aligned; the dry path is measured through the processor.
namespace
{
using brazzle::test::ProcessorFixture;
using Complex = std::complex<double>;
using Response = std::function<Complex (double)>;

constexpr double pi = juce::MathConstants<double>::pi;

// Long enough for the 5 Hz DC blockers' tails to have died away.
constexpr double impulseSeconds = 0.5;

/** The spectrum of an impulse response at one frequency, by a rotating phasor. */
Complex spectrumAt (const std::vector<float>& h, double frequency, double rate)
{
    const Complex step = std::polar (1.0, -2.0 * pi * frequency / rate);
    Complex phasor = 1.0, sum = 0.0;

    for (const float sample : h)
    {
        sum += static_cast<double> (sample) * phasor;
        phasor *= step;
    }

    return sum;
}

Response responseOf (std::vector<float> h, double rate)
{
    return [h = std::move (h), rate] (double frequency) { return spectrumAt (h, frequency, rate); };
}

std::vector<float> processorImpulseResponse (const std::map<juce::String, float>& settings, double rate)
{
    ProcessorFixture fixture (settings);
    fixture.prepare (rate, 512);

    // Every fade and glide has ended after this.
    juce::AudioBuffer<float> silence (2, static_cast<int> (rate * 0.2));
    silence.clear();
    fixture.process (silence);

    juce::AudioBuffer<float> buffer (2, static_cast<int> (rate * impulseSeconds));
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    fixture.process (buffer);

    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** A block of the library, prepared at the oversampled rate, run over an impulse. */
template <typename Processor>
std::vector<float> blockImpulseResponse (Processor& processor, double chainRate)
{
    const juce::dsp::ProcessSpec spec { chainRate, 4096, 1 };
    processor.prepare (spec);

    const auto length = static_cast<int> (chainRate * impulseSeconds);
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> whole (buffer);

    for (int start = 0; start < length; start += 4096)
    {
        auto block = whole.getSubBlock ((size_t) start, (size_t) juce::jmin (4096, length - start));
        processor.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
}

/** The shaping path's filters at the default tone, without the allpass delay. */
Response toneResponse (double chainRate)
{
    struct Filters
    {
        qv::ToneFilter<float> tone;
        qv::DCBlocker<float> first, second;

        void prepare (const juce::dsp::ProcessSpec& spec)
        {
            tone.setTone (0.5f);
            tone.prepare (spec);
            first.prepare (spec);
            second.prepare (spec);
        }

        void process (const juce::dsp::ProcessContextReplacing<float>& context)
        {
            tone.process (context);
            first.process (context);
            second.process (context);
        }
    } filters;

    return responseOf (blockImpulseResponse (filters, chainRate), chainRate);
}

template <typename Branch>
Response crossoverResponse (double chainRate, float cutoff)
{
    Branch branch;
    branch.setCutoff (cutoff);
    return responseOf (blockImpulseResponse (branch, chainRate), chainRate);
}

double chainRateFor (double rate)
{
    return rate * (1 << BrazzleAudioProcessor::oversamplingOrderFor (rate));
}

double phaseDelayBetween (Complex a, Complex b, double frequency, double rate)
{
    return -std::arg (a / b) / (2.0 * pi * frequency / rate);
}

/** The group delay of a response at one frequency, in samples. */
double groupDelay (const Response& response, double frequency, double rate)
{
    constexpr double delta = 1.0;
    const auto below = response (frequency - delta), above = response (frequency + delta);
    return -std::arg (above / below) / (2.0 * pi * 2.0 * delta / rate);
}

std::vector<double> logSpacedFrequencies (double lowest, double highest, int count)
{
    std::vector<double> frequencies;

    for (int i = 0; i < count; ++i)
        frequencies.push_back (lowest * std::pow (highest / lowest, i / (count - 1.0)));

    return frequencies;
}

struct Mode
{
    float bypass, band, mix;
};

// At every rate, crossover mode, band and mix: the output against the dry signal is
// the aligned model to within 0.1 dB from 20 Hz to 20 kHz, and the two differ in
// delay by less than a tenth of a sample over 5 to 15 kHz.
TEST (Alignment, NeutralSettingsMatchTheAlignedModel)
{
    constexpr Mode modes[] = { { 0, 0, 0.0f }, { 0, 0, 0.5f }, { 0, 0, 1.0f }, { 0, 1, 0.5f }, { 0, 1, 1.0f },
                               { 1, 0, 0.5f }, { 1, 0, 1.0f }, { 1, 1, 1.0f } };
    constexpr float cutoff = 1800.0f;

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const double chainRate = chainRateFor (rate);
        const auto tone = toneResponse (chainRate);
        const auto lowpass = crossoverResponse<qv::LinkwitzRileyLowpass<float>> (chainRate, cutoff);
        const auto highpass = crossoverResponse<qv::LinkwitzRileyHighpass<float>> (chainRate, cutoff);
        const auto dry = responseOf (processorImpulseResponse ({ { "crossover:bypass", 1.0f }, { "global:mix", 0.0f } }, rate), rate);
        const auto frequencies = logSpacedFrequencies (20.0, juce::jmin (20000.0, 0.45 * rate), 48);

        for (const auto& mode : modes)
        {
            const auto measured = responseOf (processorImpulseResponse ({ { "crossover:bypass", mode.bypass },
                                                                          { "crossover:band", mode.band },
                                                                          { "global:mix", mode.mix } },
                                                                        rate),
                                              rate);

            const auto model = [&] (double f)
            {
                const double m = mode.mix;

                if (mode.bypass > 0.5f)
                    return dry (f) * ((1.0 - m) + m * tone (f));

                const auto low = lowpass (f), high = highpass (f);
                const auto shaped = mode.band > 0.5f ? low + high * tone (f) : low * tone (f) + high;
                return dry (f) * ((1.0 - m) * (low + high) + m * shaped);
            };

            SCOPED_TRACE (juce::String (rate) + " Hz, bypass " + juce::String (mode.bypass) + ", band "
                          + juce::String (mode.band) + ", mix " + juce::String (mode.mix));

            double worstDecibels = 0.0;

            for (const double f : frequencies)
            {
                const auto ratio = measured (f) / model (f);
                worstDecibels = std::max (worstDecibels, std::abs (20.0 * std::log10 (std::abs (ratio))));
            }

            EXPECT_LT (worstDecibels, 0.1);

            const double f1 = 5000.0, f2 = juce::jmin (15000.0, 0.45 * rate);
            const auto slope = -(std::arg (measured (f2) / model (f2)) - std::arg (measured (f1) / model (f1)))
                               / (2.0 * pi * (f2 - f1) / rate);
            EXPECT_LT (std::abs (slope), 0.1) << "samples of delay against the model";
        }
    }
}

// The reported latency is the dry signal's delay, at 1 kHz to within 0.05 samples, at
// any rate a host may run (below 44.1 kHz at the frequency that sits as high in the
// band, where the oversampler's delay is still the one it reports); the processed
// signal at its purest (crossover bypassed, fully wet) carries the same delay apart
// from the tone filter's own phase.
TEST (Alignment, ReportedLatencyIsTheMeasuredDelay)
{
    for (const double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");

        ProcessorFixture fixture;
        fixture.prepare (rate, 512);
        const int latency = fixture.processor.getLatencySamples();

        const double probe = 1000.0 * juce::jmin (1.0, rate / 44100.0);

        const auto dry = responseOf (processorImpulseResponse ({ { "crossover:bypass", 1.0f }, { "global:mix", 0.0f } }, rate), rate);
        EXPECT_NEAR (groupDelay (dry, probe, rate), latency, 0.05);

        const auto wet = responseOf (processorImpulseResponse ({ { "crossover:bypass", 1.0f } }, rate), rate);
        const auto tone = toneResponse (chainRateFor (rate));
        const auto unfiltered = [&] (double f) { return wet (f) / tone (f); };
        EXPECT_NEAR (groupDelay (unfiltered, probe, rate), latency, 0.1);

        const double f = juce::jmin (5000.0, 0.3 * rate);
        EXPECT_NEAR (phaseDelayBetween (unfiltered (f), dry (f), f, rate), 0.0, 0.1);
    }
}
} // namespace
