#pragma once

// For the sections that poll the processor: copies a polled value into its
// cached copy when the two differ, and tells whether they did.
template <typename Value>
bool refreshCachedValue (Value& cached, const Value& polled)
{
    if (cached == polled)
        return false;

    cached = polled;
    return true;
}
