// The window system's own declarations, with Xlib's, for this file alone.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/WindowVisibility.h"

// Defined only by a test host, which exports it to the bundles it loads; the
// weak reference resolves to null everywhere else.
extern "C" __attribute__ ((weak, visibility ("default"))) void orvintal_editor_activity (int kind);

bool isWindowOnScreen (juce::Component& component)
{
    if (! component.isShowing())
        return false;

    auto* peer = component.getPeer();
    if (peer == nullptr)
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XWindowAttributes attributes {};
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
#else
    return true;
#endif
}

void reportEditorActivity (EditorActivity kind)
{
    if (orvintal_editor_activity != nullptr)
        orvintal_editor_activity ((int) kind);
}
