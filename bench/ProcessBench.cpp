// Speed of one plug-in instance on one core, measured through the real
// processor path: stereo, 512-sample blocks, at 48 kHz and 192 kHz.
//
//   steady/<scenario>/<rate>  processBlock throughput, reported as
//                             x_realtime = audio seconds / thread CPU seconds
//                             (the timed loop also copies each block of the
//                             test signal into the buffer, as a host would).
//                             The ramp scenarios switch the effect off and on
//                             again (untimed) whenever a ramp completes, so
//                             every timed block belongs to a running ramp.
//   blocks/<rate>             single blocks as a share of their real-time
//                             duration, by the wall clock (and the largest by
//                             thread CPU time): the switch-on block after a
//                             long run has dirtied the whole history ring and
//                             the caches have been flushed, the switch-off
//                             blocks, and the ordinary blocks in between.
//
// heap_calls counts heap allocations and releases made inside processBlock.
// After the run a summary table is printed, with the targets checked.
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace allocation_counter
{
void arm() noexcept;
void disarm() noexcept;
std::uint64_t count() noexcept;
} // namespace allocation_counter

namespace
{
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr double rates[] = { 48000.0, 192000.0 };

// Targets the figures are checked against in the summary.
constexpr double steadyTargetRealtime = 1000.0;
constexpr double switchOnTargetPercent = 10.0;

// Time taken by one processBlock call: wall clock, and CPU time of the
// calling thread (which leaves out time the thread was preempted).
struct BlockTime
{
    double wall;
    double cpu;
};

double threadCpuSeconds() noexcept
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// A host transport that is always rolling at 120 BPM.
class RollingPlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        return info;
    }
};

// One prepared processor fed from a looping stereo test signal, the way a
// host drives it: rate and block size set, prepareToPlay, a rolling play
// head, then one processBlock per block.
class Rig
{
public:
    Rig (double rate, int mode) : sampleRate (rate)
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
        processor.modeParameter->setValueNotifyingHost (mode == 2 ? 1.0f : 0.0f);

        // Two partials per channel, each a whole number of cycles over the
        // table so the loop is seamless.
        signal.setSize (numChannels, signalBlocks * blockSize);
        const int length = signal.getNumSamples();
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;

        for (int i = 0; i < length; ++i)
        {
            const double phase = twoPi * (double) i / (double) length;
            signal.setSample (0, i, (float) (0.5 * std::sin (150.0 * phase) + 0.1 * std::sin (2203.0 * phase)));
            signal.setSample (1, i, (float) (0.4 * std::sin (227.0 * phase) + 0.15 * std::sin (1501.0 * phase)));
        }

        buffer.setSize (numChannels, blockSize);
    }

    ~Rig()
    {
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    void setTrigger (bool on) { processor.triggerParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }

    // Loads the next block of the test signal and processes it.
    void process()
    {
        loadInput();
        allocation_counter::arm();
        processor.processBlock (buffer, midi);
        allocation_counter::disarm();
    }

    // Like process(), returning how long processBlock alone took.
    BlockTime timedProcess()
    {
        loadInput();
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        allocation_counter::arm();
        processor.processBlock (buffer, midi);
        allocation_counter::disarm();
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = threadCpuSeconds();
        return { std::chrono::duration<double> (end - start).count(), cpuEnd - cpuStart };
    }

    void processBlocks (int count)
    {
        for (int i = 0; i < count; ++i)
            process();
    }

    const VarispeedEngine& engine() const { return *processor.manager->engine; }

    bool rampFinished() const { return engine().positionSamples >= engine().lengthSamples; }

    // Switches off, lets the fade back finish, and starts a new ramp.
    // Returns false if the switch-on block did not start the ramp afresh.
    bool retrigger()
    {
        setTrigger (false);
        processBlocks (fadeBackBlocks);
        setTrigger (true);
        process();
        return engine().positionSamples == std::min (blockSize, engine().lengthSamples);
    }

    int blocksFor (double seconds) const { return (int) std::ceil (seconds * sampleRate / blockSize); }

    // Enough blocks to cover the fade back after switch-off.
    static constexpr int fadeBackBlocks = 5;

    const double sampleRate;

private:
    void loadInput()
    {
        const int offset = (inputBlock++ % signalBlocks) * blockSize;

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), signal.getReadPointer (ch, offset), blockSize);
    }

    static constexpr int signalBlocks = 64;

    RollingPlayHead playHead;
    PluginProcessor processor;
    juce::AudioBuffer<float> signal;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int inputBlock = 0;
};

enum class Scenario
{
    mode1Ramp,
    idle,
    mode2Ramp
};

void steadyBlocks (benchmark::State& state, double rate, Scenario scenario)
{
    const bool engaged = scenario != Scenario::idle;
    Rig rig (rate, scenario == Scenario::mode2Ramp ? 2 : 1);

    rig.processBlocks (8);

    if (engaged)
    {
        rig.setTrigger (true);
        rig.process();
    }

    const auto heapCallsBefore = allocation_counter::count();
    std::int64_t ramps = engaged ? 1 : 0;

    for (auto _ : state)
    {
        rig.process();

        if (engaged && rig.rampFinished())
        {
            state.PauseTiming();
            if (! rig.retrigger())
            {
                state.SkipWithError ("switching on again did not restart the ramp");
                break;
            }

            ++ramps;
            state.ResumeTiming();
        }
    }

    const double audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["heap_calls"] = (double) (allocation_counter::count() - heapCallsBefore);
    state.counters["ramps"] = (double) ramps;
}

// Per-block times of one kind of block. Quantiles are of wall-clock time.
class BlockTimes
{
public:
    explicit BlockTimes (std::size_t expected)
    {
        wall.reserve (expected);
        cpu.reserve (expected);
    }

    void add (BlockTime t)
    {
        wall.push_back (t.wall);
        cpu.push_back (t.cpu);
    }

    double totalWall() const { return std::accumulate (wall.begin(), wall.end(), 0.0); }
    double maxWall() const { return largest (wall); }
    double maxCpu() const { return largest (cpu); }
    double medianWall() const { return quantile (0.5); }

    // Nearest-rank quantile of the wall-clock times.
    double quantile (double q) const
    {
        if (wall.empty())
            return 0.0;

        auto sorted = wall;
        std::sort (sorted.begin(), sorted.end());
        const auto rank = (std::size_t) std::ceil (q * (double) sorted.size());
        return sorted[std::min (sorted.size() - 1, rank == 0 ? 0 : rank - 1)];
    }

private:
    static double largest (const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end()); }

    std::vector<double> wall, cpu;
};

// Writes a buffer larger than the last-level cache, so whatever the next
// block touches comes from memory, as after other plug-ins have run.
void flushCaches()
{
    static std::vector<unsigned char> scratch (128u << 20);
    static unsigned char value = 0;
    std::memset (scratch.data(), ++value, scratch.size());
    benchmark::DoNotOptimize (scratch.data());
    benchmark::ClobberMemory();
}

void blockExtremes (benchmark::State& state, double rate)
{
    constexpr int switchOnRepeats = 40;
    const double blockSeconds = blockSize / rate;

    for (auto _ : state)
    {
        Rig rig (rate, 1);

        // Long enough for the write head to pass the end of the history
        // ring, so every later switch-on finds it dirty from end to end.
        const int longRunBlocks = rig.engine().historyLength / blockSize + rig.blocksFor (5.0);
        const int betweenSwitchOns = rig.blocksFor (3.0);

        BlockTimes idle (16), switchOn (switchOnRepeats + 1), switchOff (switchOnRepeats * Rig::fadeBackBlocks);
        BlockTimes steady ((std::size_t) longRunBlocks + (std::size_t) switchOnRepeats * (std::size_t) betweenSwitchOns);
        const auto heapCallsBefore = allocation_counter::count();

        for (int i = 0; i < 8; ++i)
            idle.add (rig.timedProcess());

        // The first switch-on of a fresh instance, whose ring is still clean.
        rig.setTrigger (true);
        switchOn.add (rig.timedProcess());

        bool ringWrapped = false;

        for (int i = 0; i < longRunBlocks; ++i)
        {
            const int writeIndexBefore = rig.engine().historyWriteIndex;
            steady.add (rig.timedProcess());
            ringWrapped = ringWrapped || rig.engine().historyWriteIndex < writeIndexBefore;
        }

        if (! ringWrapped)
        {
            state.SkipWithError ("the long run did not wrap the history ring");
            break;
        }

        for (int r = 0; r < switchOnRepeats; ++r)
        {
            flushCaches();

            // The switch-off block and the fade back that follows it.
            rig.setTrigger (false);

            for (int i = 0; i < Rig::fadeBackBlocks; ++i)
                switchOff.add (rig.timedProcess());

            rig.setTrigger (true);
            switchOn.add (rig.timedProcess());

            if (rig.engine().positionSamples != blockSize)
            {
                state.SkipWithError ("switching on did not restart the ramp");
                break;
            }

            for (int i = 0; i < betweenSwitchOns; ++i)
                steady.add (rig.timedProcess());
        }

        state.SetIterationTime (idle.totalWall() + switchOn.totalWall() + switchOff.totalWall() + steady.totalWall());

        const auto percent = [blockSeconds] (double seconds) { return 100.0 * seconds / blockSeconds; };
        const double worstWall = std::max ({ idle.maxWall(), switchOn.maxWall(), switchOff.maxWall(), steady.maxWall() });
        const double worstCpu = std::max ({ idle.maxCpu(), switchOn.maxCpu(), switchOff.maxCpu(), steady.maxCpu() });

        state.counters["on_max_pct"] = percent (switchOn.maxWall());
        state.counters["on_median_pct"] = percent (switchOn.medianWall());
        state.counters["on_max_cpu_pct"] = percent (switchOn.maxCpu());
        state.counters["off_max_pct"] = percent (switchOff.maxWall());
        state.counters["steady_max_pct"] = percent (steady.maxWall());
        state.counters["steady_max_cpu_pct"] = percent (steady.maxCpu());
        state.counters["steady_p999_pct"] = percent (steady.quantile (0.999));
        state.counters["steady_median_pct"] = percent (steady.medianWall());
        state.counters["worst_pct"] = percent (worstWall);
        state.counters["worst_cpu_pct"] = percent (worstCpu);
        state.counters["switch_ons"] = (double) (switchOnRepeats + 1);
        state.counters["heap_calls"] = (double) (allocation_counter::count() - heapCallsBefore);
    }
}

std::string rateName (double rate)
{
    return std::to_string ((int) (rate / 1000.0)) + "kHz";
}

std::string steadyName (Scenario scenario, double rate)
{
    const char* kind = scenario == Scenario::mode1Ramp ? "mode1_ramp" : scenario == Scenario::idle ? "idle" : "mode2_ramp";
    return std::string ("steady/") + kind + "/" + rateName (rate);
}

std::string blocksName (double rate)
{
    return "blocks/" + rateName (rate);
}

// The largest value over the repetitions, used for the heap-call counts.
double largestOf (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

void registerBenchmarks()
{
    for (const double rate : rates)
        for (const auto scenario : { Scenario::mode1Ramp, Scenario::idle, Scenario::mode2Ramp })
            benchmark::RegisterBenchmark (steadyName (scenario, rate).c_str(), steadyBlocks, rate, scenario)
                ->Unit (benchmark::kMicrosecond)
                ->ComputeStatistics ("max", largestOf);

    // One run holds many switch-ons already; repeating it would only turn
    // its maxima into medians of maxima.
    for (const double rate : rates)
        benchmark::RegisterBenchmark (blocksName (rate).c_str(), blockExtremes, rate)
            ->Iterations (1)
            ->Repetitions (1)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
}

// Shows the usual console table and keeps each benchmark's counters for the
// summary. With repetitions, the throughput comes from the median and the
// heap-call count from the maximum over the repetitions.
class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns (const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (! run.error_occurred)
                results[run.run_name.function_name][run.run_type == Run::RT_Aggregate ? run.aggregate_name : ""] = run.counters;
    }

    void printSummary (std::ostream& out) const
    {
        out << "\nMurra Stallout, one instance on one core, stereo, " << blockSize << "-sample blocks\n";

        double lowestRealtime = 0.0;
        std::string lowestName;

        for (const double rate : rates)
            for (const auto scenario : { Scenario::mode1Ramp, Scenario::idle, Scenario::mode2Ramp })
            {
                const auto name = steadyName (scenario, rate);

                if (! has (name))
                    continue;

                const double x = value (name, "median", "x_realtime");
                print (out, "steady " + label (scenario, rate), "%10.0fx real time   (heap calls in processBlock: %.0f)",
                       x, value (name, "max", "heap_calls"));

                if (lowestName.empty() || x < lowestRealtime)
                {
                    lowestRealtime = x;
                    lowestName = label (scenario, rate);
                }
            }

        double switchOn192 = -1.0;

        for (const double rate : rates)
        {
            const auto name = blocksName (rate);

            if (! has (name))
                continue;

            const auto pct = [&] (const char* key) { return value (name, "", key); };
            const auto kHz = " " + kHzLabel (rate);

            print (out, "switch-on block" + kHz, "%8.3f %% of real time (max), %.3f %% (median); max CPU %.3f %%",
                   pct ("on_max_pct"), pct ("on_median_pct"), pct ("on_max_cpu_pct"));
            print (out, "steady block" + kHz, "%8.3f %% of real time (max), %.3f %% (99.9th pct), %.3f %% (median); max CPU %.3f %%",
                   pct ("steady_max_pct"), pct ("steady_p999_pct"), pct ("steady_median_pct"), pct ("steady_max_cpu_pct"));
            print (out, "switch-off/fade-back block" + kHz, "%8.3f %% of real time (max)", pct ("off_max_pct"));
            print (out, "worst block of any kind" + kHz, "%8.3f %% of real time (max); max CPU %.3f %%   (heap calls in processBlock: %.0f)",
                   pct ("worst_pct"), pct ("worst_cpu_pct"), pct ("heap_calls"));

            if (rate == 192000.0)
                switchOn192 = pct ("on_max_pct");
        }

        out << "\nTargets\n";

        if (! lowestName.empty())
        {
            const bool met = lowestRealtime >= steadyTargetRealtime;
            print (out, "steady state >= " + std::to_string ((int) steadyTargetRealtime) + "x real time",
                   "%s (lowest %.0fx, %s)", met ? "met" : "NOT met", lowestRealtime, lowestName.c_str());
        }

        if (switchOn192 >= 0.0)
        {
            const bool met = switchOn192 < switchOnTargetPercent;
            print (out, "switch-on block < " + std::to_string ((int) switchOnTargetPercent) + " % at 192 kHz",
                   "%s (max %.3f %%)", met ? "met" : "NOT met", switchOn192);
        }

        out.flush();
    }

private:
    template <typename... Args>
    static void print (std::ostream& out, const std::string& what, const char* format, Args... args)
    {
        char text[256];
        std::snprintf (text, sizeof text, format, args...);
        char line[320];
        std::snprintf (line, sizeof line, "  %-36s %s\n", (what + ":").c_str(), text);
        out << line;
    }

    static std::string kHzLabel (double rate)
    {
        return std::to_string ((int) (rate / 1000.0)) + " kHz";
    }

    static std::string label (Scenario scenario, double rate)
    {
        return kHzLabel (rate) + (scenario == Scenario::mode1Ramp ? " mode 1 ramp" : scenario == Scenario::idle ? " idle" : " mode 2 ramp");
    }

    bool has (const std::string& name) const { return results.count (name) != 0; }

    // A counter from the named aggregate, or from the plain run when the
    // benchmark ran without repetitions.
    double value (const std::string& name, const std::string& aggregate, const char* key) const
    {
        const auto& runs = results.at (name);
        auto run = runs.find (aggregate);

        if (run == runs.end())
            run = runs.find ("");

        if (run == runs.end())
            return 0.0;

        const auto counter = run->second.find (key);
        return counter == run->second.end() ? 0.0 : counter->second.value;
    }

    std::map<std::string, std::map<std::string, benchmark::UserCounters>> results;
};

std::string makeScratchHome()
{
    std::string pattern = "/tmp/stallout-bench-home-XXXXXX";
    return ::mkdtemp (pattern.data()) == nullptr ? std::string() : pattern;
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // The processor writes its settings file under HOME; keep that out of
    // the real user's folders.
    const auto home = makeScratchHome();

    if (home.empty())
        return 2;

    ::setenv ("HOME", home.c_str(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");

    registerBenchmarks();

    const auto options = ::isatty (STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular;
    SummaryReporter reporter (options);

    {
        // Every processor is destroyed inside its benchmark, before this goes.
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks (&reporter);
    }

    benchmark::Shutdown();
    reporter.printSummary (std::cout);

    juce::File (juce::String (home)).deleteRecursively();
    return 0;
}
