#include "plugin/WindowManagerAtoms.h"

#include <dlfcn.h>
#include <initializer_list>

namespace
{
// Xlib's functions as they are declared, with its types reduced to what
// this file needs: a display is opaque, Atom an unsigned long, Bool an int.
using OpenDisplay = void* (*) (const char*);
using CloseDisplay = int (*) (void*);
using InternAtom = unsigned long (*) (void*, const char*, int);
using InitThreads = int (*)();

template <typename Function> Function lookUp (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}
} // namespace

WindowManagerAtoms::WindowManagerAtoms (bool initialiseXlibThreads)
{
#if defined(__linux__) || defined(__FreeBSD__)
    // Never unloaded: once the bundle and JUCE 8's own reference had let Xlib
    // go, a host that had unloaded the bundle crashed at its exit in code
    // that was no longer mapped.
    library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr)
        return;

    const auto openDisplay = lookUp<OpenDisplay> (library, "XOpenDisplay");
    const auto internAtom = lookUp<InternAtom> (library, "XInternAtom");
    const auto initThreads = lookUp<InitThreads> (library, "XInitThreads");
    if (openDisplay == nullptr || internAtom == nullptr || initThreads == nullptr)
        return;

    if (initialiseXlibThreads)
        initThreads();

    display = openDisplay (nullptr);
    if (display == nullptr)
        return;

    // The names the framework's window system looks up only if they exist
    // (XWindowSystemUtilities::Atoms), in JUCE 7 and 8 alike.
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        internAtom (display, name, 0);
#else
    (void) initialiseXlibThreads;
#endif
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        if (const auto closeDisplay = lookUp<CloseDisplay> (library, "XCloseDisplay"))
            closeDisplay (display);

    if (library != nullptr)
        dlclose (library);
}
