#pragma once

// Makes sure the X server running the window tests knows the window-manager
// atoms JUCE uses. JUCE looks these up only if they already exist, and then
// uses some of them unchecked: on a bare X server (no window manager) the
// first window put on the desktop would end the process with BadAtom.
// Interns the atoms on a connection of its own that stays open for the life
// of the process (the server forgets atoms once its last client leaves).
// Does nothing without a display.
void keepWindowManagerAtomsInterned();
