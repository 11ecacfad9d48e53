#pragma once

// Host state blobs for the host tests: plug-in blobs made by an in-process
// PluginProcessor, the envelope JUCE's host wraps them in, and the way back.
//
// JUCE's host keeps a plug-in's state as XML (copyXmlToBinary) with the
// component's bytes base64-coded in an <IComponent> element; those bytes are
// the plug-in's own blob, followed by the data the VST3 wrapper appends.
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hosted
{
// The wrapping of juce::AudioProcessor::copyXmlToBinary.
inline constexpr juce::uint32 xmlBlobMagic = 0x21324356;

inline juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// A plug-in blob from an in-process processor in the given state.
inline juce::MemoryBlock pluginBlob (const Model::Curve& curve, bool fade, const juce::String& name, bool dirty, int mode)
{
    PluginProcessor source;
    source.curveMailbox.pending = curve;
    source.curveMailbox.push();
    source.fadeout.shouldFadeOut = fade;
    source.preset.presetName = name;
    source.preset.isPresetDirty = dirty;
    source.modeParameter->setValueNotifyingHost (source.modeParameter->convertTo0to1 ((float) mode));
    return save (source);
}

inline juce::MemoryBlock wrapXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// What the host stores for a plug-in whose component state is `pluginBytes`.
inline juce::MemoryBlock hostBlobFor (const juce::MemoryBlock& pluginBytes)
{
    juce::XmlElement envelope ("VST3PluginState");
    envelope.createNewChildElement ("IComponent")->addTextElement (pluginBytes.toBase64Encoding());
    return wrapXml (envelope);
}

// The component state inside a blob the host saved.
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

inline juce::String savedText (juce::AudioPluginInstance& instance)
{
    return stateText (componentState (save (instance)));
}

inline void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostBlob)
{
    instance.setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
}
} // namespace hosted
