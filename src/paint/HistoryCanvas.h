// The history graph painted through images of its own: its backdrop (panel,
// grid, labels) kept from one paint to the next while it stays the same, and
// the trace blended into a copy of it segment by segment. The pixels of
// paintHistory, without the graphics context's cost for every segment and
// without painting the backdrop again on every tick.
#pragma once

#include "paint/WindowPainting.h"

#include <optional>

class HistoryCanvas
{
public:
    /** [message thread] Paints the graph into g as paintHistory would. Where
        g is not the framework's software renderer drawing the layout's
        pixels one to one (a scaled display, another platform's renderer),
        paints through paintHistory itself. */
    void paint (const ui::LockedGraphics& g, juce::Rectangle<int> historyArea, const PitchAnalyser& analyser, int a4,
                int noteIndex, bool english);

private:
    /** What the backdrop depends on. */
    struct BackdropKey
    {
        juce::Rectangle<int> area;
        int noteIndex = -1;
        bool english = true;
        bool wide = false;

        bool operator== (const BackdropKey& other) const noexcept
        {
            return area == other.area && noteIndex == other.noteIndex && english == other.english
                   && wide == other.wide;
        }
    };

    std::optional<BackdropKey> backdropKey;
    juce::Image backdrop, canvas;
};
