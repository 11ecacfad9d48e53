#pragma once

// What the host tests share: the rate and block size they run at, small
// look-ups, and a fixture that loads the built VST3 bundle through JUCE's
// VST3 hosting.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

#ifndef STALLOUT_VST3_BUNDLE
 #error "STALLOUT_VST3_BUNDLE must name the built VST3 bundle"
#endif

namespace hosted
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName (128) == name)
            return p;

    return nullptr;
}

// Scans the bundle and creates one instance of the plug-in in `plugin`;
// loadInstance() creates further ones.
class HostedStallout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File bundle (STALLOUT_VST3_BUNDLE);
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());
        ASSERT_EQ (types.size(), 1);
        description = *types.getFirst();

        plugin = loadInstance();
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();

        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> loadInstance()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance == nullptr)
            ADD_FAILURE() << "could not create an instance of the plug-in: " << error;

        return instance;
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
// A transport at a fixed tempo that, while rolling, advances by the block it
// is told about.
class RollingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (128.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds ((double) samplePosition / sampleRate);
        info.setPpqPosition ((double) samplePosition / sampleRate * 128.0 / 60.0);
        return info;
    }

    void setPlaying (bool shouldPlay) { playing = shouldPlay; }

    void advance (int numSamples)
    {
        if (playing)
            samplePosition += numSamples;
    }

private:
    bool playing = true;
    juce::int64 samplePosition = 0;
};

} // namespace hosted
