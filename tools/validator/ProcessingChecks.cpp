/*
 * Runs audio through hosted instances in three ways. The first pairs each of eight sample rates
 * with each of eight block sizes under random automation. The second prepares again at a new rate
 * without releaseResources in between. The third sends blocks twice the announced size and
 * compares them against the same audio in announced-size blocks. AutomatedRun carries the shared
 * machinery: it owns a noise source, a reusable buffer and a SignalScan, and callers pick block
 * lengths while it decides when to automate.
 */
#include "ProcessingChecks.h"

#include "NoiseSource.h"
#include "SignalScan.h"

namespace brazzle::validator
{
namespace
{
constexpr double sweepRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
constexpr int sweepBlockSizes[] = { 1, 7, 32, 64, 256, 1024, 4096, 8192 };
constexpr int automationInterval = 32;

/** Feeds noise through a plug-in in blocks of one size and changes every parameter to
    a random value each time another 32 samples have passed. */
class AutomatedRun
{
public:
    // The noise seed is drawn from the shared random, so a run with the same seed replays the same
    // noise. The buffer holds the larger of the input and output channel counts and maxBlockSize
    // samples, the largest block processBlock may then be asked for.
    AutomatedRun (ValidationContext& contextIn, juce::AudioPluginInstance& pluginIn, juce::Random& randomIn, int maxBlockSize)
        : ctx (contextIn),
          plugin (pluginIn),
          random (randomIn),
          noise (randomIn.nextInt64()),
          inputs (plugin.getTotalNumInputChannels()),
          outputs (plugin.getTotalNumOutputChannels()),
          buffer (juce::jmax (inputs, outputs), maxBlockSize)
    {
    }

    void processBlock (int numSamples)
    {
        jassert (numSamples <= buffer.getNumSamples());

        // sinceAutomation starts at 32, so the first block always begins with new values;
        // afterwards values change at the first block start once 32 or more samples have passed.
        // With blocks of 7 that is after 35 samples, at the start of the sixth block.
        if (sinceAutomation >= automationInterval)
        {
            ctx.setRandomValues (plugin, random);
            sinceAutomation = 0;
        }

        // Shrinks the buffer to this block without reallocating (the last argument), so a short
        // block reuses the storage sized in the constructor; clearing then zeroes the output-only
        // channels the noise never fills.
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        buffer.clear();
        noise.fill (buffer, inputs, 0, numSamples);
        plugin.processBlock (buffer, midi);
        // Only output channels are scanned, and the scan accumulates over every block of the run.
        scan.scan (buffer, outputs, 0, numSamples);
        sinceAutomation += numSamples;
    }

    const SignalScan& getScan() const noexcept { return scan; }

private:
    ValidationContext& ctx;
    juce::AudioPluginInstance& plugin;
    juce::Random& random;
    NoiseSource noise;
    const int inputs, outputs;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    SignalScan scan;
    int sinceAutomation = automationInterval;
};

// Reuses one instance, released and prepared again for each of the 64 rate and block-size pairs.
void checkSweep (ValidationContext& ctx)
{
    auto plugin = ctx.load ("sweep", 44100.0, 512);

    if (plugin == nullptr)
        return;

    auto random = ctx.randomFor ("sweep");

    // Seconds of audio per rate and block size; half in whole blocks, so that the
    // plug-in sees the announced size, and half with every block cut at the 32-sample
    // automation points.
    const double seconds = ctx.getOptions().quick ? 0.02 : 1.0;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (const auto rate : sweepRates)
    {
        SignalScan rateScan;
        juce::StringArray failures;

        for (const auto blockSize : sweepBlockSizes)
        {
            plugin->releaseResources();
            ValidationContext::prepare (*plugin, rate, blockSize);

            AutomatedRun run (ctx, *plugin, random, blockSize);
            // At least four blocks run whatever the duration: in quick mode 44100 Hz gives 882
            // samples, but a block size of 8192 raises the total to 32768.
            const auto total = juce::jmax (static_cast<juce::int64> (rate * seconds), static_cast<juce::int64> (4 * blockSize));
            juce::int64 done = 0;

            // done moves in whole blocks, so each half may end up to one block past its mark. For
            // 8192 and a total of 32768 this is two whole blocks, then two blocks each cut into
            // 256 pieces of 32.
            for (; done < total / 2; done += blockSize)
                run.processBlock (blockSize);

            // Each block is split into pieces of at most 32 samples, so for blocks of 32 or more
            // new values arrive at every piece start; a block of 64 becomes two pieces of 32, a
            // block of 7 stays one piece of 7.
            for (; done < total; done += blockSize)
                for (int start = 0; start < blockSize; start += automationInterval)
                    run.processBlock (juce::jmin (automationInterval, blockSize - start));

            // A failing block size is reported on its own, while every size, clean or not, still
            // adds to the rate's summary.
            if (! run.getScan().isClean())
                failures.add ("block " + juce::String (blockSize) + ": " + run.getScan().describe());

            rateScan.merge (run.getScan());
        }

        const auto check = "sweep " + juce::String (rate, 0) + " Hz";

        // One pass per rate when no size failed, otherwise one fail for each failing size.
        if (failures.isEmpty())
            ctx.pass (check, "blocks 1 to 8192, " + rateScan.describe());
        else
            for (const auto& failure : failures)
                ctx.fail (check, failure);
    }

    ctx.note (tools::toString (ctx.getKind()) + " sweep took " + juce::String ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, 1)
              + " s");
}

// One instance runs 100 blocks at 44100 Hz (about 1.16 s), is prepared at 96000 Hz without
// releaseResources, then runs 200 blocks (about 1.07 s). Both scans must be clean and each latency
// must equal PluginHost's expectation for its rate.
void checkRateChangeWithoutRelease (ValidationContext& ctx)
{
    constexpr int blockSize = 512;
    auto plugin = ctx.load ("rate change without release", 44100.0, blockSize);

    if (plugin == nullptr)
        return;

    auto random = ctx.randomFor ("rate change without release");
    // Processes blocks until the reported latency equals the expected one, then returns whatever
    // latency is reported once settleUntil returns, so a latency that never arrives shows its
    // actual value in the message.
    const auto latencyAt = [&] (double rate)
    {
        const auto expected = tools::PluginHost::expectedLatency (rate);
        ValidationContext::settleUntil (*plugin, blockSize, [&] { return plugin->getLatencySamples() == expected; });
        return plugin->getLatencySamples();
    };

    SignalScan before, after;
    {
        // Each run lives in its own scope, so the next gets a fresh scan and automation counter;
        // its scan is copied out before the run ends.
        AutomatedRun run (ctx, *plugin, random, blockSize);

        for (int block = 0; block < 100; ++block)
            run.processBlock (blockSize);

        before = run.getScan();
    }
    const auto latencyBefore = latencyAt (44100.0);

    ValidationContext::prepare (*plugin, 96000.0, blockSize);
    {
        AutomatedRun run (ctx, *plugin, random, blockSize);

        for (int block = 0; block < 200; ++block)
            run.processBlock (blockSize);

        after = run.getScan();
    }
    const auto latencyAfter = latencyAt (96000.0);

    ctx.expect (before.isClean() && after.isClean() && latencyBefore == tools::PluginHost::expectedLatency (44100.0)
                    && latencyAfter == tools::PluginHost::expectedLatency (96000.0),
                "rate change without release",
                "44100 Hz: latency " + juce::String (latencyBefore) + ", " + before.describe() + "; then 96000 Hz: latency "
                    + juce::String (latencyAfter) + " (expected " + juce::String (tools::PluginHost::expectedLatency (96000.0))
                    + "), " + after.describe());
}

// Two instances are loaded identically and given the same random parameter values. One processes
// blocks of twice the announced size, the other the same noise in announced-size blocks.
void checkLongBlocks (ValidationContext& ctx, double sampleRate, int announcedBlockSize)
{
    const auto check = "blocks of twice the announced size (" + juce::String (sampleRate, 0) + " Hz, "
                       + juce::String (announcedBlockSize) + ")";
    auto longBlocks = ctx.load (check, sampleRate, announcedBlockSize);
    auto shortBlocks = ctx.load (check, sampleRate, announcedBlockSize);

    if (longBlocks == nullptr || shortBlocks == nullptr)
        return;

    auto random = ctx.randomFor (check);
    const auto seed = random.nextInt64();

    for (auto* plugin : { longBlocks.get(), shortBlocks.get() })
    {
        // A fresh Random on the same seed per instance gives both identical parameter values.
        juce::Random same (seed);
        ctx.setRandomValues (*plugin, same);
    }

    const int channels = juce::jmax (longBlocks->getTotalNumInputChannels(), longBlocks->getTotalNumOutputChannels());
    const int outputs = longBlocks->getTotalNumOutputChannels();
    const int longBlockSize = 2 * announcedBlockSize;
    // At least eight long blocks, else about 0.2 s of audio; total is a whole number of both block
    // sizes. At 44100 Hz with 256 this is 8820 / 512 = 17 blocks, 8704 samples, processed as 17
    // long or 34 short blocks.
    const int numLongBlocks = juce::jmax (8, static_cast<int> (sampleRate * 0.2) / longBlockSize);
    const int total = numLongBlocks * longBlockSize;

    juce::AudioBuffer<float> input (channels, total);
    input.clear();
    // Noise goes into the input channels only; both output buffers start as copies of this input
    // and are processed in place.
    NoiseSource (random.nextInt64()).fill (input, longBlocks->getTotalNumInputChannels(), 0, total);

    juce::AudioBuffer<float> outLong (input), outShort (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += longBlockSize)
    {
        // This AudioBuffer refers to outLong's own samples from start onward without copying, so
        // processing writes straight into outLong.
        juce::AudioBuffer<float> view (outLong.getArrayOfWritePointers(), channels, start, longBlockSize);
        longBlocks->processBlock (view, midi);
    }

    for (int start = 0; start < total; start += announcedBlockSize)
    {
        juce::AudioBuffer<float> view (outShort.getArrayOfWritePointers(), channels, start, announcedBlockSize);
        shortBlocks->processBlock (view, midi);
    }

    SignalScan scan;
    scan.scan (outLong, outputs, 0, total);
    float worst = 0.0f, worstInLastQuarter = 0.0f;
    int firstDifferent = -1;

    for (int channel = 0; channel < outputs; ++channel)
        for (int i = 0; i < total; ++i)
        {
            const auto difference = std::abs (outLong.getSample (channel, i) - outShort.getSample (channel, i));

            // firstDifferent keeps the smallest sample index with any difference over all
            // channels, not just the first channel's.
            if (difference > 0.0f && (firstDifferent < 0 || i < firstDifferent))
                firstDifferent = i;

            worst = juce::jmax (worst, difference);

            // The last quarter shows whether a difference dies out or lasts to the end.
            if (i >= total * 3 / 4)
                worstInLastQuarter = juce::jmax (worstInLastQuarter, difference);
        }


    // The processor cuts a long block into pieces of the prepared size and takes the
    // parameters once per host block; with the parameters held still both instances
    // run the same pieces through the same state, so the output must match exactly.
    ctx.expect (worst == 0.0f && scan.isClean(), check,
                juce::String (numLongBlocks) + " blocks of " + juce::String (longBlockSize) + " against "
                    + juce::String (2 * numLongBlocks) + " of " + juce::String (announcedBlockSize)
                    + (worst == 0.0f ? juce::String (": identical to the last bit")
                                     : ": largest difference " + juce::String (worst, 9) + ", first at sample "
                                           + juce::String (firstDifferent) + ", still " + juce::String (worstInLastQuarter, 9)
                                           + " in the last quarter")
                    + "; " + scan.describe());
}
} // namespace

void runProcessingChecks (ValidationContext& ctx)
{
    // The sweep and the rate change run for every format; only the long-block cases depend on the
    // format and the options below.
    checkSweep (ctx);
    checkRateChangeWithoutRelease (ctx);

    // VST3 forbids blocks beyond the announced maximum, and JUCE's VST3 wrapper copies
    // every input block into a scratch buffer of the announced size before the
    // processor sees it: a longer block overruns that buffer. Only a run that asks for
    // it (to show the overrun, best under AddressSanitizer) sends such blocks to VST3.
    if (ctx.getKind() == tools::PluginKind::vst3 && ! ctx.getOptions().vst3LongBlocks)
    {
        ctx.skip ("blocks of twice the announced size",
                  "outside the VST3 contract; the wrapper's input copy would overrun its buffer (--vst3-long-blocks sends them anyway)");
        return;
    }

    // Three rate and size pairs, including sizes of 100 and 33 samples that are not powers of two.
    for (const auto& [rate, blockSize] : { std::pair { 44100.0, 256 }, std::pair { 96000.0, 100 }, std::pair { 192000.0, 33 } })
        checkLongBlocks (ctx, rate, blockSize);
}
} // namespace brazzle::validator
