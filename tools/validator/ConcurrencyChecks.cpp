/*
 * Two checks each load a fresh plug-in at 48 kHz with 256-sample blocks, start an AudioThread that
 * processes it, and disturb it from other threads at the same time. One restores two saved states
 * in turn from a background thread while the message thread keeps dispatching and, with a display,
 * an editor is open. The other sets every parameter round after round on the message thread. Each
 * result comes from the audio thread's signal scan and block count.
 */
#include "ConcurrencyChecks.h"

#include "AudioThread.h"
#include "EditorWindow.h"

#include <thread>

namespace brazzle::validator
{
namespace
{
constexpr int blockSize = 256;

// Runs the message loop in 10 ms slices until done() is true, so work posted to the message
// thread, or a MessageManagerLock taken on another thread, can go ahead.
void pumpMessagesUntil (const std::function<bool()>& done)
{
    while (! done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

void checkStateFromBackgroundThread (ValidationContext& ctx)
{
    const juce::String check ("state from a background thread");
    auto plugin = ctx.load (check, 48000.0, blockSize);

    if (plugin == nullptr)
        return;

    auto random = ctx.randomFor (check);
    // Two states saved with different random values, so each restore changes something; settling
    // first lets the plug-in take up the values before they are read.
    juce::MemoryBlock states[2];

    for (auto& state : states)
    {
        ctx.setRandomValues (*plugin, random);
        ValidationContext::settle (*plugin, blockSize);
        plugin->getStateInformation (state);
    }

    const int restores = ctx.getOptions().quick ? 20 : 200;
    std::unique_ptr<EditorWindow> window;

    if (ctx.getOptions().hasDisplay)
        window = std::make_unique<EditorWindow> (*plugin);

    AudioThread audio (*plugin, blockSize, random.nextInt64());
    audio.start();

    std::atomic<int> restored { 0 };
    const bool lv2 = ctx.getKind() == tools::PluginKind::lv2;
    std::thread background ([&]
    {
        for (int i = 0; i < restores; ++i)
        {
            // Even passes restore states[0] and odd passes restore states[1].
            const auto& state = states[i % 2];

            // JUCE's VST3 host takes the message manager's lock itself for state
            // calls; its LV2 host expects the caller to be on the message thread, so
            // a DAW built on it would take the same lock.
            std::unique_ptr<juce::MessageManagerLock> lock;

            if (lv2)
                lock = std::make_unique<juce::MessageManagerLock>();

            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            // The lock is dropped before the sleep, so the message thread can run between
            // restores.
            lock.reset();
            ++restored;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The message thread has to keep dispatching while the restores run, or an LV2 restore's
    // MessageManagerLock would wait forever.
    pumpMessagesUntil ([&] { return restored.load() >= restores; });
    background.join();
    // A further 200 ms lets the message thread deliver what the restores posted before the editor
    // is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // With no display there is no window, and that counts as open.
    const bool editorOpen = window == nullptr || window->isOpen();
    window.reset();
    audio.stop();

    juce::MemoryBlock last;
    plugin->getStateInformation (last);

    // This compares with the last restore, states[(restores - 1) % 2], which is states[1] for both
    // 20 and 200; it is only reported and does not affect the outcome.
    const bool lastKept = last == states[(restores - 1) % 2];

    ctx.expect (audio.getScan().isClean() && editorOpen && audio.getBlocksProcessed() > 0, check,
                juce::String (restores) + " restores from another thread while "
                    + (ctx.getOptions().hasDisplay ? "the editor was open and " : "(no display, so no editor) ")
                    + juce::String (audio.getBlocksProcessed()) + " blocks ran on the audio thread; " + audio.getScan().describe()
                    + "; state read afterwards " + (lastKept ? "equals" : "differs from") + " the last one restored");
}

void checkParametersWhileProcessing (ValidationContext& ctx)
{
    const juce::String check ("parameters changed while processing");
    auto plugin = ctx.load (check, 48000.0, blockSize);

    if (plugin == nullptr)
        return;

    auto random = ctx.randomFor (check);
    AudioThread audio (*plugin, blockSize, random.nextInt64());
    audio.start();

    // Counted, not timed: the outcome must not depend on how busy the machine is.
    const int changes = ctx.getOptions().quick ? 300 : 3000;
    const int blocksWanted = ctx.getOptions().quick ? 100 : 1000;
    int made = 0;

    // Both counts must be reached: in quick mode, at least 300 rounds and at least 100 processed
    // blocks, whichever takes longer.
    while (made < changes || audio.getBlocksProcessed() < blocksWanted)
    {
        for (auto* p : ctx.parametersOf (*plugin))
            if (p != nullptr)
                p->setValueNotifyingHost (random.nextFloat());

        ++made;
        // A 1 ms dispatch lets the host notifications from setValueNotifyingHost reach their
        // listeners before the next round.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    audio.stop();
    ctx.expect (audio.getScan().isClean(), check,
                juce::String (made) + " rounds of all parameters set on the message thread while "
                    + juce::String (audio.getBlocksProcessed()) + " blocks ran; " + audio.getScan().describe());
}
} // namespace

void runConcurrencyChecks (ValidationContext& ctx)
{
    checkStateFromBackgroundThread (ctx);
    checkParametersWhileProcessing (ctx);
}
} // namespace brazzle::validator
