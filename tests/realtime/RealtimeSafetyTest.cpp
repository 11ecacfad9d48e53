// processBlock must not allocate, free, lock or wait. This binary replaces
// the allocator and the blocking calls (support/RealtimeProbe.cpp) and counts
// them while the test thread is inside processBlock.
//
// The one exception is the engine's re-preparation when a block arrives at a
// new sample rate, with a new channel count or beyond the block capacity:
// only such blocks may allocate, and no block may ever lock or wait.
#include <gtest/gtest.h>

#include "processor/state/StateTree.h"
#include "processor/state/UndoableStateCommand.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeProbe.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using realtime_probe::Counts;

// Keeps the compiler from leaving out an allocation whose memory is unused.
template <typename T>
T* used (T* pointer)
{
    asm volatile ("" : : "r"(pointer) : "memory");
    return pointer;
}

// What `action` does on a thread that is inside the callback.
Counts countedDuring (const std::function<void()>& action)
{
    realtime_probe::forgetFirstEvent();
    const auto before = realtime_probe::counts();
    {
        realtime_probe::Scope inside;
        action();
    }
    return realtime_probe::counts() - before;
}

std::string describe (const Counts& c)
{
    return std::to_string (c.allocations) + " allocations, " + std::to_string (c.releases) + " releases, "
         + std::to_string (c.locks) + " locks, " + std::to_string (c.waits) + " waits";
}

// The probe itself: each kind of call is seen inside the callback and only
// there, and atomics and spin locks are not mistaken for locks.
TEST (RealtimeProbe, CountsEachKindOfCallInsideTheCallbackOnly)
{
    std::mutex mutex;
    juce::CriticalSection criticalSection;
    juce::SpinLock spinLock;
    std::atomic<int> atomic { 0 };
    juce::WaitableEvent signalled;
    signalled.signal();

    struct Case
    {
        const char* what;
        std::function<void()> action;
        Counts expected;
    };

    const std::vector<Case> cases {
        { "operator new and delete", [] { delete used (new int (3)); }, { 1, 1, 0, 0 } },
        { "array new and delete", [] { delete[] used (new char[100]); }, { 1, 1, 0, 0 } },
        { "aligned new and delete", [] { struct alignas (64) Wide { char c[64]; }; delete used (new Wide()); }, { 1, 1, 0, 0 } },
        { "nothrow new", [] { ::operator delete (used (::operator new (8, std::nothrow))); }, { 1, 1, 0, 0 } },
        { "malloc and free", [] { std::free (used (std::malloc (32))); }, { 1, 1, 0, 0 } },
        { "calloc and realloc", [] { std::free (used (std::realloc (used (std::calloc (4, 4)), 64))); }, { 2, 1, 0, 0 } },
        { "free of null", [] { std::free (nullptr); }, {} },
        { "a vector's storage", [] { std::vector<int> v; v.reserve (1000); }, { 1, 1, 0, 0 } },
        { "std::mutex", [&] { const std::lock_guard<std::mutex> g (mutex); }, { 0, 0, 1, 0 } },
        { "juce::CriticalSection", [&] { const juce::ScopedLock l (criticalSection); }, { 0, 0, 1, 0 } },
        { "std::this_thread::sleep_for", [] { std::this_thread::sleep_for (std::chrono::microseconds (10)); }, { 0, 0, 0, 1 } },
        { "juce::Thread::sleep", [] { juce::Thread::sleep (0); }, { 0, 0, 0, 1 } },
        { "usleep", [] { ::usleep (1); }, { 0, 0, 0, 1 } },
        { "juce::SpinLock", [&] { const juce::SpinLock::ScopedLockType l (spinLock); }, {} },
        { "atomics", [&] { atomic.fetch_add (1); atomic.store (2); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto counted = countedDuring (c.action);
        EXPECT_EQ (describe (counted), describe (c.expected));

        // Outside the callback nothing is counted.
        const auto before = realtime_probe::counts();
        c.action();
        EXPECT_EQ (describe (realtime_probe::counts() - before), describe ({}));
    }

    // A waitable event waits on a condition variable behind a mutex.
    const auto waited = countedDuring ([&] { (void) signalled.wait (0); });
    EXPECT_GE (waited.locks, 1u);

    // The first event's call stack names the code that caused it.
    (void) countedDuring ([] { delete used (new int (5)); });
    EXPECT_NE (realtime_probe::firstEventStack().find ("operator new"), std::string::npos)
        << realtime_probe::firstEventStack();
}

//==============================================================================
// (The host test goes up to 192 kHz; here the time it takes to get fresh
// memory for larger rings would only slow the run down.)
constexpr double sampleRates[] = { 22050.0, 32000.0, 44100.0, 48000.0 };
constexpr int blockSizes[] = { 32, 64, 128, 256, 441, 512, 1024, 2048, 4096 };
constexpr int largestBlock = 8192;
constexpr float inputPeak = 0.8f;

// Everything a block may carry to the engine's re-preparation.
struct Preparation
{
    float rate = 0.0f;
    int channels = 0;
    int capacity = 0;

    bool operator!= (const Preparation& o) const { return rate != o.rate || channels != o.channels || capacity != o.capacity; }
};

std::string describe (const Preparation& p)
{
    return std::to_string (p.rate) + " Hz, " + std::to_string (p.channels) + " channels, capacity "
         + std::to_string (p.capacity);
}

// Stands in for the window and the host's other threads: from a thread of
// its own it performs the same curve, fade and mode edits the editor does,
// as fast as it can, and saves and restores the state now and then.
class EditorStandIn
{
public:
    explicit EditorStandIn (PluginProcessor& p) : processor (p)
    {
        // States to restore, saved by a processor in other states.
        juce::Random random (5);

        for (int i = 0; i < 4; ++i)
        {
            PluginProcessor source;
            source.curveMailbox.push ({ 0.0f, random.nextFloat() * 100.0f, 30.0f, 40.0f, 60.0f, 70.0f,
                                        10.0f + random.nextFloat() * 90.0f, 100.0f });
            source.fadeout.shouldFadeOut = random.nextBool();
            source.modeParameter->setValueNotifyingHost ((float) (i % 2));
            source.getStateInformation (states.emplace_back());
        }

        thread = std::thread ([this] { run(); });
    }

    ~EditorStandIn() { stop(); }

    void stop()
    {
        running = false;

        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> curveEdits { 0 }, fadeEdits { 0 }, modeEdits { 0 }, saves { 0 }, restores { 0 };

private:
    void run()
    {
        juce::Random random (77);

        while (running.load())
        {
            auto value = [&] { return random.nextFloat() * 100.0f; };
            Model::Curve curve { value(), value(), value(), value(), value(), value(), value(), value() };

            // Now and then a curve with no span at all: its ramp is one sample long.
            if (random.nextInt (20) == 0)
                curve.endPointX = curve.startPointX;

            UndoableStateCommand::makeCurveAction (processor, curve)->perform();
            ++curveEdits;

            if (random.nextInt (8) == 0)
            {
                Model::Fadeout fade;
                fade.shouldFadeOut = random.nextBool();
                UndoableStateCommand::makeFadeoutAction (processor, fade)->perform();
                ++fadeEdits;
            }

            if (random.nextInt (16) == 0)
            {
                auto mode = createStalloutModeTree (processor.modeParameter);
                mode.setProperty (StateIds::stalloutMode, 1 + random.nextInt (2), nullptr);
                UndoableStateCommand::makeStalloutModeAction (processor, mode)->perform();
                ++modeEdits;
            }

            if (random.nextInt (32) == 0)
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                ++saves;
            }

            if (random.nextInt (32) == 0)
            {
                const auto& state = states[(size_t) random.nextInt ((int) states.size())];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                ++restores;
            }

            std::this_thread::sleep_for (std::chrono::microseconds (40));
        }
    }

    PluginProcessor& processor;
    std::vector<juce::MemoryBlock> states;
    std::atomic<bool> running { true };
    std::thread thread;
};

// Drives the processor the way a host does, from the test thread, which plays
// the audio thread; counts what each processBlock call does.
class RealtimeRun
{
public:
    explicit RealtimeRun (int seed) : random (seed)
    {
        harness.processor.setPlayHead (&harness.playHead);
        storage.setSize (2, 2 * largestBlock);
        storage.clear();
        reprepare (44100.0, 512, 2, 2);
    }

    // A host-side re-preparation: layout, rate and block size, then
    // prepareToPlay (not counted: hosts never call it from the audio callback).
    void reprepare (double rate, int block, int inputs, int outputs)
    {
        auto& p = harness.processor;
        p.releaseResources();

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        ASSERT_TRUE (p.setBusesLayout (layout));

        p.setRateAndBufferSizeDetails (rate, block);
        p.prepareToPlay (rate, block);
        preparedBlock = block;
        channels = std::max (inputs, outputs);
        expectedEngine = { (float) rate, channels, std::max (block, lastBlockSize) };
        hostRate = rate;
        ++counts.prepares;
    }

    // The cached values the engine was last prepared with.
    Preparation engineSees() const
    {
        const auto& m = *harness.processor.manager;
        return { m.cachedSampleRate.load(), m.cachedNumChannels.load(), m.cachedBlockCapacity.load() };
    }

    // Processes one block of `numSamples` on `numChannels`; returns whether
    // everything held.
    bool block (int numSamples, int numChannels, const char* what)
    {
        auto& p = harness.processor;

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                storage.setSample (ch, i, inputPeak * (float) std::sin ((double) (clock + i) * (ch == 0 ? 0.021 : 0.034)));

        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), numChannels, numSamples);

        // What the engine must be prepared with after this block. An empty
        // block leaves the engine alone.
        const float processorRate = p.sampleRate.load();
        const float rate = std::abs ((double) processorRate - hostRate) > 0.01 ? (float) hostRate : processorRate;
        const bool empty = numSamples == 0;
        const Preparation next = empty ? expectedEngine : Preparation { rate, numChannels, std::max (preparedBlock, numSamples) };
        const bool mustReprepare = next != expectedEngine;
        const bool mustAllocate = next.rate != expectedEngine.rate || next.channels != expectedEngine.channels;
        const auto before = engineSees();

        realtime_probe::forgetFirstEvent();
        const auto start = realtime_probe::counts();
        {
            realtime_probe::Scope inside;
            p.processBlock (buffer, midi);
        }
        const auto events = realtime_probe::counts() - start;

        const auto after = engineSees();
        const bool reprepared = after != before;
        expectedEngine = next;
        lastBlockSize = empty ? lastBlockSize : numSamples;
        clock += numSamples;
        ++counts.blocks;
        counts.reprepared += reprepared ? 1 : 0;
        counts.allocatingBlocks += events.allocations > 0 ? 1 : 0;

        std::string problem;

        if (reprepared != mustReprepare)
            problem = std::string ("the engine was ") + (reprepared ? "" : "not ") + "re-prepared (" + describe (before)
                    + " -> " + describe (after) + ")";
        else if (events.locks > 0 || events.waits > 0)
            problem = "it locked or waited";
        else if (events.total() > 0 && ! mustReprepare)
            problem = "it allocated without re-preparing";
        else if (mustAllocate && events.allocations == 0)
            problem = "the new rate or channel count was prepared without new memory";
        else if (! outputIsSound (buffer, p.getTotalNumOutputChannels()))
            problem = "its output is not finite or louder than 1.25 times the input's peak";

        if (problem.empty())
            return true;

        ADD_FAILURE() << "block " << counts.blocks << " (" << what << ", " << numSamples << " samples, " << numChannels
                      << " channels, prepared for " << preparedBlock << "): " << problem << "; " << describe (events)
                      << "\nfirst event (addr2line -C -f -e <test binary> resolves the +0x offsets):\n"
                      << realtime_probe::firstEventStack();
        return false;
    }

    static bool outputIsSound (const juce::AudioBuffer<float>& buffer, int outputs)
    {
        for (int ch = 0; ch < std::min (outputs, buffer.getNumChannels()); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float s = buffer.getSample (ch, i);

                if (! std::isfinite (s) || std::abs (s) > 1.25f * inputPeak)
                    return false;
            }

        return true;
    }

    // The host's automation, transport and block sizes for one block, and
    // now and then a change that makes the engine prepare again.
    bool randomBlock()
    {
        auto& p = harness.processor;
        const int roll = random.nextInt (1000);

        if (roll < 20)
        {
            p.triggerParameter->setValueNotifyingHost (p.triggerParameter->get() ? 0.0f : 1.0f);
            ++counts.switches;
        }
        else if (roll < 30)
        {
            p.modeParameter->setValueNotifyingHost (random.nextFloat());
            ++counts.modeChanges;
        }
        else if (roll < 36)
        {
            harness.playHead.playing = ! harness.playHead.playing.load();
            ++counts.transportChanges;
        }
        else if (roll < 38)
        {
            harness.playHead.hasPosition = ! harness.playHead.hasPosition.load();
            harness.playHead.bpm = random.nextBool() ? 0.0 : 60.0 + random.nextInt (120);
        }
        else if (roll < 40)
            return reprepareEvent();
        else if (roll == 40)
        {
            ++counts.emptyBlocks;
            return block (0, channels, "empty");
        }

        return block (1 + random.nextInt (preparedBlock), channels, "ordinary");
    }

    bool reprepareEvent()
    {
        const auto& rate = sampleRates[random.nextInt ((int) std::size (sampleRates))];

        // Each kind of change in turn.
        switch (reprepareEvents++ % 5)
        {
            case 0:
            case 1:
            {
                // The host prepares again, maybe with another layout.
                const int inputs = 1 + random.nextInt (2), outputs = 1 + random.nextInt (2);
                reprepare (rate, blockSizes[random.nextInt ((int) std::size (blockSizes))], inputs, outputs);
                return block (1 + random.nextInt (preparedBlock), channels, "first after prepareToPlay");
            }

            case 2:
                // The host changes its rate without preparing.
                hostRate = rate;
                harness.processor.setRateAndBufferSizeDetails (rate, preparedBlock);
                ++counts.unpreparedRateChanges;
                return block (1 + random.nextInt (preparedBlock), channels, "new rate without prepareToPlay");

            case 3:
            {
                // One block longer than prepared, then a usual one.
                ++counts.oversizeBlocks;
                const int longer = std::min (largestBlock, preparedBlock + 1 + random.nextInt (preparedBlock));
                return block (longer, channels, "longer than prepared")
                    && block (1 + random.nextInt (preparedBlock), channels, "after a longer block");
            }

            default:
            {
                // A buffer with another channel count than the layout's, then the usual one.
                ++counts.channelChanges;
                return block (1 + random.nextInt (preparedBlock), 3 - channels, "other channel count")
                    && block (1 + random.nextInt (preparedBlock), channels, "usual channel count again");
            }
        }
    }

    struct Tally
    {
        int blocks = 0, prepares = 0, reprepared = 0, allocatingBlocks = 0;
        int switches = 0, modeChanges = 0, transportChanges = 0;
        int unpreparedRateChanges = 0, oversizeBlocks = 0, channelChanges = 0, emptyBlocks = 0;
    };

    ProcessorHarness harness;
    juce::Random random;
    juce::AudioBuffer<float> storage;
    juce::MidiBuffer midi;
    Preparation expectedEngine;
    double hostRate = 44100.0;
    int preparedBlock = 512, lastBlockSize = 512, channels = 2, reprepareEvents = 0;
    long long clock = 0;
    Tally counts;
};

TEST (RealtimeSafety, ProcessBlockOnlyAllocatesToPrepareAgainAndNeverLocksOrWaits)
{
    constexpr int numBlocks = 20000;
    constexpr int maxFailures = 5;

    RealtimeRun run (20260214);
    EditorStandIn editor (run.harness.processor);

    int failures = 0;

    while (run.counts.blocks < numBlocks && failures < maxFailures)
        failures += run.randomBlock() ? 0 : 1;

    editor.stop();

    const auto& c = run.counts;
    EXPECT_EQ (failures, 0);
    EXPECT_GE (c.blocks, numBlocks);

    // The run did what it set out to.
    EXPECT_GT (c.switches, 200);
    EXPECT_GT (c.modeChanges, 100);
    EXPECT_GT (c.transportChanges, 50);
    EXPECT_GE (c.prepares, 10);
    EXPECT_GE (c.unpreparedRateChanges, 4);
    EXPECT_GE (c.oversizeBlocks, 4);
    EXPECT_GE (c.channelChanges, 4);
    EXPECT_GE (c.emptyBlocks, 5);
    EXPECT_GT (c.allocatingBlocks, 0);
    EXPECT_GT (editor.curveEdits.load(), 100);

    const auto summary = "blocks " + std::to_string (c.blocks) + ", prepareToPlay " + std::to_string (c.prepares)
                       + ", re-prepared in a block " + std::to_string (c.reprepared) + ", blocks that allocated "
                       + std::to_string (c.allocatingBlocks) + ", switches " + std::to_string (c.switches)
                       + ", mode changes " + std::to_string (c.modeChanges) + ", transport changes "
                       + std::to_string (c.transportChanges) + ", rate changes without prepare "
                       + std::to_string (c.unpreparedRateChanges) + ", longer blocks " + std::to_string (c.oversizeBlocks)
                       + ", channel changes " + std::to_string (c.channelChanges) + ", empty blocks "
                       + std::to_string (c.emptyBlocks) + ", curve edits "
                       + std::to_string (editor.curveEdits.load()) + ", fade edits " + std::to_string (editor.fadeEdits.load())
                       + ", mode edits " + std::to_string (editor.modeEdits.load()) + ", state saves "
                       + std::to_string (editor.saves.load()) + ", state restores " + std::to_string (editor.restores.load());

    ::testing::Test::RecordProperty ("blocks", c.blocks);
    ::testing::Test::RecordProperty ("curveEdits", editor.curveEdits.load());
    ::testing::Test::RecordProperty ("summary", summary);
    std::printf ("realtime run: %s\n", summary.c_str());
}
} // namespace
