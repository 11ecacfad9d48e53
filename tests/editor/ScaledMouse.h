#pragma once

// Mouse events for a window on the X display that is drawn at a scale of its
// own (a popup menu or a dialog at the editor's 1.5 scale): such a window's
// peer works in physical pixels, so points in the window are scaled before
// they are sent. The display's pointer is kept at the same place, and the
// modifier keys are set as the X events would set them (a popup menu reads
// the button state from there).
#include <juce_gui_basics/juce_gui_basics.h>

namespace scaledmouse
{
inline void send (juce::Component& window, juce::Component& target, juce::ModifierKeys mods, juce::int64 time)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    const auto local = window.getLocalPoint (&target, target.getLocalBounds().getCentre().toFloat());
    const auto inPeer = local * window.getDesktopScaleFactor();
    juce::Desktop::setMousePosition (peer->localToGlobal (inPeer).roundToInt());

    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, time);
}

// Moves the mouse onto the centre of the target.
inline void moveOnto (juce::Component& window, juce::Component& target)
{
    send (window, target, {}, juce::Time::currentTimeMillis());
}

// A click at the centre of the target.
inline void click (juce::Component& window, juce::Component& target)
{
    const auto time = juce::Time::currentTimeMillis();
    send (window, target, {}, time);
    send (window, target, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), time + 10);
    send (window, target, {}, time + 20);
}
} // namespace scaledmouse
