// What the editor asks of the window system: whether its window can be seen
// at all, the size limits a host reads from the window, and the editor's
// count of what it does, which a test host loading the built bundles reads.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** [message thread] False while component's window cannot show anything:
    the component or a parent hidden, or on X its window not viewable
    (unmapped, as a window manager unmaps a minimised window, or inside a
    host window that is, as hosts hide a closed plug-in window while its
    editor lives on). One round trip to the X server. A window covered by
    others still counts as seen: X reports that only in events the framework
    drops, and under a compositing window manager a covered window is never
    reported obscured. */
bool isWindowViewable (juce::Component& component);

/** [message thread] True while the window manager says component's window
    is minimised (some keep a minimised window mapped). One round trip. */
bool isWindowMinimised (juce::Component& component);

/** [message thread] Tells the window system the size limits and the natural
    size of component's native window (component being the one on the
    desktop), in the window's own pixels, as hosts that embed a plug-in's X
    window read them (its WM_NORMAL_HINTS): the framework itself writes
    there only the current size, which hosts then take as the minimum.
    Nothing where there is no X window. */
void setWindowSizeHints (juce::Component& component, juce::Rectangle<int> minimum, juce::Rectangle<int> natural,
                         juce::Rectangle<int> maximum);

/** What an editor window did: paints, and timer ticks that did display work. */
enum class EditorActivity
{
    paint = 1,
    displayUpdate = 2
};

/** Tells a host process that defines `orvintal_editor_activity` (a test
    host) of one paint or display update; nothing in any other host. */
void reportEditorActivity (EditorActivity);
