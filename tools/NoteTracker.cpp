#include "NoteTracker.h"

#include "editor/NoteLogic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
double medianOf (std::vector<double> values)
{
    const auto middle = values.size() / 2;
    std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) middle, values.end());
    const double upper = values[middle];

    if (values.size() % 2 != 0)
        return upper;

    const double lower = *std::max_element (values.begin(), values.begin() + (std::ptrdiff_t) middle);
    return 0.5 * (lower + upper);
}
} // namespace

NoteTracker::NoteTracker (double secondsBetweenReadings)
    : secondsPerReading (secondsBetweenReadings)
{
}

bool NoteTracker::lastsAtLeastBlip (int64_t readings) const
{
    // A small tolerance so that a whole number of readings that lands exactly
    // on the limit counts as reaching it.
    return (double) readings * secondsPerReading >= blipSeconds - 1.0e-9;
}

void NoteTracker::add (const AnalysedReading& reading)
{
    const auto index = readingIndex++;
    const auto state = stabilityOf (reading.frequency, reading.confidence);

    if (state == StabilityState::NoPitch)
    {
        closeRun();
        return;
    }

    const auto [note, cents] = noteFromFrequency ((double) reading.frequency, reading.a4);

    if (runOpen && run.note != note)
        closeRun();

    if (! runOpen)
    {
        run = {};
        run.note = note;
        run.firstIndex = index;
        run.startSeconds = reading.timeSeconds;
        runOpen = true;
    }

    run.lastIndex = index;
    run.endSeconds = reading.timeSeconds;
    run.cents.push_back (cents);

    if (state == StabilityState::Stable)
        ++run.stableCount;
}

void NoteTracker::closeRun()
{
    if (! runOpen)
        return;

    runOpen = false;

    if (! lastsAtLeastBlip ((int64_t) run.cents.size()))
        return;

    const auto gap = run.firstIndex - pending.lastIndex - 1;

    if (pendingOpen && pending.note == run.note && ! lastsAtLeastBlip (gap))
    {
        pending.lastIndex = run.lastIndex;
        pending.endSeconds = run.endSeconds;
        pending.cents.insert (pending.cents.end(), run.cents.begin(), run.cents.end());
        pending.stableCount += run.stableCount;
        return;
    }

    emitPending();
    pending = std::move (run);
    pendingOpen = true;
}

void NoteTracker::emitPending()
{
    if (! pendingOpen)
        return;

    pendingOpen = false;

    HeldNote held;
    held.note = pending.note;
    held.startSeconds = pending.startSeconds;
    held.endSeconds = pending.endSeconds;
    held.readingCount = (int) pending.cents.size();
    held.medianCents = medianOf (pending.cents);
    held.stableShare = (double) pending.stableCount / (double) held.readingCount;
    notes.push_back (held);
}

std::vector<HeldNote> NoteTracker::finish()
{
    closeRun();
    emitPending();
    return std::exchange (notes, {});
}
