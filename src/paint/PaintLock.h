// The one lock that the plug-in's views hold while they paint. The editor
// paints on the framework's message thread and the REAPER view on REAPER's
// own UI thread, and the framework's font caches behind text drawing are
// shared by the whole process and not written for concurrent use.
#pragma once

#include <mutex>

namespace ui
{
/** [message thread, REAPER's UI thread; never the audio thread] Held for the
    whole of one paint of any view, so that two views never draw at once, and
    wherever else the plug-in's windows draw or lay out text outside those
    paints (the look and feel's buttons, labels, tooltips, menus and alert
    boxes; the building of the about box). Never taken while already held. */
std::mutex& paintMutex() noexcept;
} // namespace ui
