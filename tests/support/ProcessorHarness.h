/*
 * Drives an in-process PluginProcessor the way a host would in tests. A play head holds a playing
 * flag and a tempo as atomics that a test can change from any thread. A harness prepares the
 * processor, sets its trigger and mode parameters and feeds it blocks of a fixed two-sine signal.
 * A running sample clock keeps the signal continuous from block to block, and each block's input
 * is copied first so a test can ask whether processing left it untouched.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <atomic>
#include <cmath>
#include <optional>

// A host play head whose transport state a test sets directly.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing.load());
        // A bpm of zero or less leaves the tempo unset.
        if (bpm.load() > 0.0)
            info.setBpm (bpm.load());
        return info;
    }

    std::atomic<bool> hasPosition { true };
    std::atomic<bool> playing { true };
    std::atomic<double> bpm { 0.0 };
};

// Drives an in-process PluginProcessor the way a host would.
struct ProcessorHarness
{
    explicit ProcessorHarness (bool withPlayHead = true)
    {
        if (withPlayHead)
            processor.setPlayHead (&playHead);
    }

    ~ProcessorHarness() { processor.setPlayHead (nullptr); }

    void prepare (double rate = 44100.0, int block = 512)
    {
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    void setTrigger (bool on) { processor.triggerParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); }
    // Only mode 2 sets the parameter's top end; every other value maps to 0.
    void setMode (int mode) { processor.modeParameter->setValueNotifyingHost (mode == 2 ? 1.0f : 0.0f); }

    static float signal (int channel, long long index)
    {
        const double t = (double) index;
        // Depends only on channel and absolute sample index, so one span split into different
        // block sizes gets the same input.
        return (float) (0.5 * std::sin (t * (channel == 0 ? 0.031 : 0.047)) + 0.2 * std::sin (t * 0.0053));
    }

    // Processes one block of the test signal; `dry` receives the input.
    juce::AudioBuffer<float>& block (int numSamples = 512, int channels = 2)
    {
        buffer.setSize (channels, numSamples, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, signal (ch, clock + i));

        dry.makeCopyOf (buffer, true);
        processor.processBlock (buffer, midi);
        clock += numSamples;
        return buffer;
    }

    void blocks (int count, int numSamples = 512)
    {
        for (int i = 0; i < count; ++i)
            block (numSamples);
    }

    bool outputIsDry() const
    {
        // The comparison is bit-exact per channel, so any difference, even a rounding one, counts
        // as processed.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (std::memcmp (buffer.getReadPointer (ch), dry.getReadPointer (ch),
                             sizeof (float) * (size_t) buffer.getNumSamples()) != 0)
                return false;
        return true;
    }

    VarispeedEngine& engine() { return *processor.manager->engine; }

    TestPlayHead playHead;
    PluginProcessor processor;
    juce::AudioBuffer<float> buffer, dry;
    juce::MidiBuffer midi;
    long long clock = 0;
};
