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
    by the look and feel around the text of buttons and tooltips, which paint
    after their window's own paint. Never taken while already held. */
std::mutex& paintMutex() noexcept;
} // namespace ui
