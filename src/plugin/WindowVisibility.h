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

/** [message thread] Tells, paint by paint, when the window system has just
    set its window's bounds again, and with them written over the window's
    size hints: at its very first paint, and at its first after a pause of
    3 s or more (it drops its image then, and makes the window anew with the
    next). Whoever keeps size hints of its own writes them again then. */
class PaintAfterPause
{
public:
    /** Call at each paint; true when this one comes first or after a pause. */
    bool paintedNow() noexcept
    {
        // A little under the framework's 3 s, whose clock is a coarse one.
        constexpr juce::uint32 pauseMilliseconds = 2500;
        const auto now = juce::Time::getMillisecondCounter();
        const bool afterPause = last == 0 || now - last >= pauseMilliseconds;
        last = juce::jmax (1u, now);
        return afterPause;
    }

private:
    juce::uint32 last = 0; // 0 before the first paint
};

/** What an editor window did: paints, and timer ticks that did display work. */
enum class EditorActivity
{
    paint = 1,
    displayUpdate = 2
};

/** Tells a host process that defines `orvintal_editor_activity` (a test
    host) of one paint or display update; nothing in any other host. */
void reportEditorActivity (EditorActivity);
