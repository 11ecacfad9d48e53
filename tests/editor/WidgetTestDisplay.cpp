// Window tests run on a bare X server (Xvfb, no window manager). JUCE looks up
// the window manager's atoms only if they already exist and then uses them
// unchecked, which kills the process on the first window it shows. Before any
// test runs, this interns those atoms on a connection that stays open for
// the whole run (the server forgets atoms when its last client leaves).
//
// Xlib is loaded at run time, as JUCE itself does, so that its types never
// meet JUCE's in one translation unit.
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>

namespace
{
using OpenDisplayFn = void* (*) (const char*);
using InternAtomFn = unsigned long (*) (void*, const char*, int);

bool prepareWindowManagerAtoms()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return false;

    auto* xlib = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);

    if (xlib == nullptr)
        return false;

    auto openDisplay = reinterpret_cast<OpenDisplayFn> (::dlsym (xlib, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtomFn> (::dlsym (xlib, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return false;

    auto* display = openDisplay (nullptr);

    if (display == nullptr)
        return false;

    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);

    return true; // the connection is kept open on purpose
}

[[maybe_unused]] const bool atomsPrepared = prepareWindowManagerAtoms();
} // namespace
