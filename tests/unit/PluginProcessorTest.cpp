/*
 * Checks the processor's fixed declarations, its state straight after construction, and how
 * blocks, prepare calls and the timer change that state. Most tests go through ProcessorHarness,
 * using its processor, buffer, midi and playHead members, and reach the engine through engine().
 * They read the processor's atomic fields directly, so they also pin down when the manager's
 * engine appears and what it was prepared with. Each test builds its own processor, so no state
 * carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

TEST (PluginProcessor, DeclaresItsNameBusesAndParameters)
{
    PluginProcessor p;
    EXPECT_EQ (p.getName(), "Murra Stallout");
    EXPECT_EQ (productName, "Murra Stallout");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());

    // ASSERT rather than EXPECT: if the count differed, getBus (…, 0) below could return null and
    // the test would crash instead of failing.
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    const auto& params = p.getParameters();
    // ASSERT because params[0] and params[1] are indexed on the next two lines; the order
    // trigger-then-mode is part of what is checked.
    ASSERT_EQ (params.size(), 2);
    EXPECT_EQ (params[0], p.triggerParameter);
    EXPECT_EQ (params[1], p.modeParameter);
    EXPECT_EQ (p.triggerParameter->getParameterID(), "Stallout_isStallingOut");
    EXPECT_EQ (p.triggerParameter->getName (100), "Stall Out");
    EXPECT_EQ (p.triggerParameter->getVersionHint(), 1);
    EXPECT_FALSE (p.triggerParameter->get());
    EXPECT_EQ (p.modeParameter->getParameterID(), "Stallout_stalloutMode");
    EXPECT_EQ (p.modeParameter->getName (100), "Stall Out Mode");
    EXPECT_EQ (p.modeParameter->getVersionHint(), 1);
    // The mode parameter's range is 1 to 2 and its default, checked below, is the lower end, 1.
    EXPECT_EQ (p.modeParameter->getRange().getStart(), 1);
    EXPECT_EQ (p.modeParameter->getRange().getEnd(), 2);
    EXPECT_EQ (p.modeParameter->get(), 1);
}

TEST (PluginProcessor, StartsWithTheDefaultState)
{
    PluginProcessor p;
    // Both flags are already set at construction, before any prepare call.
    EXPECT_TRUE (p.isInitialised.load());
    EXPECT_TRUE (p.isStartingUp.load());
    EXPECT_EQ (p.sampleRate.load(), 44100.0f);
    EXPECT_EQ (p.numChannels.load(), 2);
    EXPECT_EQ (p.preparedBlockSize.load(), 512);
    EXPECT_EQ (p.currentBlockSize.load(), 512);
    EXPECT_EQ (p.maxBlockSize.load(), 512);
    EXPECT_EQ (p.stateCounter.load(), 0);
    EXPECT_EQ (p.hostBpm.load(), 120.0f);
    EXPECT_EQ (p.lastBpm.load(), 120.0f);
    EXPECT_TRUE (p.fadeout.shouldFadeOut.load());
    EXPECT_FALSE (p.preset.isPresetDirty.load());
    EXPECT_EQ (p.preset.presetName, "Default Preset");
    EXPECT_NE (p.manager, nullptr);
    // The manager exists from construction, but its engine is still null here;
    // HostThatNeverPreparesStillGetsItsAudioBack shows the first block creates it.
    EXPECT_EQ (p.manager->engine, nullptr);
}

TEST (PluginProcessor, StartUpPeriodEndsOnceAfterOneSecond)
{
    PluginProcessor p;
    auto* mm = juce::MessageManager::getInstance();
    // Dispatching runs the processor's timer on this thread. After 700 ms the start-up flag is
    // still set; after 1300 ms in total it is cleared and the timer has stopped, so the start-up
    // period ends once, somewhere between those two times.
    mm->runDispatchLoopUntil (700);
    EXPECT_TRUE (p.isStartingUp.load());
    mm->runDispatchLoopUntil (600);
    EXPECT_FALSE (p.isStartingUp.load());
    EXPECT_FALSE (p.isTimerRunning());
}

TEST (PluginProcessor, EmptyBlocksAndChannelFreeBuffersAreLeftAlone)
{
    ProcessorHarness h;
    h.prepare();
    h.setTrigger (true);

    // One buffer has zero samples and the other has zero channels. Neither may change the block
    // size or the channel count, and neither may engage the engine, even though the trigger is on.
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 512);
    h.processor.processBlock (empty, h.midi);
    h.processor.processBlock (noChannels, h.midi);
    EXPECT_EQ (h.processor.currentBlockSize.load(), 512);
    EXPECT_EQ (h.processor.numChannels.load(), 2);
    EXPECT_FALSE (h.engine().isEngaged);
}

TEST (PluginProcessor, HostThatNeverPreparesStillGetsItsAudioBack)
{
    ProcessorHarness h;
    // No prepare call is made, yet the first block still returns the input unchanged and creates
    // an engine at the default rate of 44100.
    h.block();
    EXPECT_TRUE (h.outputIsDry());
    ASSERT_NE (h.processor.manager->engine, nullptr);
    EXPECT_EQ (h.engine().sampleRate, 44100.0f);

    h.setTrigger (true);
    h.blocks (3);
    EXPECT_TRUE (h.engine().isEngaged);
    // 3 * 512 = 1536, so the position covers all three blocks: the engine engaged on the first
    // block after the trigger was set.
    EXPECT_EQ (h.engine().positionSamples, 3 * 512);
}

TEST (PluginProcessor, MonoInputLeavesTheRightOutputSilent)
{
    ProcessorHarness h;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (h.processor.setBusesLayout (layout));
    h.prepare();

    // The right output must be exactly zero with the trigger both off and on, over two blocks
    // each.
    for (const bool on : { false, true })
    {
        h.setTrigger (on);
        h.blocks (2);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (h.buffer.getSample (1, i), 0.0f);
    }
}

TEST (PluginProcessor, SampleRateChangesWithoutPrepareAreFollowed)
{
    // These cases show a move of 0.009 Hz is ignored, while a move of 0.02 Hz or 48000 is
    // followed. A zero rate is refused and 44100 is kept.
    const struct { double newRate; float expected; } cases[] = {
        { 48000.0, 48000.0f }, { 44100.009, 44100.0f }, { 44100.02, 44100.02f }, { 0.0, 44100.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.prepare (44100.0);
        h.processor.setRateAndBufferSizeDetails (c.newRate, 512);
        h.block();
        // The rate is streamed into the failure message because every case shares one test name.
        EXPECT_EQ (h.processor.sampleRate.load(), c.expected) << c.newRate;
        EXPECT_EQ (h.engine().sampleRate, c.expected) << c.newRate;
    }
}

// maxBlockSize is the larger of the prepared size and the latest block, not a running maximum:
// max(512, 1024) = 1024, then max(512, 256) = 512, then after prepare (128) it is max(128, 256) =
// 256.
TEST (PluginProcessor, BlockSizesTrackTheLargestBlock)
{
    ProcessorHarness h;
    h.prepare (44100.0, 512);
    h.setTrigger (true);
    h.block (1024);
    EXPECT_EQ (h.processor.currentBlockSize.load(), 1024);
    EXPECT_EQ (h.processor.maxBlockSize.load(), 1024);
    EXPECT_EQ (h.engine().maxBlockSize, 1024);

    h.block (256);
    EXPECT_EQ (h.processor.currentBlockSize.load(), 256);
    EXPECT_EQ (h.processor.maxBlockSize.load(), 512);
    EXPECT_EQ (h.engine().maxBlockSize, 512);

    h.prepare (44100.0, 128);
    EXPECT_EQ (h.processor.preparedBlockSize.load(), 128);
    EXPECT_EQ (h.processor.maxBlockSize.load(), 256);
}

TEST (PluginProcessor, PlayHeadPolls)
{
    {
        // With the harness built with false, no tempo or transport is taken up: the defaults of
        // 120 and not playing stay, and no tempo change is flagged.
        ProcessorHarness h (false);
        h.prepare();
        h.blocks (2);
        EXPECT_FALSE (h.processor.isPlaying.load());
        EXPECT_EQ (h.processor.hostBpm.load(), 120.0f);
        EXPECT_FALSE (h.processor.bpmChanged.load());
    }
    {
        ProcessorHarness h;
        h.playHead.bpm = 98.5;
        h.prepare();
        h.block();
        EXPECT_TRUE (h.processor.isPlaying.load());
        EXPECT_EQ (h.processor.hostBpm.load(), 98.5f);
        EXPECT_TRUE (h.processor.bpmChanged.load());

        // Called directly rather than by dispatching. One call copies hostBpm into lastBpm, clears
        // bpmChanged and also ends the start-up period.
        h.processor.timerCallback();
        EXPECT_EQ (h.processor.lastBpm.load(), 98.5f);
        EXPECT_FALSE (h.processor.bpmChanged.load());
        EXPECT_FALSE (h.processor.isStartingUp.load());

        // A position without a tempo counts as 120 but keeps the last tempo.
        h.playHead.bpm = 0.0;
        h.block();
        EXPECT_EQ (h.processor.hostBpm.load(), 98.5f);
        EXPECT_TRUE (h.processor.bpmChanged.load());

        h.playHead.hasPosition = false;
        h.playHead.playing = false;
        h.block();
        // A block without a position leaves isPlaying at its previous value rather than clearing
        // it.
        EXPECT_TRUE (h.processor.isPlaying.load());
    }
}

TEST (PluginProcessor, AcceptsMonoOrStereoOutputsOnly)
{
    using Set = juce::AudioChannelSet;
    // Any input layout is accepted, including 5.1, as long as the output is mono or stereo; 5.1,
    // quad and disabled outputs are refused.
    const struct { Set in; Set out; bool ok; } cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::mono(), true },
        { Set::create5point1(), Set::stereo(), true },
        { Set::stereo(), Set::create5point1(), false },
        { Set::stereo(), Set::quadraphonic(), false },
        { Set::stereo(), Set::disabled(), false },
    };

    PluginProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (PluginProcessor, EngineIsPreparedForTheLayoutsChannelCount)
{
    using Set = juce::AudioChannelSet;
    const struct { Set in; Set out; int channels; } cases[] = {
        { Set::mono(), Set::mono(), 1 },
        { Set::stereo(), Set::mono(), 2 },
        { Set::mono(), Set::stereo(), 2 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        ASSERT_TRUE (h.processor.setBusesLayout (layout));
        h.prepare();
        // The history ring gets the larger of the input and output channel counts: mono in with
        // stereo out gives 2, and mono with mono gives 1.
        ASSERT_EQ (h.engine().historyBuffer.getNumChannels(), c.channels);

        // The first block finds the engine ready: its ring is not replaced.
        const float* ring = h.engine().historyBuffer.getReadPointer (0);
        h.block (512, c.channels);
        EXPECT_EQ (h.engine().historyBuffer.getReadPointer (0), ring);
    }
}
