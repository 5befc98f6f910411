// The history graph painted through images of its own: its backdrop (panel,
// grid, labels) kept from one paint to the next while it stays the same, and
// the trace blended into a copy of it segment by segment. The pixels of
// paintHistory, without the graphics context's cost for every segment and
// without painting the backdrop again on every tick; and, while only the
// trace moves, the part of the graph that a paint changes.
#pragma once

#include "paint/WindowPainting.h"

#include <optional>

class HistoryCanvas
{
public:
    /** [message thread] Paints the graph of the readings into g as
        paintHistory would. deviceOrigin is where g puts the area's
        coordinates' (0, 0) in the pixels it paints (a window's editor: its
        position in the window, when the window system paints from the
        window's corner). Where g is not the framework's software renderer
        drawing those pixels one to one (a scaled display, another platform's
        renderer), paints through paintHistory itself. */
    void paint (const ui::LockedGraphics& g, juce::Rectangle<int> historyArea, juce::Point<int> deviceOrigin,
                const HistoryReadings& readings, int noteIndex, bool english);

    /** [message thread] What a paint of the readings would change: while the
        backdrop stays as last painted here, the trace's pixels as last
        painted and as they would be painted now (with any that an earlier
        paint's clip left out); else the whole area and one pixel around it.
        Empty when nothing would change. Keeps the trace it works out for a
        paint of the same readings. */
    juce::Rectangle<int> changedArea (juce::Rectangle<int> historyArea, juce::Point<int> deviceOrigin,
                                      const HistoryReadings& readings, int noteIndex, bool english);

private:
    /** What the backdrop depends on. */
    struct BackdropKey
    {
        juce::Rectangle<int> area;
        juce::Point<int> deviceOrigin;
        int noteIndex = -1;
        bool english = true;
        bool wide = false;

        bool operator== (const BackdropKey& other) const noexcept
        {
            return area == other.area && deviceOrigin == other.deviceOrigin && noteIndex == other.noteIndex
                && english == other.english && wide == other.wide;
        }
    };

    /** The trace of readings in the area, worked out again unless it was
        for the same. */
    const HistoryTrace& traceOf (juce::Rectangle<int> historyArea, const HistoryReadings& readings,
                                 const HistoryZoom& zoom);

    std::optional<BackdropKey> backdropKey; // none until painted through the images
    juce::Rectangle<int> paintedTrace;      // the trace's pixels in the last paint
    juce::Rectangle<int> owedTrace;         // trace pixels that a clip kept from the window
    juce::Image backdrop, canvas;           // the device's pixels up to the area's far corner

    /** What the trace depends on besides the readings' own values. */
    struct TraceKey
    {
        std::uint64_t readings = 0; // their generation; 0: no trace held
        juce::Rectangle<int> area;
        double centre = 0.0;
        bool wide = false;

        bool operator== (const TraceKey& other) const noexcept
        {
            return readings == other.readings && area == other.area && centre == other.centre && wide == other.wide;
        }
    };

    HistoryTrace trace;
    TraceKey traceKey;
};
