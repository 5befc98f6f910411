// The painting of the plug-in window: the frame with title and emblem, the
// main display (note, cents, meter, status) and the ten-second history graph.
// Free functions of (graphics, area, what to show), so that each can be drawn
// into an image alone and reused by another view.
#pragma once

#include "analysis/PitchAnalyser.h"
#include "model/ViewState.h"
#include "paint/HistoryReadings.h"
#include "paint/PaintLock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** [message thread] Background, top strip, emblem and title. bounds are the
    window's local bounds; firstButtonX is the x of the leftmost button of the
    strip (the "-" button), which ends the title's box. A null emblem is
    skipped. panelsPaintedNext are the areas of the panels that the caller
    paints next (the main display, the history): the background leaves out
    what their fills cover whole, which saves a pass over most of the window
    and changes no pixel. */
void paintWindowFrame (const ui::LockedGraphics& g, juce::Rectangle<int> bounds, const juce::Drawable* emblem,
                       int firstButtonX, std::initializer_list<juce::Rectangle<int>> panelsPaintedNext = {});

/** [message thread] The display panel: note block (or a dash before the first
    note), the note in the other notation, the frequency, the signed cents,
    the +-50 cent meter with its in-tune band, ticks, scale labels, needle and
    marker, and the status row with dot, word and confidence bar, in the
    view's language. */
void paintMainDisplay (const ui::LockedGraphics& g, juce::Rectangle<int> displayArea, const ViewState& shown);

/** [message thread] The parts of the main display whose pixels differ
    between two views, each such that painting it alone shows exactly what
    painting the whole display shows: the display and one pixel around it
    when the note, the language, the stability or the colour of the reading
    changes (or a needle is not drawn); else the frequency's line, the cents'
    row, the needle's old and new places on the meter and the confidence
    bar's changed end. Empty when no pixel differs. */
juce::RectangleList<int> mainDisplayChanges (juce::Rectangle<int> displayArea, const ViewState& before,
                                             const ViewState& after);

/** [message thread] The ten-second history graph of the readings (with
    their A4). noteIndex centres the vertical axis (A4 while it is -1, and
    then the prompt to play is shown). */
void paintHistory (const ui::LockedGraphics& g, juce::Rectangle<int> historyArea, const HistoryReadings& readings,
                   int noteIndex, bool english);

/** [message thread] The same, read straight from the analyser's history
    with A4 at a4 Hz. */
void paintHistory (const ui::LockedGraphics& g, juce::Rectangle<int> historyArea, const PitchAnalyser& analyser, int a4,
                   int noteIndex, bool english);

//==============================================================================
// The pieces the painters above are made of, for views and tests that need
// one of them alone.

/** What a panel's rounded fill covers whole: all of its area but the four
    corner squares of its radius. Empty for a panel too small to have such an
    inside. */
juce::RectangleList<int> panelSolidInside (juce::Rectangle<int> panelArea);

/** Where the history graph puts its plot, its axis labels and its time
    labels, in window pixels. */
struct HistoryLayout
{
    int labelX = 0, labelW = 0; // column of axis labels left of the plot
    int plotX0 = 0, plotW = 0, plotRight = 0;
    int plotTop = 0, plotH = 0, plotBottom = 0;
    float centreY = 0.0f; // the centre note's line
};

HistoryLayout historyLayout (juce::Rectangle<int> historyArea) noexcept;

/** How much of the history the graph shows and at what vertical scale. */
struct HistoryZoom
{
    int count = 0; // entries shown, newest first
    double secondsPerReading = 0.0;
    double centre = 69.0;   // note number at centreY
    bool wide = false;      // +-2.5 semitones instead of +-60 cents
    double range = 0.6;     // semitones from centreY to the plot's edge
    double gridStep = 0.25; // semitones between grid lines
};

/** Decides the zoom: narrow while every reading drawn lies within half a
    semitone of the centre note. Allocates nothing. */
HistoryZoom historyZoom (const HistoryReadings& readings, int noteIndex) noexcept;

/** [message thread] The graph without its trace: panel, grid, axis and
    time labels, and the prompt to play while noteIndex is -1. Depends only
    on the area, the zoom's mode and centre, noteIndex and the language. */
void paintHistoryBackdrop (const ui::LockedGraphics& g, juce::Rectangle<int> historyArea, const HistoryZoom& zoom,
                           int noteIndex, bool english);

/** [message thread] The trace alone, clipped to the plot: one 2 px segment
    per pair of successive usable readings less than half a semitone apart,
    coloured and faded by the older reading's confidence. */
void paintHistoryTrace (juce::Graphics& g, const HistoryLayout& layout, const HistoryReadings& readings,
                        const HistoryZoom& zoom);

/** The same trace as a list: each segment's line and colour, as
    paintHistoryTrace draws them in turn, and where its pixels may lie. */
struct HistoryTrace
{
    struct Segment
    {
        juce::Line<float> line;
        juce::Colour colour;
        juce::Rectangle<int> bounds; // the pixels it may touch, and one more each side, within the plot
    };

    std::vector<Segment> segments;
    juce::Rectangle<int> bounds; // all of the segments' bounds; empty when none is drawn

    /** [message thread] Replaces what the trace holds with the trace of
        readings; allocates only to hold more segments than ever before. */
    void assign (const HistoryLayout& layout, const HistoryReadings& readings, const HistoryZoom& zoom);
};

/** [message thread] The trace blended straight into the pixels of an RGB or
    ARGB image that stands for the device's pixels, where the layout's (0, 0)
    lies at deviceOrigin: the pixels that paintHistoryTrace paints through
    the software renderer with that origin and no scale, without the
    renderer's cost for every segment. Touches only pixels within
    trace.bounds (moved to the device). */
void blendHistoryTrace (const juce::Image::BitmapData& pixels, juce::Point<int> deviceOrigin,
                        const HistoryTrace& trace);
