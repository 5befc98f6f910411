// What the window's two painted areas show, as a few values, and which of
// the areas changed since they were last painted: equal values paint equal
// pixels, so an area whose values are unchanged need not be painted again.
#pragma once

#include "model/ViewState.h"
#include "paint/WindowPainting.h"

#include <optional>

/** What paintMainDisplay draws from, besides its area. */
struct MainDisplayView
{
    ViewState shown;
    bool english = true;

    bool operator== (const MainDisplayView&) const noexcept;
};

/** What paintHistory draws from, besides its area. The history's readings
    are named by the count of readings written, and only while at least one
    shown reading is drawn at all: a graph of silence stays the same picture
    while silent readings scroll through it. */
struct HistoryView
{
    int a4 = 0;
    int noteIndex = -1;
    bool english = true;
    bool wide = false;
    int count = 0;
    double secondsPerReading = 0.0;
    juce::uint32 newest = 0; // the history's write count, 0 while nothing shown is drawn

    bool operator== (const HistoryView&) const noexcept;
};

/** What paintHistory draws from the readings. Allocates nothing. */
HistoryView historyViewOf (const HistoryReadings& readings, int noteIndex, bool english) noexcept;

/** The last painted views, and what a new pair changes. */
class ViewChanges
{
public:
    struct Areas
    {
        bool mainDisplay = false;
        bool history = false;
    };

    /** Which areas show something else than the views last given, and keeps
        these as the painted ones. Both the first time and after forget(). */
    Areas update (const MainDisplayView& mainDisplay, const HistoryView& history);

    /** True when update would find neither area changed. */
    bool unchanged (const MainDisplayView& mainDisplay, const HistoryView& history) const noexcept;

    /** The next update finds both areas changed. */
    void forget() noexcept;

    /** The main display's view last given, none at first and after forget(). */
    const std::optional<MainDisplayView>& lastMainDisplayView() const noexcept { return lastMainDisplay; }

private:
    std::optional<MainDisplayView> lastMainDisplay;
    std::optional<HistoryView> lastHistory;
};
