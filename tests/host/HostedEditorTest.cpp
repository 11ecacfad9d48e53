// The window of the built VST3 bundle, opened the way a host opens it: its
// size follows the stored scale, and it can be closed and opened again while
// the audio thread keeps processing.
#include "HostedPlugin.h"

#include "editor/ScalingManager.h"
#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using namespace hosted;

class HostedEditor : public HostedStallout
{
protected:
    void SetUp() override
    {
        forgetScale();
        HostedStallout::SetUp();
    }

    void TearDown() override
    {
        HostedStallout::TearDown();
        forgetScale();
    }

    static void forgetScale() { (void) SettingsManager::fileOptions().getDefaultFile().deleteFile(); }

    static void storeScale (const juce::String& text)
    {
        ASSERT_TRUE (SettingsManager().setValue (ScalingManager::settingsKey(), text));
    }

    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
};

TEST_F (HostedEditor, OpensAtTheStoredSize)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };

    for (const auto& c : { Case { nullptr, 742, 446 }, Case { "1.5", 1113, 669 }, Case { "1", 742, 446 }, Case { "abc", 742, 446 } })
    {
        SCOPED_TRACE (c.stored == nullptr ? "nothing stored" : c.stored);

        if (c.stored != nullptr)
            storeScale (c.stored);

        ASSERT_TRUE (plugin->hasEditor());
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        pump (50);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);

        editor.reset();
        pump (20);
    }
}

// Shown on the X display, the plug-in's window is embedded in the host's and
// runs its timers on the host's message loop.
TEST_F (HostedEditor, EmbeddedWindowKeepsItsSize)
{
    storeScale ("1.5");

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    editor->addToDesktop (0);
    editor->setVisible (true);
    pump (1500); // past the plug-in's start-up second: the splash gives way

    EXPECT_EQ (editor->getWidth(), 1113);
    EXPECT_EQ (editor->getHeight(), 669);

    // Closed the way a host closes it: the window goes while still shown.
    editor.reset();
    pump (50);
}

// A host may close and open the window at any time while its audio thread
// runs blocks.
TEST_F (HostedEditor, ReopensWhileBlocksAreProcessed)
{
    plugin->setPlayHead (nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));

            plugin->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    auto* trigger = findParameter (*plugin, "Stall Out");

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE (round);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        if (round % 2 == 1)
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        if (trigger != nullptr)
            trigger->setValueNotifyingHost (round % 2 == 0 ? 1.0f : 0.0f);

        pump (60);
        EXPECT_EQ (editor->getWidth(), 742);
        EXPECT_EQ (editor->getHeight(), 446);

        editor.reset();
        pump (10);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_NE (trigger, nullptr);
}

// Opening the window after the host released the audio resources, and with
// no rate or block size known yet, works as well.
TEST_F (HostedEditor, OpensWithoutAudioRunning)
{
    plugin->releaseResources();
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pump (50);
    EXPECT_EQ (editor->getWidth(), 742);
    editor.reset();

    juce::String error;
    auto fresh = format.createInstanceFromDescription (description, 0.0, 0, error);
    ASSERT_NE (fresh, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> other (fresh->createEditorIfNeeded());
    ASSERT_NE (other, nullptr);
    pump (50);
    EXPECT_EQ (other->getHeight(), 446);
    other.reset();
}
} // namespace
