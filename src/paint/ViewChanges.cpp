#include "paint/ViewChanges.h"

bool MainDisplayView::operator== (const MainDisplayView& other) const noexcept
{
    // Exact comparison: a value that is not a number never equals itself,
    // and so is painted again every time, as before.
    return shown.noteIndex == other.shown.noteIndex && shown.shownFrequency == other.shown.shownFrequency
        && shown.shownCents == other.shown.shownCents && shown.smoothedConfidence == other.shown.smoothedConfidence
        && shown.stability == other.shown.stability && english == other.english;
}

bool HistoryView::operator== (const HistoryView& other) const noexcept
{
    return a4 == other.a4 && noteIndex == other.noteIndex && english == other.english && wide == other.wide
        && count == other.count && secondsPerReading == other.secondsPerReading && newest == other.newest;
}

HistoryView historyViewOf (const HistoryReadings& readings, int noteIndex, bool english) noexcept
{
    const auto zoom = historyZoom (readings, noteIndex);

    HistoryView view;
    view.a4 = readings.a4();
    view.noteIndex = noteIndex;
    view.english = english;
    view.wide = zoom.wide;

    // The readings by name only while one of them may be drawn: a reading
    // the trace still leaves out (a pitch that is not finite) only makes a
    // change seen where none is.
    if (readings.anyUsable())
    {
        view.count = zoom.count;
        view.secondsPerReading = zoom.secondsPerReading;
        view.newest = readings.written();
    }

    return view;
}

ViewChanges::Areas ViewChanges::update (const MainDisplayView& mainDisplay, const HistoryView& history)
{
    Areas changed;
    changed.mainDisplay = ! (lastMainDisplay.has_value() && *lastMainDisplay == mainDisplay);
    changed.history = ! (lastHistory.has_value() && *lastHistory == history);
    lastMainDisplay = mainDisplay;
    lastHistory = history;
    return changed;
}

bool ViewChanges::unchanged (const MainDisplayView& mainDisplay, const HistoryView& history) const noexcept
{
    return lastMainDisplay.has_value() && *lastMainDisplay == mainDisplay && lastHistory.has_value()
        && *lastHistory == history;
}

void ViewChanges::forget() noexcept
{
    lastMainDisplay.reset();
    lastHistory.reset();
}
