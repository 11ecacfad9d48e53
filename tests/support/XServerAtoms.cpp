// Kept apart from JUCE code: Xlib's names (Time, Display, ...) clash with JUCE's.
#include "XServerAtoms.h"

#include <X11/Xlib.h>

void keepWindowManagerAtomsInterned()
{
    // Static and never closed, so the server keeps the atoms for the whole process; a later call
    // finds it open and returns at once.
    static Display* connection = nullptr;

    if (connection != nullptr)
        return;

    connection = XOpenDisplay (nullptr);

    if (connection == nullptr)
        return;

    const char* const names[] = { "WM_PROTOCOLS",  "WM_TAKE_FOCUS",       "WM_DELETE_WINDOW",
                                  "_NET_WM_PING",  "WM_STATE",            "WM_CHANGE_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };

    for (const char* name : names)
        XInternAtom (connection, name, False);

    XSync (connection, False);
}
