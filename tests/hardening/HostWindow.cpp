/*
 * Implements the test host's window on Xlib. The constructor opens a connection and, unless bare
 * mode is asked for, installs an error handler that counts X errors for the whole process; it then
 * creates and maps a window and waits for the server to report it mapped. Only after that does it
 * store the display and window in the Connection, so a null display means there is no window. The
 * pixel readers and size queries call XSync first, then read from the server. The methods that
 * read or change the window use the connection without checking it.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
// Atomic because Xlib calls the handler for any connection in the process, including the plug-ins'
// connections on their own threads.
std::atomic<int> errors { 0 }, lastCode { 0 }, lastRequest { 0 };

// Xlib ignores the return value; installing this handler instead of the default is what keeps the
// first X error from ending the process.
int countError (Display*, XErrorEvent* event)
{
    ++errors;
    lastCode = event->error_code;
    lastRequest = event->request_code;
    return 0;
}

/** A host as bare as they come, asked for by ORVINTAL_BARE_X_HOST: it keeps
    Xlib's default error handler, which ends the process at the first X
    error, and interns nothing, so that on a server with no window manager
    the plug-in meets the server as it is. */
bool bareHost()
{
    return std::getenv ("ORVINTAL_BARE_X_HOST") != nullptr;
}
} // namespace

struct HostWindow::Connection
{
    Display* display = nullptr;
    Window window = 0;
};

HostWindow::HostWindow (int width, int height) : connection (std::make_unique<Connection>())
{
    // The plug-ins' own connections are used from other threads.
    XInitThreads();

    // Null when there is no reachable server. The Connection then keeps a null display, isOpen()
    // is false and the destructor does nothing.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // Installed before the first request, so an error from creating or mapping the window is
    // counted too.
    if (! bareHost())
        XSetErrorHandler (countError);

    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width,
                                             (unsigned) height, 0, BlackPixel (display, screen),
                                             BlackPixel (display, screen));
    // Without this mask, the MapNotify and UnmapNotify waits here and in setShown would never
    // receive their events.
    XSelectInput (display, window, StructureNotifyMask);

    // What a desktop's window manager and a host's windows have interned
    // before any plug-in opens: the framework sets these on its own window
    // only if they exist, and the property name without checking.
    if (! bareHost())
    {
        Atom protocols[] = { XInternAtom (display, "WM_DELETE_WINDOW", False),
                             XInternAtom (display, "WM_TAKE_FOCUS", False) };
        XSetWMProtocols (display, window, protocols, 2);
    }
    XMapWindow (display, window);

    // Mapped at once without a window manager; reading its pixels before
    // then would be an error.
    XEvent event;
    // XWindowEvent blocks until an event matching the mask arrives. Other structure events, such
    // as ConfigureNotify, are taken and skipped.
    do
        XWindowEvent (display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    connection->display = display;
    connection->window = window;
}

HostWindow::~HostWindow()
{
    if (connection->display != nullptr)
    {
        XDestroyWindow (connection->display, connection->window);
        XCloseDisplay (connection->display);
    }
}

int HostWindow::errorCount()
{
    return errors.load();
}

std::string HostWindow::lastError()
{
    return "error " + std::to_string (lastCode.load()) + " from request " + std::to_string (lastRequest.load());
}

bool HostWindow::isOpen() const noexcept
{
    return connection->display != nullptr;
}

void* HostWindow::parentHandle() const noexcept
{
    // An X window ID is an integer. It goes through uintptr_t to fit a void*, and sizeHintsOf and
    // sizeOf cast it back the same way.
    return reinterpret_cast<void*> ((std::uintptr_t) connection->window);
}

void HostWindow::setShown (bool shown)
{
    auto* display = connection->display;
    const auto window = connection->window;

    if (shown)
        XMapWindow (display, window);
    else
        XUnmapWindow (display, window);

    XEvent event;
    do
        XWindowEvent (display, window, StructureNotifyMask, &event);
    while (event.type != (shown ? MapNotify : UnmapNotify));
}

int HostWindow::distinctColours (int width, int height) const
{
    auto* display = connection->display;
    // Flushes this connection and waits until the server has handled every request on it, so the
    // attributes read next are current.
    XSync (display, False);

    XWindowAttributes attributes {};
    // XGetImage on a window that is not viewable is a BadMatch error, so a hidden window reports 0
    // colours instead.
    if (XGetWindowAttributes (display, connection->window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;

    // Clamped to the window's size. Asking for 640 x 400 of an 800 x 600 window reads 640 x 400,
    // and asking for more than the window reads the whole window.
    width = std::min (width, attributes.width);
    height = std::min (height, attributes.height);
    if (width <= 0 || height <= 0)
        return 0;

    auto* image = XGetImage (display, connection->window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes,
                             ZPixmap);
    if (image == nullptr)
        return 0;

    std::set<unsigned long> colours;
    // The limit is checked once per row, so one row can push the set past 256; the min at the
    // return clamps the count back to 256.
    for (int y = 0; y < height && colours.size() < 256; ++y)
        for (int x = 0; x < width; ++x)
            colours.insert (XGetPixel (image, x, y));

    XDestroyImage (image);
    return (int) std::min<size_t> (colours.size(), 256);
}

unsigned long HostWindow::pixelAt (int x, int y) const
{
    auto* display = connection->display;
    XSync (display, False);
    auto* image = XGetImage (display, connection->window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;

    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return pixel;
}

bool HostWindow::saveImage (const std::string& path, int width, int height) const
{
    auto* display = connection->display;
    XSync (display, False);
    auto* image = XGetImage (display, connection->window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes,
                             ZPixmap);
    if (image == nullptr)
        return false;

    auto* file = std::fopen (path.c_str(), "wb");
    if (file != nullptr)
    {
        // Binary PPM header: width, height and a maximum channel value of 255, followed by 3 raw
        // bytes per pixel.
        std::fprintf (file, "P6\n%d %d\n255\n", width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = XGetPixel (image, x, y);
                // Takes the pixel's low 24 bits as 0xRRGGBB, as a 24-bit TrueColor visual lays
                // them out.
                const unsigned char rgb[] = { (unsigned char) (p >> 16), (unsigned char) (p >> 8), (unsigned char) p };
                std::fwrite (rgb, 1, 3, file);
            }

        std::fclose (file);
    }

    XDestroyImage (image);
    return file != nullptr;
}

bool HostWindow::sizeHintsOf (void* window, SizeHints& hints) const
{
    XSizeHints x {};
    long supplied = 0;
    XSync (connection->display, False);

    // XGetWMNormalHints returns zero when the window has no WM_NORMAL_HINTS property.
    if (XGetWMNormalHints (connection->display, (Window) (std::uintptr_t) window, &x, &supplied) == 0)
        return false;

    // The flags are copied as well, so the caller can tell which of the fields were actually
    // supplied.
    hints = { x.flags, x.min_width, x.min_height, x.max_width, x.max_height, x.base_width, x.base_height };
    return true;
}

std::pair<int, int> HostWindow::sizeOf (void* window) const
{
    XWindowAttributes attributes {};
    XSync (connection->display, False);
    // The attributes start zeroed, so a failed query returns a size of 0 x 0.
    XGetWindowAttributes (connection->display, (Window) (std::uintptr_t) window, &attributes);
    return { attributes.width, attributes.height };
}
