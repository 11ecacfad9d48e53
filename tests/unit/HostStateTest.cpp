#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/state/StateTree.h"
#include "processor/state/UndoableStateCommand.h"
#include "support/MessageLoop.h"
#include "support/ProcessorHarness.h"
#include "support/StateChangeCounter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
const Model::Curve editedCurve { 0.0f, 0.0f, 5.66038f, 28.23834f, 2.42588f, 89.89638f, 5.66038f, 100.0f };

void editState (PluginProcessor& p)
{
    p.curveMailbox.pending = editedCurve;
    p.curveMailbox.push();
    p.fadeout.shouldFadeOut = false;
    p.preset.isPresetDirty = true;
    p.preset.presetName = "Late Night";
    p.modeParameter->setValueNotifyingHost (1.0f);
}

void expectEditedState (PluginProcessor& p)
{
    EXPECT_EQ (p.curveMailbox.takeLatest(), editedCurve);
    EXPECT_FALSE (p.fadeout.shouldFadeOut.load());
    EXPECT_TRUE (p.preset.isPresetDirty.load());
    EXPECT_EQ (p.preset.presetName, "Late Night");
    EXPECT_EQ (p.modeParameter->get(), 2);
}

void expectDefaultState (PluginProcessor& p)
{
    EXPECT_EQ (p.curveMailbox.takeLatest(), Model::defaultCurve());
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    EXPECT_FALSE (p.preset.isPresetDirty.load());
    EXPECT_EQ (p.preset.presetName, "Default Preset");
    EXPECT_EQ (p.modeParameter->get(), 1);
    EXPECT_EQ (p.stateCounter.load(), 0);
}

juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void runMessageLoop (int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}
} // namespace

TEST (HostState, SaveAndRestoreOnTheMessageThread)
{
    PluginProcessor source;
    editState (source);
    source.triggerParameter->setValueNotifyingHost (1.0f);
    const auto blob = save (source);
    ASSERT_GT (blob.getSize(), 8u);

    PluginProcessor target;
    target.setStateInformation (blob.getData(), (int) blob.getSize());
    expectEditedState (target);
    EXPECT_EQ (target.stateCounter.load(), 1);
    // A project never reopens in the middle of a ramp.
    EXPECT_FALSE (target.triggerParameter->get());
}

TEST (HostState, BlobIsOneLineOfStateXmlWithTheMode)
{
    PluginProcessor p;
    editState (p);
    const auto blob = save (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PLUGINSTATE");

    const auto* parameters = xml->getChildByName ("ParameterState");
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (parameters->getAttributeName (0), "version");
    EXPECT_EQ (parameters->getStringAttribute ("stalloutMode"), "2");

    // The text inside the blob is one line with the XML declaration.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));
}

TEST (HostState, ModeIsRestoredOnlyFromBlobsThatCarryIt)
{
    // Without the mode (as written by earlier builds): the mode stays put.
    PluginProcessor p;
    p.modeParameter->setValueNotifyingHost (1.0f);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*PluginProcessor().createPluginState().createXml(), blob);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (p.modeParameter->get(), 2);
    EXPECT_EQ (p.stateCounter.load(), 1);

    // With it: back to Stallout.
    const auto withMode = save (*std::make_unique<PluginProcessor>());
    p.setStateInformation (withMode.getData(), (int) withMode.getSize());
    EXPECT_EQ (p.modeParameter->get(), 1);
}

TEST (HostState, UnrecognisedBytesChangeNothing)
{
    PluginProcessor reference;
    const auto good = save (reference);

    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock corrupted (good);
    static_cast<char*> (corrupted.getData())[1] ^= 0x40; // the wrapping's magic number
    const juce::String text ("hello, this is not a plug-in state");
    juce::MemoryBlock notXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), notXml);

    const juce::MemoryBlock blobs[] = { {}, truncated, corrupted, juce::MemoryBlock (text.toRawUTF8(), text.length()), notXml };

    for (const auto& b : blobs)
    {
        PluginProcessor p;
        p.setStateInformation (b.getData(), (int) b.getSize());
        expectDefaultState (p);
    }

    PluginProcessor p;
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (nullptr, 100);
    expectDefaultState (p);
}

TEST (HostState, RestoreFromAnotherThreadTakesEffectBeforeItReturns)
{
    PluginProcessor source;
    editState (source);
    const auto blob = save (source);

    PluginProcessor target;
    StateChangeCounter notifications (target);
    std::thread host ([&]
    {
        target.setStateInformation (blob.getData(), (int) blob.getSize());

        // Straight after the call, on the same thread, without the message
        // thread having run: everything is already restored.
        EXPECT_EQ (target.modeParameter->get(), 2);
        EXPECT_EQ (save (target), blob);
    });
    host.join();

    expectEditedState (target);
    EXPECT_EQ (target.stateCounter.load(), 1);

    // Only the host's display update goes through the message thread.
    runMessageLoop();
    EXPECT_EQ (notifications.count.load(), 1);
}

TEST (HostState, SaveFromAnotherThreadGivesTheFullStateWhileTheMessageThreadIsBusy)
{
    PluginProcessor p;
    editState (p);
    const auto onMessageThread = save (p);

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_AAX })
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        auto instance = std::make_unique<PluginProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ (instance->wrapperType, wrapper);
        instance->setStateInformation (onMessageThread.getData(), (int) onMessageThread.getSize());

        // The message thread (this one) does not run its loop while the
        // host thread saves: the save must not depend on it.
        auto saved = std::async (std::launch::async, [&] { return save (*instance); });
        ASSERT_EQ (saved.wait_for (std::chrono::seconds (10)), std::future_status::ready);
        EXPECT_EQ (saved.get(), onMessageThread);
    }
}

TEST (HostState, ConcurrentSavesAndEditsNeverProduceABrokenState)
{
    PluginProcessor p;
    std::atomic<bool> done { false };
    std::atomic<int> bad { 0 };

    // The state every save may see from the start.
    p.curveMailbox.push ({ 0, 0, 0, 0, 0, 0, 0, 0 });
    p.preset.presetName = "Preset -1";

    std::thread host ([&]
    {
        for (int i = 0; i < 400; ++i)
        {
            const auto blob = save (p);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            PluginProcessor check;
            check.setStateFromXml (xml.get());

            const auto curve = check.curveMailbox.takeLatest();
            const auto name = check.preset.presetName.get();
            // Every curve written below has equal coordinates.
            if (xml == nullptr || curve.startPointX != curve.endPointY || ! name.startsWith ("Preset "))
                ++bad;
        }
        done = true;
    });

    for (int i = 0; ! done.load(); ++i)
    {
        const float v = (float) (i % 100);
        p.curveMailbox.push ({ v, v, v, v, v, v, v, v });
        p.preset.presetName = "Preset " + juce::String (i);
    }

    host.join();
    EXPECT_EQ (bad.load(), 0);
}

TEST (HostState, PostedHostNotificationNeverReachesADestroyedProcessor)
{
    PluginProcessor source;
    editState (source);
    const auto blob = save (source);

    auto target = std::make_unique<PluginProcessor>();
    std::thread host ([&] { target->setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();
    expectEditedState (*target);
    target.reset();

    // Reuse the memory the processor had, so that a stray write would show.
    auto next = std::make_unique<PluginProcessor>();
    runMessageLoop();
    expectDefaultState (*next);
}

// A host restore on one of the host's threads racing writes of the message
// thread, while the audio thread runs: every save, and the end result, is
// one writer's whole state, never a mix.
class StateRace : public ::testing::Test
{
protected:
    struct Snapshot
    {
        juce::MemoryBlock blob;
        juce::String text;
    };

    static Snapshot snapshotOf (const Model::Curve& curve, bool fade, const juce::String& name, bool dirty, int mode)
    {
        PluginProcessor p;
        p.curveMailbox.push (curve);
        p.fadeout.shouldFadeOut = fade;
        p.preset.presetName = name;
        p.preset.isPresetDirty = dirty;
        p.modeParameter->setValueNotifyingHost (mode == 2 ? 1.0f : 0.0f);
        const auto blob = save (p);
        return { blob, textOf (blob) };
    }

    static juce::String textOf (const juce::MemoryBlock& blob)
    {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            return xml->toString (juce::XmlElement::TextFormat().singleLine());
        return {};
    }

    // Runs `messageThreadWrite` on this (the message) thread in a loop while
    // a host thread restores `restored` and saves at once, `rounds` times,
    // and an audio thread processes blocks. Returns the texts the host
    // thread saved straight after its restores.
    template <typename Write>
    juce::StringArray race (const Snapshot& restored, int rounds, Write&& messageThreadWrite)
    {
        std::atomic<bool> hostDone { false };
        std::atomic<bool> stopAudio { false };
        juce::StringArray saves;

        std::thread audio ([&]
        {
            while (! stopAudio.load())
                harness.block (256);
        });

        std::thread host ([&]
        {
            for (int i = 0; i < rounds; ++i)
            {
                harness.processor.setStateInformation (restored.blob.getData(), (int) restored.blob.getSize());
                saves.add (textOf (save (harness.processor)));
            }
            hostDone = true;
        });

        while (! hostDone.load())
            messageThreadWrite();

        host.join();
        stopAudio = true;
        audio.join();
        return saves;
    }

    void SetUp() override { harness.prepare (44100.0, 256); }

    ProcessorHarness harness;
    const Snapshot a = snapshotOf ({ 0, 0, 10, 10, 20, 20, 30, 30 }, true, "Alpha", false, 1);
    const Snapshot b = snapshotOf ({ 0, 5, 60, 65, 70, 75, 80, 85 }, false, "Bravo", true, 2);
};

TEST_F (StateRace, RestoreAgainstAnotherWholeStateWrite)
{
    const auto aXml = juce::AudioProcessor::getXmlFromBinary (a.blob.getData(), (int) a.blob.getSize());
    ASSERT_NE (aXml, nullptr);

    const auto saves = race (b, 300, [&] { harness.processor.setStateFromXml (aXml.get()); });

    int mixed = 0;
    for (const auto& text : saves)
        mixed += (text != a.text && text != b.text) ? 1 : 0;

    EXPECT_EQ (mixed, 0);
    const auto last = textOf (save (harness.processor));
    EXPECT_TRUE (last == a.text || last == b.text) << last;
}

TEST_F (StateRace, RestoreAgainstUndoableEdits)
{
    const Model::Curve edited { 1, 1, 2, 2, 3, 3, 4, 4 };
    juce::UndoManager undo;
    int step = 0;

    const auto saves = race (b, 300, [&]
    {
        auto& p = harness.processor;

        switch (step++ % 4)
        {
            case 0: undo.perform (UndoableStateCommand::makeCurveAction (p, edited).release()); break;
            case 1: undo.perform (UndoableStateCommand::makeFadeoutAction (p, Model::Fadeout {}).release()); break;
            case 2:
            {
                auto tree = createStalloutModeTree (p.modeParameter);
                tree.setProperty (StateIds::stalloutMode, 1, nullptr);
                undo.perform (UndoableStateCommand::makeStalloutModeAction (p, tree).release());
                break;
            }
            default: undo.undo(); break;
        }
    });

    // Every save right after a restore holds a whole curve: the restored one,
    // the edited one, or the one an undo put back.
    int torn = 0;
    for (const auto& text : saves)
    {
        PluginProcessor check;
        const auto xml = juce::parseXML (text);
        check.setStateFromXml (xml.get());
        const auto curve = check.curveMailbox.takeLatest();
        torn += (curve != edited && curve != Model::Curve { 0, 5, 60, 65, 70, 75, 80, 85 } && curve != Model::defaultCurve()) ? 1 : 0;
    }
    EXPECT_EQ (torn, 0);

    // Once the edits stop, a restore gives the restored state in full.
    harness.processor.setStateInformation (b.blob.getData(), (int) b.blob.getSize());
    EXPECT_EQ (textOf (save (harness.processor)), b.text);
}

namespace
{
// A host that answers everything the plug-in tells it (parameter changes,
// display updates) and every look at its play head only once a save of the
// plug-in, running on another of its threads, has finished: as a host does
// that takes a lock of its own to answer while a worker thread of its holds
// it to save the project. The waits are bounded; one that runs out counts as
// a stall and the save is left to finish later.
class SavingHost : public juce::AudioProcessorListener,
                   public juce::AudioProcessorParameter::Listener,
                   public juce::AudioPlayHead
{
public:
    explicit SavingHost (PluginProcessor& p) : processor (p)
    {
        processor.addListener (this);
        processor.modeParameter->addListener (this);
        processor.setPlayHead (this);
    }

    ~SavingHost() override
    {
        processor.setPlayHead (nullptr);
        processor.modeParameter->removeListener (this);
        processor.removeListener (this);

        for (auto& save : saves)
            save.wait();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { answer(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { answer(); }
    void parameterValueChanged (int, float) override { answer(); }
    void parameterGestureChanged (int, bool) override {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const_cast<SavingHost*> (this)->answer();
        return {};
    }

    // The modes the saves made during the answers hold, in order; 0 for a
    // save that did not finish in time.
    std::vector<int> savedModes()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return modes;
    }

    int stalls()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::count (modes.begin(), modes.end(), 0);
    }

    void forget()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        modes.clear();
    }

private:
    void answer()
    {
        auto save = std::async (std::launch::async, [this]
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            return blob;
        });

        // After a first stall the answers no longer wait, so a broken
        // processor costs one bound, not one for every notification.
        const bool finished = ! hasStalled.load() && save.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
        hasStalled = hasStalled.load() || ! finished;
        int mode = 0;

        if (finished)
        {
            const auto blob = save.get();
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
                if (const auto* parameters = xml->getChildByName ("ParameterState"))
                    mode = parameters->getIntAttribute ("stalloutMode", -1);
        }

        const std::lock_guard<std::mutex> lock (mutex);
        modes.push_back (mode);

        if (! finished)
            saves.push_back (std::move (save));
    }

    PluginProcessor& processor;
    std::mutex mutex;
    std::vector<int> modes;
    std::vector<std::future<juce::MemoryBlock>> saves;
    std::atomic<bool> hasStalled { false };
};

juce::MemoryBlock blobWithMode (int mode)
{
    PluginProcessor p;
    editState (p);
    p.modeParameter->setValueNotifyingHost (mode == 2 ? 1.0f : 0.0f);
    return save (p);
}
} // namespace

// The processor tells the host nothing, and looks at nothing of the host's,
// while it holds its state lock: a host that answers only once a save on
// another thread is done is answered, and every save made meanwhile already
// holds the new state.
TEST (HostState, HostIsToldOfChangesOnlyOnceTheStateIsWrittenAndUnlocked)
{
    PluginProcessor p;
    juce::UndoManager undo;
    const auto restoreMode2 = blobWithMode (2);
    const auto restoreMode1 = blobWithMode (1);

    const auto editMode = [&] (int mode)
    {
        auto tree = createStalloutModeTree (p.modeParameter);
        tree.setProperty (StateIds::stalloutMode, mode, nullptr);
        undo.beginNewTransaction();
        undo.perform (UndoableStateCommand::makeStalloutModeAction (p, tree).release());
    };

    const auto restoreFromAHostThread = [&] (const juce::MemoryBlock& blob)
    {
        std::thread host ([&] { p.setStateInformation (blob.getData(), (int) blob.getSize()); });
        host.join();
    };

    const struct
    {
        const char* change;
        std::function<void()> make;
        int mode;
        size_t answers; // parameter changes, display updates and play-head looks
    } cases[] = {
        { "a mode edit", [&] { editMode (2); }, 2, 2 },
        { "its undo", [&] { undo.undo(); }, 1, 2 },
        { "its redo", [&] { undo.redo(); }, 2, 2 },
        { "a restore on the message thread", [&] { p.setStateInformation (restoreMode1.getData(), (int) restoreMode1.getSize()); }, 1, 4 },
        { "a restore from a host thread", [&] { restoreFromAHostThread (restoreMode2); }, 2, 4 },
    };

    // Past the start-up second, whose timer looks at the play head too.
    ASSERT_TRUE (runMessagesUntil ([&] { return ! p.isStartingUp.load(); }, 10000));
    SavingHost host (p);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        host.forget();
        c.make();

        // A restore from a host thread has the display update posted here.
        EXPECT_TRUE (runMessagesUntil ([&] { return host.savedModes().size() >= c.answers; }, 10000));
        EXPECT_EQ (host.stalls(), 0);
        EXPECT_EQ (host.savedModes(), std::vector<int> (c.answers, c.mode));
        EXPECT_EQ (p.modeParameter->get(), c.mode);
    }
}

// A host may run its message loop while it takes a notification (a modal
// dialog, a progress window). Display updates posted by two restores from a
// host thread then arrive one inside the other: the second must reach the
// host too instead of blocking the message thread for good. The message
// thread cannot time itself out, so a watchdog ends a stuck process.
TEST (HostState, DisplayUpdatesReachAHostThatRunsItsMessageLoopWhileTold)
{
    struct LoopingHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override
        {
            if (++updates == 1)
                runMessagesUntil ([this] { return updates.load() >= 2; }, 5000);
        }

        std::atomic<int> updates { 0 };
    };

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;

    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! finished.wait_for (lock, std::chrono::seconds (30), [&] { return done; }))
        {
            std::fputs ("the message thread is stuck in a display update\n", stderr);
            std::_Exit (1);
        }
    });

    PluginProcessor source;
    editState (source);
    const auto blob = save (source);

    PluginProcessor p;
    LoopingHost host;
    p.addListener (&host);

    std::thread restorer ([&]
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        p.setStateInformation (blob.getData(), (int) blob.getSize());
    });
    restorer.join();

    EXPECT_TRUE (runMessagesUntil ([&] { return host.updates.load() >= 2; }, 10000));
    EXPECT_EQ (host.updates.load(), 2);
    p.removeListener (&host);

    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    finished.notify_all();
    watchdog.join();
}
