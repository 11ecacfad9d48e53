#pragma once

#include <initializer_list>

// The X server's real pointer and keyboard, driven through the XTest
// extension: the events reach whichever window lies under the pointer or
// holds the keyboard focus, as a user's would, including windows of a
// plug-in that runs its own copy of the window code. Positions are in screen
// pixels.
namespace xtestpointer
{
// Whether a display with the XTest extension is there.
bool isAvailable();

void moveTo (int x, int y);
void pressLeftButton();
void releaseLeftButton();

// Presses and releases the key of an X keysym name ("z", "Down", "Return"),
// with the modifier keys named in `held` ("Control_L", "Shift_L") held down
// around it. False when the keyboard has no such key.
bool typeKey (const char* keysymName, std::initializer_list<const char*> held = {});

struct WindowArea
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Finds a shown top-level window by its title, as a window manager would
// list it; false when none is shown.
bool findShownWindow (const char* title, WindowArea& area);
} // namespace xtestpointer
