// Host state save and restore.
//
// Both are answered on the calling thread, whatever thread that is: a save
// builds the state from data that is safe to read anywhere (atomics, the
// curve mailbox and the locked preset name), and a restore writes the state
// before it returns, so a host that restores and then saves or reads the
// parameters right away sees the restored state. Neither ever waits for the
// message thread. Both hold the processor's state lock for the time they read
// or write the state, so a restore racing an edit on the message thread ends
// in one whole state, and a save never sees half of one.
#include "../PluginProcessor.h"
#include "SafeXml.h"

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host that hands over no bytes, or a size without bytes, restores nothing.
    if (data == nullptr || sizeInBytes < 0)
        sizeInBytes = 0;

    const auto xml = SafeXml::fromBinary (data, sizeInBytes);
    setStateFromXml (xml.get());
}
