// Three real threads at once, the way a session drives the plug-in: the
// audio thread processes blocks, the message thread opens and closes the
// window and edits, undoes and loads presets through it, and a host worker
// thread saves and restores the state and automates the parameters. Nothing
// may crash or hang, every save must be a readable whole state, and the
// output must stay finite. Also built with ThreadSanitizer, where any data
// race fails the run.
#include <gtest/gtest.h>

#include "editor/PluginProcessorEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/state/UndoableStateCommand.h"
#include "support/ProcessorHarness.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
juce::MemoryBlock save (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock stateWith (const Model::Curve& curve, bool fade, const juce::String& name, int mode)
{
    PluginProcessor p;
    p.curveMailbox.push (curve);
    p.fadeout.shouldFadeOut = fade;
    p.preset.presetName = name;
    p.modeParameter->setValueNotifyingHost (mode == 2 ? 1.0f : 0.0f);
    return save (p);
}

bool isWholeState (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());

    return xml != nullptr && xml->getChildByName ("ParameterState") != nullptr
        && xml->getChildByName ("InternalState") != nullptr;
}
} // namespace

TEST (ThreeThreads, AudioWindowAndHostThreadsTogether)
{
    ProcessorHarness h;
    h.prepare (44100.0, 256);
    auto& processor = h.processor;

    const juce::MemoryBlock restores[] = {
        stateWith ({ 0, 0, 20, 30, 40, 60, 70, 100 }, true, "Host One", 1),
        stateWith ({ 0, 10, 50, 10, 50, 90, 100, 90 }, false, "Host Two", 2),
    };

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, hostRounds { 0 }, brokenSaves { 0 }, nonFinite { 0 };

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const auto& out = h.block (256);

            for (int ch = 0; ch < out.getNumChannels(); ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    if (! std::isfinite (out.getSample (ch, i)))
                        ++nonFinite;

            // Transport stops now and then, as a host's does.
            h.playHead.playing = (++blocks % 97) != 0;
        }
    });

    std::thread host ([&]
    {
        juce::Random random (99);

        while (! stop.load())
        {
            const auto& blob = restores[random.nextInt (2)];
            processor.setStateInformation (blob.getData(), (int) blob.getSize());

            if (! isWholeState (save (processor)))
                ++brokenSaves;

            processor.triggerParameter->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
            processor.modeParameter->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
            ++hostRounds;
            std::this_thread::yield();
        }
    });

    // The message thread: windows come and go while the user edits.
    juce::Random random (7);

    for (int window = 0; window < 12; ++window)
    {
        std::unique_ptr<PluginProcessorEditor> editor (dynamic_cast<PluginProcessorEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);

        for (int edit = 0; edit < 40; ++edit)
        {
            switch (random.nextInt (7))
            {
                case 0:
                {
                    const float y = random.nextFloat() * 100.0f;
                    const Model::Curve curve { 0, 0, 30, y, 60, 100 - y, 100.0f - random.nextFloat() * 50.0f, 100 };
                    editor->performUndoable (UndoableStateCommand::makeCurveAction (processor, curve), "Curve Change");
                    break;
                }
                case 1: editor->setFadeout (random.nextBool()); break;
                case 2: editor->setMode (1 + random.nextInt (2)); break;
                case 3: editor->undoManager.undo(); break;
                case 4: editor->undoManager.redo(); break;
                case 5: editor->loadNextPreset(); break;
                default: editor->loadPreviousPreset(); break;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    stop = true;
    audio.join();
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (hostRounds.load(), 0);
    EXPECT_EQ (brokenSaves.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);

    // What is left is one whole state that survives its own round trip.
    const auto last = save (processor);
    ASSERT_TRUE (isWholeState (last));
    processor.setStateInformation (last.getData(), (int) last.getSize());
    EXPECT_EQ (save (processor), last);
}
