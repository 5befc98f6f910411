// The one lock that the plug-in's views hold while they draw or lay out text.
// The editor paints on the framework's message thread and the REAPER view on
// REAPER's own UI thread, and the framework's font caches behind text are
// shared by the whole process and not written for concurrent use. The lock
// is reached only through the two types below, and every painter of this
// layer that draws text takes a LockedGraphics, so text cannot be painted
// without it.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <optional>

namespace ui
{
/** [message thread, REAPER's UI thread; never the audio thread] Holds the
    paint lock for its lifetime, waiting while another view holds it. Taken
    for the whole of one paint of any view, and wherever else the plug-in's
    windows draw or lay out text outside those paints (the look and feel's
    buttons, labels, tooltips, menus and alert boxes; the building of the
    about box). Never taken while already held on the same thread. */
class PaintLock
{
public:
    PaintLock();
    ~PaintLock();

    PaintLock (const PaintLock&) = delete;
    PaintLock& operator= (const PaintLock&) = delete;

private:
    std::unique_lock<std::mutex> held;
};

/** A graphics context that text may be drawn through: it holds the paint
    lock for as long as it lives. Made for one paint (or, as a temporary, for
    one call of a painter). */
class LockedGraphics
{
public:
    explicit LockedGraphics (juce::Graphics& g) : context (g), owned (std::in_place), held (*owned) {}

    /** Another context (an image's, say) drawn through inside a paint that
        already holds the lock through holder, which must outlive it. */
    LockedGraphics (juce::Graphics& g, const LockedGraphics& holder) noexcept : context (g), held (holder.held) {}

    juce::Graphics& graphics() const noexcept { return context; }
    const PaintLock& lock() const noexcept { return held; }

private:
    juce::Graphics& context;
    std::optional<PaintLock> owned;
    const PaintLock& held;
};
} // namespace ui
