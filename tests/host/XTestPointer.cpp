// Kept apart from JUCE code: Xlib's names (Time, Display, ...) clash with JUCE's.
#include "XTestPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace xtestpointer
{
namespace
{
// One connection for the life of the process.
Display* connection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}

void flush()
{
    XSync (connection(), False);
}
} // namespace

bool isAvailable()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return connection() != nullptr && XTestQueryExtension (connection(), &eventBase, &errorBase, &major, &minor);
}

void moveTo (int x, int y)
{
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
} // namespace xtestpointer
