#pragma once

// Host state blobs for the host tests: plug-in blobs made by an in-process
// PluginProcessor, the envelope JUCE's host wraps them in, and the way back.
//
// JUCE's host keeps a plug-in's state as XML (copyXmlToBinary) with the
// component's bytes base64-coded in an <IComponent> element; those bytes are
// the plug-in's own blob, followed by the data the VST3 wrapper appends.
// Reading a saved blob back is in HostedPlugin.h.
#include "HostedPlugin.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace hosted
{
// A plug-in blob from an in-process processor in the given state.
inline juce::MemoryBlock pluginBlob (const Model::Curve& curve, bool fade, const juce::String& name, bool dirty, int mode)
{
    PluginProcessor source;
    source.curveMailbox.push (curve);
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

inline void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& hostBlob)
{
    instance.setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
}
} // namespace hosted
