#pragma once

#include <juce_events/juce_events.h>

// Runs the calling (message) thread's message loop until `done` holds or
// timeoutMs pass; returns whether `done` held.
template <typename Condition>
bool runMessagesUntil (Condition&& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}
