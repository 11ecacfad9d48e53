#pragma once

// Counts the host display updates that report a change of the plug-in's
// state (a processor sends one after every edit and restore it applies).
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

struct StateChangeCounter : public juce::AudioProcessorListener
{
    explicit StateChangeCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~StateChangeCounter() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }

    juce::AudioProcessor& processor;
    std::atomic<int> count { 0 };
};
