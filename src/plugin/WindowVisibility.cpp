// The window system's own declarations, with Xlib's, for this file alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/WindowVisibility.h"

// Defined only by a test host, which exports it to the bundles it loads; the
// weak reference resolves to null everywhere else.
extern "C" __attribute__ ((weak, visibility ("default"))) void orvintal_editor_activity (int kind);

// The component's own flags are checked first and need no server call. After that it needs a peer,
// and on X it reads the window's map state from the server. When no window system or display
// exists yet, or the attribute query fails, the window counts as viewable.
bool isWindowViewable (juce::Component& component)
{
    // The component's own flags: isShowing would ask the X server too.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

#if JUCE_LINUX || JUCE_BSD
    // This never creates the window system, so a call made before the framework has one answers
    // true instead of opening a connection.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return true;

    // Holds the framework's Xlib lock for the attribute query, so it cannot interleave with the
    // framework's own X calls on its connection.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowAttributes attributes {};
    // On X the peer's native handle is the window ID, carried in a pointer-sized value.
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return true;

    // In X, IsViewable means this window and every ancestor are mapped, so a host unmapping its
    // enclosing window also makes this false.
    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}

bool isWindowMinimised (juce::Component& component)
{
    auto* peer = component.getPeer();
    // A component with no peer has no window, so it is never reported as minimised.
    return peer != nullptr && peer->isMinimised();
}

void setWindowSizeHints (juce::Component& component, juce::Rectangle<int> minimum, juce::Rectangle<int> natural,
                         juce::Rectangle<int> maximum)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;

    // Logical sizes become the window's pixels through both scale factors. For example, 400
    // logical at a platform scale of 1.5 and a desktop scale of 1 gives 600. The jmax keeps each
    // hint at least 1, so a zero size is written as 1.
    const auto scale = peer->getPlatformScaleFactor() * (double) component.getDesktopScaleFactor();
    const auto physical = [scale] (int logical) { return juce::jmax (1, juce::roundToInt (logical * scale)); };
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x11 = juce::X11Symbols::getInstance();

    if (auto* hints = x11->xAllocSizeHints())
    {
        // The current size, as the framework writes it, stays.
        hints->flags = USSize | PMinSize | PMaxSize | PBaseSize;
        hints->width = physical (component.getWidth());
        hints->height = physical (component.getHeight());
        hints->min_width = physical (minimum.getWidth());
        hints->min_height = physical (minimum.getHeight());
        hints->max_width = physical (maximum.getWidth());
        hints->max_height = physical (maximum.getHeight());
        // The base size carries the natural size, which the caller passes separately from the
        // limits.
        hints->base_width = physical (natural.getWidth());
        hints->base_height = physical (natural.getHeight());
        x11->xSetWMNormalHints (display, window, hints);
        // The hints come from xAllocSizeHints, so they are freed with xFree once written.
        x11->xFree (hints);
    }
#else
    juce::ignoreUnused (component, minimum, natural, maximum);
#endif
}

void reportEditorActivity (EditorActivity kind)
{
    // The weak reference is null unless the process defines the function, so other hosts skip the
    // call.
    if (orvintal_editor_activity != nullptr)
        orvintal_editor_activity ((int) kind);
}
