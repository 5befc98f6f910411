// A plain X window of the test host's own, for plug-in editors to open
// inside as a host's window holds them, and a look at what the server shows
// in it. Kept in its own file so that Xlib's macros meet no other header.
#pragma once

#include <memory>
#include <string>
#include <utility>

class HostWindow
{
public:
    /** Connects to $DISPLAY and maps a width x height window there, as a
        host's top-level window with the usual window-manager protocols;
        without a display, isOpen() is false and nothing else may be called.
        Like any host, it handles X errors for the whole process: it counts
        them instead of letting the library end the process. With
        ORVINTAL_BARE_X_HOST set it does neither: see HostWindow.cpp. */
    HostWindow (int width, int height);
    ~HostWindow();

    bool isOpen() const noexcept;

    /** The window's X ID, as VST3's X11EmbedWindowID and LV2's ui:parent take it. */
    void* parentHandle() const noexcept;

    /** Unmaps or maps the window again, as a host hides a closed plug-in
        window and shows it when it is opened again; returns when the
        server has done it. */
    void setShown (bool shown);

    /** The pixel value the server shows at (x, y) of the window, child
        windows included, as 0xRRGGBB on a 24-bit screen. */
    unsigned long pixelAt (int x, int y) const;

    /** Writes the window's top-left width x height as a binary PPM image. */
    bool saveImage (const std::string& path, int width, int height) const;

    /** The size hints (WM_NORMAL_HINTS) of another X window, as hosts that
        embed a plug-in's window read them: flags, minimum, maximum and base
        size. False when it has none. */
    struct SizeHints
    {
        // Xlib's PMinSize, PMaxSize and PBaseSize.
        static constexpr long minSize = 1L << 4, maxSize = 1L << 5, baseSize = 1L << 8;

        long flags = 0;
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0, baseWidth = 0, baseHeight = 0;
    };

    bool sizeHintsOf (void* window, SizeHints& hints) const;

    /** The current size of another X window. */
    std::pair<int, int> sizeOf (void* window) const;

    /** How many different pixel values the server shows in the window's
        top-left width x height, child windows included. Counting stops at 256. */
    int distinctColours (int width, int height) const;

    /** The X protocol errors reported on any connection in this process
        since the first window opened. */
    static int errorCount();

    /** The error code and the request of the last error counted. */
    static std::string lastError();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
