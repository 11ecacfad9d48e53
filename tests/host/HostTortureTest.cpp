// The built VST3 bundle under a rough host: random block sizes, sample rates
// from 22.05 to 192 kHz, mono and stereo layouts, thousands of parameter
// changes and automation ramps within and between blocks, the host's bypass,
// transport stops and starts, state saves and restores from a worker thread
// and the window opened and closed, all while the audio thread runs.
//
// Three threads, as in a host: this one is the host's message thread (it
// re-prepares the plug-in between phases, opens and closes the window and
// keeps the message loop running), an audio thread processes blocks, and a
// worker saves and restores the state. The output must always be finite and
// never louder than 1.25 times the loudest input sample so far (the cubic
// interpolation can overshoot by at most a quarter), and nothing may crash
// or hang.
#include "HostedPlugin.h"
#include "HostedStateBlobs.h"

#include "editor/ScalingManager.h"
#include "processor/state/SettingsManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace hosted;

constexpr double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr int preparedSizes[] = { 1, 32, 64, 128, 441, 512, 1024, 2048, 4096, 8192 };
constexpr int largestBlock = 8192;

// Layouts as (input channels, output channels).
constexpr int layouts[][2] = { { 2, 2 }, { 1, 1 }, { 1, 2 }, { 2, 1 } };

constexpr int numPhases = 20;
constexpr int blocksPerPhase = 300;
constexpr int minStepsPerPhase = 8; // of the message loop, 10 ms each

// A phase waits this long at most for the audio thread to come to rest.
constexpr int pauseTimeoutMs = 30000;

// A transport whose state the audio thread flips while it runs.
class TorturePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing.load());
        info.setBpm (bpm.load());
        info.setTimeInSamples (samplePosition.load());
        return info;
    }

    std::atomic<bool> playing { true };
    std::atomic<double> bpm { 120.0 };
    std::atomic<juce::int64> samplePosition { 0 };
};

// A parameter moving from one value to another in steps, one step before
// each piece of audio, so that a ramp crosses blocks and splits them.
struct Ramp
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float from = 0.0f, to = 0.0f;
    int step = 0, steps = 0;

    bool running() const { return parameter != nullptr && step < steps; }

    void advance()
    {
        ++step;
        parameter->setValueNotifyingHost (from + (to - from) * (float) step / (float) steps);
    }
};

struct Tally
{
    std::atomic<int> blocks { 0 }, changedBlocks { 0 }, pieces { 0 }, parameterChanges { 0 }, rampSteps { 0 }, bypassedBlocks { 0 };
    std::atomic<int> emptyBlocks { 0 }, bypassChanges { 0 }, transportChanges { 0 }, prepares { 0 }, layoutChanges { 0 };
    std::atomic<int> saves { 0 }, restores { 0 }, editorOpens { 0 };
    std::atomic<long long> samples { 0 };
    std::atomic<int> largestPrepared { 0 };
};

class HostTorture : public HostedStallout
{
protected:
    void SetUp() override
    {
        forgetScale();
        HostedStallout::SetUp();

        if (HasFatalFailure())
            return;

        trigger = findParameter (*plugin, "Stall Out");
        mode = findParameter (*plugin, "Stall Out Mode");
        bypass = plugin->getBypassParameter();
        ASSERT_NE (trigger, nullptr);
        ASSERT_NE (mode, nullptr);
        ASSERT_NE (bypass, nullptr);

        plugin->setPlayHead (&playHead);
        input.setSize (2, largestBlock);
        block.setSize (2, largestBlock);
    }

    void TearDown() override
    {
        stopThreads();
        editor.reset();
        HostedStallout::TearDown();
        forgetScale();
    }

    static void forgetScale() { (void) SettingsManager::fileOptions().getDefaultFile().deleteFile(); }

    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    //==========================================================================
    // Audio thread.

    void audioThread()
    {
        juce::Random random (0xa0d10);

        while (! quit.load())
        {
            if (pauseRequested.load())
            {
                paused = true;

                while (pauseRequested.load() && ! quit.load())
                    std::this_thread::sleep_for (std::chrono::microseconds (200));

                paused = false;
                continue;
            }

            if (! hostBlock (random))
                return;

            std::this_thread::sleep_for (std::chrono::microseconds (150));
        }
    }

    // One block from the host, maybe split where automation changes a value.
    bool hostBlock (juce::Random& random)
    {
        const int prepared = preparedBlock.load();
        const int roll = random.nextInt (100);
        const int n = roll < 10 ? prepared
                    : roll < 35 ? 1 + random.nextInt (std::min (prepared, 16))
                                : 1 + random.nextInt (prepared);
        const int channels = blockChannels.load();

        fillInput (n, channels);
        block.makeCopyOf (input, true);

        automateBetweenBlocks (random);

        // Now and then an empty block, as hosts send to pass parameter
        // changes without audio.
        if (random.nextInt (100) == 0)
        {
            juce::AudioBuffer<float> empty (block.getArrayOfWritePointers(), channels, 0);
            processPiece (empty);
            ++tally.emptyBlocks;
        }

        // Split points inside the block, where a ramp steps or a value jumps.
        int start = 0;

        while (start < n)
        {
            const int length = (n - start > 1 && random.nextInt (3) == 0) ? 1 + random.nextInt (n - start - 1) : n - start;

            if (start > 0)
                automateWithinBlock (random);

            juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), channels, start, length);
            processPiece (piece);
            start += length;
            ++tally.pieces;
        }

        if (! outputIsSound (n))
            return false;

        tally.changedBlocks += outputDiffersFromInput (n) ? 1 : 0;

        playHead.samplePosition += playHead.playing.load() ? n : 0;
        tally.samples += n;
        ++tally.blocks;
        return true;
    }

    void fillInput (int n, int channels)
    {
        input.setSize (channels, n, false, false, true);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) (clock + i);
                const float s = 0.5f * (float) std::sin (t * (ch == 0 ? 0.0191 : 0.0277))
                              + 0.2f * (float) std::sin (t * 0.0013) + 0.1f * (noise.nextFloat() * 2.0f - 1.0f);
                input.setSample (ch, i, s);
                inputPeak = std::max (inputPeak, std::abs (s));
            }

        clock += n;
    }

    void processPiece (juce::AudioBuffer<float>& piece)
    {
        if (bypassByCall)
        {
            plugin->processBlockBypassed (piece, midi);
            ++tally.bypassedBlocks;
        }
        else
        {
            plugin->processBlock (piece, midi);
            tally.bypassedBlocks += bypass->getValue() >= 0.5f ? 1 : 0;
        }

        midi.clear();
    }

    void setParameter (juce::AudioProcessorParameter* parameter, float value)
    {
        parameter->setValueNotifyingHost (value);
        ++tally.parameterChanges;
    }

    void automateBetweenBlocks (juce::Random& random)
    {
        const int roll = random.nextInt (1000);

        if (roll < 150)
            setParameter (trigger, trigger->getValue() >= 0.5f ? 0.0f : 1.0f);
        else if (roll < 230)
            setParameter (mode, random.nextFloat());
        else if (roll < 290 && ! ramp.running())
        {
            // A ramp of the switch or the mode over a few pieces of audio.
            ramp.parameter = random.nextBool() ? trigger : mode;
            ramp.from = random.nextFloat();
            ramp.to = random.nextFloat();
            ramp.step = 0;
            ramp.steps = 2 + random.nextInt (40);
        }
        else if (roll < 305)
        {
            playHead.playing = ! playHead.playing.load();
            playHead.bpm = 60.0 + random.nextInt (140);
            ++tally.transportChanges;
        }
        else if (bypassed() ? roll < 330 : roll < 307)
            toggleBypass (random);

        if (ramp.running())
        {
            ramp.advance();
            ++tally.rampSteps;
            ++tally.parameterChanges;
        }
    }

    void automateWithinBlock (juce::Random& random)
    {
        if (ramp.running())
        {
            ramp.advance();
            ++tally.rampSteps;
            ++tally.parameterChanges;
        }
        else if (random.nextBool())
            setParameter (random.nextBool() ? trigger : mode, random.nextFloat());
    }

    bool bypassed() const { return bypassByCall || bypass->getValue() >= 0.5f; }

    // The host bypasses the plug-in either by calling processBlockBypassed
    // or by setting the bypass parameter, and brings it back the same way.
    void toggleBypass (juce::Random& random)
    {
        ++tally.bypassChanges;

        if (bypassByCall)
        {
            bypassByCall = false; // the next processBlock lifts it
            return;
        }

        if (bypass->getValue() >= 0.5f)
        {
            setParameter (bypass, 0.0f);
            return;
        }

        if (random.nextBool())
            bypassByCall = true;
        else
            setParameter (bypass, 1.0f);
    }

    bool outputDiffersFromInput (int n) const
    {
        for (int ch = 0; ch < std::min (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()); ++ch)
            for (int i = 0; i < n; ++i)
                if (block.getSample (ch, i) != input.getSample (ch, i))
                    return true;

        return false;
    }

    bool outputIsSound (int n)
    {
        const int outputs = plugin->getTotalNumOutputChannels();

        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = block.getSample (ch, i);

                if (! std::isfinite (s) || std::abs (s) > 1.25f * inputPeak)
                {
                    const std::lock_guard<std::mutex> guard (failureLock);
                    failure = "block " + std::to_string (tally.blocks.load()) + " of " + std::to_string (n)
                            + " samples, prepared for " + std::to_string (preparedBlock.load()) + " at "
                            + std::to_string (plugin->getSampleRate()) + " Hz: channel " + std::to_string (ch)
                            + " sample " + std::to_string (i) + " is " + std::to_string (s) + ", the input's peak "
                            + std::to_string (inputPeak);
                    return false;
                }
            }

        return true;
    }

    //==========================================================================
    // State worker: saves and restores, as a host does from a thread of its
    // own; JUCE's host locks this message thread for each.

    void stateThread()
    {
        juce::Random random (0x57a7e);
        juce::MemoryBlock lastSaved;

        while (! quit.load())
        {
            if (random.nextInt (5) < 3)
            {
                lastSaved = save (*plugin);
                ++tally.saves;

                if (! stateText (componentState (lastSaved)).contains ("PLUGINSTATE"))
                {
                    const std::lock_guard<std::mutex> guard (failureLock);
                    failure = "a save from the worker thread holds no state";
                    return;
                }
            }
            else
            {
                const bool saved = ! lastSaved.isEmpty() && random.nextBool();
                restore (*plugin, saved ? lastSaved : blobs[(size_t) random.nextInt ((int) blobs.size())]);
                ++tally.restores;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2 + random.nextInt (10)));
        }
    }

    //==========================================================================
    // Message thread.

    // Brings the audio thread to rest, keeping the message loop running.
    bool pauseAudio()
    {
        pauseRequested = true;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) pauseTimeoutMs;

        while (! paused.load() && ! audioFinished.load())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            pump (2);
        }

        return true;
    }

    void resumeAudio() { pauseRequested = false; }

    // The host prepares again between two stretches of audio: another rate,
    // block size and maybe layout.
    void reprepare (juce::Random& random)
    {
        const auto* layout = layouts[random.nextInt ((int) std::size (layouts))];
        const bool newLayout = plugin->getTotalNumInputChannels() != layout[0]
                            || plugin->getTotalNumOutputChannels() != layout[1];

        if (newLayout)
        {
            plugin->releaseResources();
            ASSERT_TRUE (plugin->setBusesLayout (layoutOf (juce::AudioChannelSet::canonicalChannelSet (layout[0]),
                                                           juce::AudioChannelSet::canonicalChannelSet (layout[1]))));
            ++tally.layoutChanges;
        }

        const double rate = rates[random.nextInt ((int) std::size (rates))];
        const int size = preparedSizes[random.nextInt ((int) std::size (preparedSizes))];
        plugin->prepareToPlay (rate, size);
        preparedBlock = size;
        blockChannels = std::max (layout[0], layout[1]);
        tally.largestPrepared = std::max (tally.largestPrepared.load(), size);
        ++tally.prepares;
    }

    void startThreads()
    {
        audio = std::thread ([this]
        {
            audioThread();
            audioFinished = true;
        });

        worker = std::thread ([this]
        {
            stateThread();
            workerFinished = true;
        });
    }

    // Both threads may need this thread's message loop to finish what they
    // are doing. One that never finishes is stuck in the plug-in, and then
    // there is no way to clean up.
    void stopThreads()
    {
        quit = true;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) pauseTimeoutMs;

        while ((audio.joinable() && ! audioFinished.load()) || (worker.joinable() && ! workerFinished.load()))
        {
            if (juce::Time::getMillisecondCounter() > deadline)
            {
                std::fprintf (stderr, "a thread is stuck in the plug-in\n");
                std::fflush (stderr);
                std::abort();
            }

            pump (5);
        }

        if (audio.joinable())
            audio.join();

        if (worker.joinable())
            worker.join();
    }

    bool failed()
    {
        const std::lock_guard<std::mutex> guard (failureLock);
        return ! failure.empty();
    }

    juce::AudioProcessorParameter* trigger = nullptr;
    juce::AudioProcessorParameter* mode = nullptr;
    juce::AudioProcessorParameter* bypass = nullptr;
    TorturePlayHead playHead;

    // Audio thread only.
    juce::AudioBuffer<float> input, block;
    juce::MidiBuffer midi;
    juce::Random noise { 99 };
    Ramp ramp;
    bool bypassByCall = false;
    float inputPeak = 0.0f;
    long long clock = 0;

    // Shared.
    std::atomic<int> preparedBlock { 512 }, blockChannels { 2 };
    std::atomic<bool> quit { false }, pauseRequested { true }, paused { false };
    std::atomic<bool> audioFinished { false }, workerFinished { false };
    std::vector<juce::MemoryBlock> blobs; // states to restore, made before the threads start
    std::thread audio, worker;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::mutex failureLock;
    std::string failure;
    Tally tally;
};

TEST_F (HostTorture, SurvivesARoughHost)
{
    juce::Random random (0x7047);

    // States to restore: different curves, fades, modes and names, and
    // curves no window would draw: no span, running backwards, out of range
    // and not numbers at all.
    std::vector<Model::Curve> curves {
        { 40.0f, 0.0f, 40.0f, 50.0f, 40.0f, 50.0f, 40.0f, 100.0f },
        { 100.0f, 100.0f, 66.0f, 80.0f, 33.0f, 20.0f, 0.0f, 0.0f },
        { -50.0f, 250.0f, 1.0e30f, -1.0e30f, 90.0f, 10.0f, 250.0f, -5.0f },
        { std::nanf (""), INFINITY, -INFINITY, std::nanf (""), 50.0f, 50.0f, INFINITY, 100.0f },
    };

    for (int i = 0; i < 12; ++i)
    {
        auto value = [&] { return random.nextFloat() * 100.0f; };
        curves.push_back ({ value(), value(), value(), value(), value(), value(), value(), value() });
    }

    for (size_t i = 0; i < curves.size(); ++i)
        blobs.push_back (hostBlobFor (pluginBlob (curves[i], random.nextBool(), "Torture " + juce::String ((int) i),
                                                  random.nextBool(), 1 + random.nextInt (2))));

    ASSERT_NO_FATAL_FAILURE (reprepare (random));
    startThreads();

    for (int phase = 0; phase < numPhases && ! failed(); ++phase)
    {
        resumeAudio();
        const int until = tally.blocks.load() + blocksPerPhase;

        // While the audio runs: the window opens or closes, the host restores
        // a state from this thread, and the message loop keeps going.
        for (int step = 0; (step < minStepsPerPhase || tally.blocks.load() < until) && ! audioFinished.load(); ++step)
        {
            if (step == 1)
            {
                if (editor == nullptr)
                {
                    editor.reset (plugin->createEditorIfNeeded());
                    ASSERT_NE (editor, nullptr);
                    ++tally.editorOpens;

                    if (random.nextBool())
                    {
                        editor->addToDesktop (0);
                        editor->setVisible (true);
                    }
                }
                else
                    editor.reset();
            }

            if (step == 4)
            {
                restore (*plugin, blobs[(size_t) random.nextInt ((int) blobs.size())]);
                ++tally.restores;
            }

            pump (10);
        }

        // Between two stretches of audio the host prepares again; the
        // window may stay open meanwhile.
        ASSERT_TRUE (pauseAudio()) << "the audio thread did not come to rest within " << pauseTimeoutMs << " ms";
        ASSERT_NO_FATAL_FAILURE (reprepare (random));
    }

    editor.reset();
    stopThreads();

    EXPECT_EQ (failure, "");
    EXPECT_GE (tally.blocks.load(), numPhases * blocksPerPhase);
    EXPECT_GT (tally.changedBlocks.load(), tally.blocks.load() / 10) << "the effect hardly ever ran";
    EXPECT_GT (tally.parameterChanges.load(), 2000);
    EXPECT_GT (tally.rampSteps.load(), 200);
    EXPECT_GT (tally.bypassChanges.load(), 10);
    EXPECT_GT (tally.transportChanges.load(), 10);
    EXPECT_GT (tally.restores.load(), 20);
    EXPECT_GT (tally.saves.load(), 20);
    EXPECT_GE (tally.editorOpens.load(), numPhases / 2);
    EXPECT_GT (tally.layoutChanges.load(), 3);

    const auto summary = "blocks " + std::to_string (tally.blocks.load()) + " (" + std::to_string (tally.pieces.load())
                       + " processBlock calls, " + std::to_string (tally.samples.load()) + " samples, "
                       + std::to_string (tally.bypassedBlocks.load()) + " bypassed, "
                       + std::to_string (tally.changedBlocks.load()) + " changed by the effect, "
                       + std::to_string (tally.emptyBlocks.load()) + " empty), parameter changes "
                       + std::to_string (tally.parameterChanges.load()) + " (" + std::to_string (tally.rampSteps.load())
                       + " ramp steps), bypass changes " + std::to_string (tally.bypassChanges.load())
                       + ", transport changes " + std::to_string (tally.transportChanges.load()) + ", prepares "
                       + std::to_string (tally.prepares.load()) + " (" + std::to_string (tally.layoutChanges.load())
                       + " layout changes, largest block " + std::to_string (tally.largestPrepared.load())
                       + "), saves " + std::to_string (tally.saves.load()) + ", restores "
                       + std::to_string (tally.restores.load()) + ", editor opens "
                       + std::to_string (tally.editorOpens.load());

    RecordProperty ("blocks", tally.blocks.load());
    RecordProperty ("parameterChanges", tally.parameterChanges.load());
    RecordProperty ("restores", tally.restores.load());
    RecordProperty ("editorOpens", tally.editorOpens.load());
    RecordProperty ("summary", summary);
    std::printf ("host torture: %s\n", summary.c_str());
}
} // namespace
