// Keeps the X atoms that the framework names on its windows in existence, so
// that the plug-in's and the app's windows survive an X server with no
// window manager.
#pragma once

/** While one lives, a connection of its own to the X display ($DISPLAY) on
    which it has interned the window-manager atoms the framework only looks
    up (WM_PROTOCOLS, WM_STATE and the like, the same in JUCE 7 and 8). On a
    server with no window manager nothing else makes them, and the framework
    would then write and read properties named by atom 0: BadAtom errors,
    which end a host that keeps Xlib's default error handler. Interning them
    is harmless (a window manager makes the same ones). The connection stays
    open because a server whose last client leaves resets and forgets its
    atoms. It must exist before the framework opens its own connection, which
    the framework's plug-in message thread does at the first instance, so
    the bundles make one when they are loaded and keep it until they are
    unloaded. Nothing where there is no X display.

    It calls Xlib through the dynamic loader, as the framework does, and no
    framework code, so that it may be a static object of a bundle. */
class WindowManagerAtoms
{
public:
    /** initialiseXlibThreads: in a program of the project's own (the app),
        Xlib is made thread-safe first, as the framework would do before its
        own first connection; a plug-in leaves that to its host. */
    explicit WindowManagerAtoms (bool initialiseXlibThreads);
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    /** Whether the atoms were interned: false where there is no display. */
    bool isHeld() const noexcept { return display != nullptr; }

private:
    void* library = nullptr;
    void* display = nullptr;
};
