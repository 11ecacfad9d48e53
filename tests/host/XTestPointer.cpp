// Kept apart from JUCE code: Xlib's names (Time, Display, ...) clash with JUCE's.
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstring>
#include <vector>

namespace xtestpointer
{
namespace
{
// One connection for the life of the process.
Display* connection()
{
    // The display is opened once, on first use; if that fails, null is cached, every later call
    // gets null, and isAvailable reports false.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

void flush()
{
    // XSync with False waits until the server has handled every queued request and keeps pending
    // events, so each fake event has been delivered before the caller goes on.
    XSync (connection(), False);
}

KeyCode keyCodeOf (const char* keysymName)
{
    const KeySym keysym = XStringToKeysym (keysymName);
    // Keycode 0 comes back both for an unknown name and for a keysym no key produces, so callers
    // treat 0 as "no such key".
    return keysym == NoSymbol ? 0 : XKeysymToKeycode (connection(), keysym);
}

bool hasTitle (Window window, const char* title)
{
    XTextProperty name {};

    if (XGetWMName (connection(), window, &name) == 0 || name.value == nullptr)
        return false;

    // The lengths are compared first, so a title that is only a prefix of the window's name does
    // not match.
    const bool same = name.nitems == std::strlen (title)
                      && std::memcmp (name.value, title, name.nitems) == 0;
    XFree (name.value);
    return same;
}
} // namespace

bool isAvailable()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The connection is checked first, so XTest is never queried on a null display.
    return connection() != nullptr && XTestQueryExtension (connection(), &eventBase, &errorBase, &major, &minor);
}

void moveTo (int x, int y)
{
    // Screen -1 means the screen the pointer is on.
    XTestFakeMotionEvent (connection(), -1, x, y, CurrentTime);
    flush();
}

void pressLeftButton()
{
    XTestFakeButtonEvent (connection(), 1, True, CurrentTime);
    flush();
}

void releaseLeftButton()
{
    XTestFakeButtonEvent (connection(), 1, False, CurrentTime);
    flush();
}

bool typeKey (const char* keysymName, std::initializer_list<const char*> held)
{
    const KeyCode key = keyCodeOf (keysymName);
    std::vector<KeyCode> modifiers;

    for (const char* name : held)
        modifiers.push_back (keyCodeOf (name));

    // Every name is checked before any event is sent, so a failing call never leaves a modifier
    // held down.
    if (key == 0)
        return false;

    for (const KeyCode modifier : modifiers)
        if (modifier == 0)
            return false;

    for (const KeyCode modifier : modifiers)
        XTestFakeKeyEvent (connection(), modifier, True, CurrentTime);

    XTestFakeKeyEvent (connection(), key, True, CurrentTime);
    XTestFakeKeyEvent (connection(), key, False, CurrentTime);

    // Modifiers are released in the reverse order of pressing.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent (connection(), *it, False, CurrentTime);

    flush();
    return true;
}

bool findShownWindow (const char* title, WindowArea& area)
{
    auto* display = connection();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return false;

    bool found = false;

    // The search stops at the first viewable match; later windows with the same title are not
    // looked at.
    for (unsigned int i = 0; i < count && ! found; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0
            && attributes.map_state == IsViewable
            && hasTitle (children[i], title))
        {
            // The parent is the root window here, so x and y are screen pixels.
            area = { attributes.x, attributes.y, attributes.width, attributes.height };
            found = true;
        }
    }

    if (children != nullptr)
        XFree (children);

    return found;
}
} // namespace xtestpointer
