/*
 * Drives a processor through ProcessorHarness and checks the manager's engine fields and output
 * after each block. The steps are: set the trigger, mode and transport; prepare; run blocks.
 * Together the tests pin down five behaviours: the engine is created lazily, the trigger and
 * transport are edge-detected, a transport stop freezes the engine, the switch-off fades back, and
 * a re-preparation drops the fade-back. Settings made before prepare() are what the first update
 * takes as its starting point; settings made later are seen at the next block. Each test builds
 * its own harness, so no engine state carries over.
 */
#include <gtest/gtest.h>

#include "support/ProcessorHarness.h"

TEST (EngineManager, FirstUpdateCreatesAndPreparesTheEngine)
{
    ProcessorHarness h;
    // No engine exists until the first update; prepare() is what runs that update.
    EXPECT_EQ (h.processor.manager->engine, nullptr);
    h.prepare (48000.0, 256);

    auto& e = h.engine();
    EXPECT_EQ (e.sampleRate, 48000.0f);
    EXPECT_EQ (e.numChannels, 2);
    EXPECT_EQ (e.maxBlockSize, 512); // the larger of prepared and current size
    // 480000 is 10 s at 48 kHz, the same length that gives 441000 at the harness's default 44100
    // Hz used in the tests below.
    EXPECT_EQ (e.lengthSamples, 480000);
    EXPECT_EQ (e.control1X, 33.0f);
    EXPECT_TRUE (e.shouldFadeOut);
    // The engine's mode is the mode parameter minus one; the default parameter value 1 gives 0
    // here, and setMode (2) gives 1 elsewhere.
    EXPECT_EQ (e.mode, 0);
    EXPECT_FALSE (e.isEngaged);
    EXPECT_FALSE (e.isFrozen);
}

TEST (EngineManager, TriggerAlreadyOnAtFirstUpdateNeedsAFreshSwitchOn)
{
    ProcessorHarness h;
    // Set before the first update, the trigger is taken as already on; only an off-to-on edge seen
    // between blocks engages the engine.
    h.setTrigger (true);
    h.prepare();
    h.blocks (3);
    EXPECT_FALSE (h.engine().isEngaged);
    EXPECT_TRUE (h.outputIsDry());

    h.setTrigger (false);
    h.blocks (1);
    h.setTrigger (true);
    h.blocks (1);
    EXPECT_TRUE (h.engine().isEngaged);
    // One default 512-sample block has run since the fresh switch-on.
    EXPECT_EQ (h.engine().positionSamples, 512);
}

TEST (EngineManager, TransportStoppedAtFirstUpdateDoesNotFreeze)
{
    ProcessorHarness h;
    // A transport already stopped at the first update is the starting state, not a stop; only a
    // playing-to-stopped edge freezes.
    h.playHead.playing = false;
    h.prepare();
    h.blocks (2);
    EXPECT_FALSE (h.engine().isFrozen);

    h.playHead.playing = true;
    h.blocks (1);
    EXPECT_FALSE (h.engine().isFrozen);
    h.playHead.playing = false;
    h.blocks (1);
    EXPECT_TRUE (h.engine().isFrozen);
}

TEST (EngineManager, FadeBackLengthAfterSwitchOff)
{
    // Speed up, switched off after 1000 samples: the fade-back replays them.
    {
        ProcessorHarness h;
        h.setMode (2);
        h.prepare();
        h.setTrigger (true);
        // Speed up (mode parameter 2) engaged for two 500-sample blocks, 1000 samples, then
        // switched off in a 100-sample block: 1000 - 100 = 900 samples of fade-back remain, and
        // the position is reset to 0.
        h.blocks (2, 500);
        h.setTrigger (false);
        h.blocks (1, 100);
        EXPECT_FALSE (h.engine().isEngaged);
        EXPECT_EQ (h.engine().positionSamples, 0);
        EXPECT_EQ (h.engine().fadeBackRemaining, 900);
    }

    // Speed up switched off after it completed: already on the dry signal.
    {
        ProcessorHarness h;
        h.setMode (2);
        h.prepare();
        h.setTrigger (true);
        // 441000 / 512 + 2 = 863 blocks, or 441856 samples, which runs past the 441000-sample ramp
        // so the position sits at its end.
        h.blocks (441000 / 512 + 2);
        ASSERT_EQ (h.engine().positionSamples, h.engine().lengthSamples);
        h.setTrigger (false);
        h.blocks (1);
        EXPECT_EQ (h.engine().fadeBackRemaining, 0);
        EXPECT_TRUE (h.outputIsDry());
    }

    // Slow down switched off after it completed: fade back from silence.
    {
        ProcessorHarness h;
        h.prepare();
        h.setTrigger (true);
        h.blocks (441000 / 512 + 8);
        h.setTrigger (false);
        h.block();
        // The fade-back is the 2048-sample tail length, less the one 512-sample block just run.
        EXPECT_EQ (h.engine().fadeBackRemaining, 2048 - 512);
        EXPECT_EQ (h.buffer.getSample (0, 0), 0.0f);
    }
}

TEST (EngineManager, TriggerPulseBetweenBlocksIsNotSeen)
{
    ProcessorHarness h;
    h.prepare();
    h.blocks (2);
    h.setTrigger (true);
    // Both changes land before any block runs, so the manager never samples the trigger as on.
    h.setTrigger (false);
    h.blocks (2);
    EXPECT_FALSE (h.engine().isEngaged);
    EXPECT_FALSE (h.processor.manager->isTriggered.load());
    EXPECT_TRUE (h.outputIsDry());
}

TEST (EngineManager, TransportStopFreezesAndRestartBeginsTheRampAgain)
{
    ProcessorHarness h;
    h.prepare();
    h.setTrigger (true);
    h.blocks (20);
    EXPECT_EQ (h.engine().positionSamples, 20 * 512);
    EXPECT_FALSE (h.outputIsDry());

    h.playHead.playing = false;
    for (int i = 0; i < 5; ++i)
    {
        h.block();
        EXPECT_TRUE (h.outputIsDry());
    }
    EXPECT_TRUE (h.engine().isFrozen);
    // The freeze resets the position, so the restart below counts from 0 again.
    EXPECT_EQ (h.engine().positionSamples, 0);

    h.playHead.playing = true;
    h.block();
    EXPECT_FALSE (h.engine().isFrozen);
    EXPECT_TRUE (h.engine().isEngaged);
    EXPECT_EQ (h.engine().positionSamples, 512);
}

// Switched off, then the transport stops before the fade-back has run out
// (in the same block, or one block later): once the transport rolls again,
// the output is the dry input from its first sample on.
TEST (EngineManager, TransportStopEndsTheFadeBack)
{
    for (const int fadeBackBlocks : { 0, 1 })
    {
        SCOPED_TRACE (fadeBackBlocks);
        ProcessorHarness h;
        h.prepare();
        h.setTrigger (true);
        h.blocks (20);
        // After 10240 engaged samples the tail ring is full, so the fade-back has 2048 samples to
        // replay.
        ASSERT_EQ (h.engine().tailCount, 2048);

        h.setTrigger (false);
        for (int i = 0; i < fadeBackBlocks; ++i)
        {
            h.block();
            ASSERT_FALSE (h.outputIsDry()) << "the fade-back is under way";
        }

        h.playHead.playing = false;
        h.blocks (2);
        EXPECT_TRUE (h.outputIsDry());

        h.playHead.playing = true;
        for (int i = 0; i < 5; ++i)
        {
            h.block();
            EXPECT_TRUE (h.outputIsDry()) << "block " << i << " after the restart";
        }
    }
}

// A re-preparation clears the tail ring that the fade-back replays: the
// fade-back ends there instead of fading the output through silence.
TEST (EngineManager, PreparationDuringTheFadeBackEndsIt)
{
    const struct
    {
        const char* name;
        double rate;
        int blockSize;
    } cases[] = {
        { "the host prepares at another rate", 48000.0, 512 },
        { "a block longer than any before", 44100.0, 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorHarness h;
        h.prepare();
        h.setTrigger (true);
        h.blocks (20);
        h.setTrigger (false);
        h.block();
        ASSERT_FALSE (h.outputIsDry()) << "the fade-back is under way";
        ASSERT_GT (h.engine().fadeBackRemaining, 0);

        // The long-block case calls no prepare(): the 1024-sample blocks below exceed the prepared
        // 512, and that re-preparation is what ends the fade-back.
        if (c.rate != 44100.0)
            h.prepare (c.rate, c.blockSize);

        for (int i = 0; i < 4; ++i)
        {
            h.block (c.blockSize);
            EXPECT_TRUE (h.outputIsDry()) << "block " << i << " after the preparation";
        }
    }
}

TEST (EngineManager, ProgressIsPublishedOneBlockBehindAndClearedAtSwitchOff)
{
    ProcessorHarness h;
    h.prepare();
    h.setTrigger (true);
    h.blocks (1);
    EXPECT_EQ (h.processor.progress.load(), 0.0f);
    h.blocks (9);
    // Read after ten blocks, the value reflects only nine: 9 × 512 / 441000, about 0.01045.
    EXPECT_FLOAT_EQ (h.processor.progress.load(), 9.0f * 512.0f / 441000.0f);

    h.setTrigger (false);
    h.blocks (1);
    EXPECT_EQ (h.processor.progress.load(), 0.0f);

    h.processor.progress = 0.25f; // stays put while off
    h.blocks (3);
    EXPECT_EQ (h.processor.progress.load(), 0.25f);
}

TEST (EngineManager, CurveFadeAndModeChangesReachTheEngineInTheSameBlock)
{
    ProcessorHarness h;
    h.prepare();
    h.setTrigger (true);
    h.blocks (4);

    auto& box = h.processor.curveMailbox;
    box.pending = { 0.0f, 0.0f, 10.0f, 20.0f, 30.0f, 80.0f, 50.0f, 100.0f };
    box.push();
    h.processor.fadeout.shouldFadeOut = false;
    h.setMode (2);
    // The curve, fade flag and mode all change before this single block, so the checks below show
    // they arrive together.
    h.block();

    auto& e = h.engine();
    EXPECT_EQ (e.endPointX, 50.0f);
    // The end point at 50 halves the ramp: 441000 × 50 / 100 = 220500.
    EXPECT_EQ (e.lengthSamples, 220500);
    EXPECT_FALSE (e.shouldFadeOut);
    EXPECT_EQ (e.mode, 1);
    // 2048 of 441000 kept relative (1024 of 220500), mirrored, then one block on.
    EXPECT_EQ (e.positionSamples, 220500 - 1024 + 512);
}

TEST (EngineManager, LongBlockReprepareClearsRingsButKeepsPosition)
{
    ProcessorHarness h;
    h.prepare();
    h.setTrigger (true);
    h.blocks (10);

    // A block longer than the prepared 512 re-prepares the engine at 1024.
    h.block (1024);
    auto& e = h.engine();
    EXPECT_EQ (e.maxBlockSize, 1024);
    // 10 × 512 + 1024 = 6144: the re-preparation keeps the position.
    EXPECT_EQ (e.positionSamples, 10 * 512 + 1024);

    // Only what the long block wrote is left in the history ring.
    for (int ch = 0; ch < 2; ++ch)
    {
        int nonZero = 0;
        const float* ring = e.historyBuffer.getReadPointer (ch);
        for (int i = 0; i < e.historyLength; ++i)
            nonZero += ring[i] != 0.0f ? 1 : 0;
        EXPECT_LE (nonZero, 1024);
        // At most 1024 samples can be non-zero, since the ring was cleared; the lower bound leaves
        // room for written samples that happen to be zero.
        EXPECT_GT (nonZero, 1000);
    }

    h.block (512);
    // Back at 512, the engine's block size follows the shorter block again.
    EXPECT_EQ (e.maxBlockSize, 512);
    EXPECT_EQ (e.positionSamples, 10 * 512 + 1024 + 512);
}

// Host automation that picks a mode and switches on in the same block gets
// a whole ramp in that mode.
TEST (EngineManager, ModeChosenWithTheSwitchOnStartsAFullRamp)
{
    for (const int mode : { 2, 1 })
    {
        ProcessorHarness h;
        // The test starts in the other mode, so the block below changes the mode and switches on
        // together.
        h.setMode (mode == 2 ? 1 : 2);
        h.prepare();
        h.blocks (2);

        h.setMode (mode);
        h.setTrigger (true);
        h.block();

        EXPECT_EQ (h.engine().mode, mode - 1);
        EXPECT_TRUE (h.engine().isEngaged);
        // 512 means the ramp started from 0 in the new mode, unlike a mode change mid-ramp, which
        // keeps the relative position and mirrors it.
        EXPECT_EQ (h.engine().positionSamples, 512) << "mode " << mode;
        EXPECT_FALSE (h.outputIsDry()) << "mode " << mode;
    }
}
