#include "paint/ViewChanges.h"

#include "model/DisplayRules.h"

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

HistoryView historyViewOf (const PitchAnalyser& analyser, int a4, int noteIndex, bool english) noexcept
{
    // Read first: a reading appended while the entries are read shows as a
    // change at the next look.
    const auto written = analyser.history.writeCount.load();
    const auto zoom = historyZoom (analyser, a4, noteIndex);

    HistoryView view;
    view.a4 = a4;
    view.noteIndex = noteIndex;
    view.english = english;
    view.wide = zoom.wide;

    // The trace's rule for a usable entry, without its check for a finite
    // pitch: an entry it leaves out only makes a change seen where none is.
    for (int i = 0; i < zoom.count; ++i)
    {
        const auto entry = analyser.history.entryBack ((juce::uint32) i);

        if (entry.confidence >= unstableConfidence && entry.frequency > 0.0f)
        {
            view.count = zoom.count;
            view.secondsPerReading = zoom.secondsPerReading;
            view.newest = written;
            break;
        }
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
