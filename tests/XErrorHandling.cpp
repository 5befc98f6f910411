// Under a bare X server with no window manager, the window manager's atoms do
// not exist and the framework's queries of a window's state fail with X
// errors. Its standalone apps install handlers that print and carry on, and a
// host has its own; the test processes that open windows get the same.
// (Xlib's macros clash with the framework's names: a file of its own.)
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int printXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d (request %d) ignored\n", (int) event->error_code, (int) event->request_code);
    return 0;
}

class XErrorsPrintedNotFatal : public testing::Environment
{
public:
    void SetUp() override { XSetErrorHandler (printXError); }
};

[[maybe_unused]] const auto* const xErrors = testing::AddGlobalTestEnvironment (new XErrorsPrintedNotFatal);
} // namespace
