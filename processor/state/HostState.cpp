// Host state save and restore.
//
// A save may come from any thread and is answered on that thread: everything
// the state is built from is safe to read from any thread (atomics, the curve
// mailbox and the locked preset name), so no host thread ever waits for the
// message thread, and a host that saves from a worker thread gets the full
// state. A restore from another thread is carried over to the message thread
// without waiting for it.
#include "../PluginProcessor.h"
#include "SafeXml.h"

#include <vector>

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

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
    {
        const auto xml = SafeXml::fromBinary (data, sizeInBytes);
        setStateFromXml (xml.get());
        return;
    }

    auto bytes = std::make_shared<std::vector<char>>();

    if (sizeInBytes > 0)
        bytes->assign (static_cast<const char*> (data), static_cast<const char*> (data) + sizeInBytes);

    juce::MessageManager::callAsync ([this, bytes, guard = lifetime]
    {
        const std::lock_guard<std::mutex> lock (guard->mutex);

        if (! guard->alive)
            return;

        const auto xml = SafeXml::fromBinary (bytes->data(), (int) bytes->size());
        setStateFromXml (xml.get());
    });
}
