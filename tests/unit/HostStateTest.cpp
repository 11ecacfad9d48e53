#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "processor/state/StateTree.h"

#include <chrono>
#include <future>
#include <thread>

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

TEST (HostState, RestoreFromAnotherThreadIsAppliedOnTheMessageThread)
{
    PluginProcessor source;
    editState (source);
    const auto blob = save (source);

    PluginProcessor target;
    std::thread host ([&] { target.setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();

    // Not yet applied: a save now still gives the state from before.
    EXPECT_EQ (target.stateCounter.load(), 0);
    const auto before = save (target);
    EXPECT_EQ (before, save (*std::make_unique<PluginProcessor>()));

    runMessageLoop();
    expectEditedState (target);
    EXPECT_EQ (target.stateCounter.load(), 1);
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
        p.curveMailbox.pending = { v, v, v, v, v, v, v, v };
        p.curveMailbox.push();
        p.preset.presetName = "Preset " + juce::String (i);
    }

    host.join();
    EXPECT_EQ (bad.load(), 0);
}

TEST (HostState, PostedRestoreNeverReachesADestroyedProcessor)
{
    PluginProcessor source;
    editState (source);
    const auto blob = save (source);

    auto target = std::make_unique<PluginProcessor>();
    std::thread host ([&] { target->setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();
    target.reset();

    // Reuse the memory the processor had, so that a stray write would show.
    auto next = std::make_unique<PluginProcessor>();
    runMessageLoop();
    expectDefaultState (*next);
}
