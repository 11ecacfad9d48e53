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

// The wrapping of juce::AudioProcessor::copyXmlToBinary.
constexpr juce::uint32 xmlBlobMagic = 0x21324356;

inline juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// JUCE's host keeps a plug-in's state as XML with the component's bytes
// base64-coded in an <IComponent> element: those bytes are the plug-in's own
// blob, followed by what the VST3 wrapper appends. This is that part of a
// blob the host saved.
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostBlob)
{
    juce::MemoryBlock bytes;

    if (const auto envelope = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize()))
        if (const auto* component = envelope->getChildByName ("IComponent"))
            if (! bytes.fromBase64Encoding (component->getAllSubText()))
                bytes.reset();

    return bytes;
}

// The XML text of a plug-in blob (magic number, text length, text), or an
// empty string if the bytes do not start with one.
inline juce::String stateText (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());

    if (bytes.getSize() < 8 || juce::ByteOrder::littleEndianInt (data) != xmlBlobMagic)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (data + 4);

    if (length > bytes.getSize() - 8)
        return {};

    return juce::String::fromUTF8 (data + 8, (int) length);
}

// The plug-in's own state text, as the hosted instance saves it now.
inline juce::String savedText (juce::AudioPluginInstance& instance)
{
    return stateText (componentState (save (instance)));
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
