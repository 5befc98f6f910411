/*
 * Copies the newest readings of the analyser's history, up to ten seconds and one more, into pitch
 * and confidence arrays indexed newest first. A read is skipped when nothing it depends on has
 * changed; otherwise a process-wide counter stamps it with a new generation.
 */
#include "paint/HistoryReadings.h"

#include "model/DisplayRules.h"
#include "model/NoteLogic.h"

#include <atomic>
#include <cmath>
#include <limits>

void HistoryReadings::read (const PitchAnalyser& analyser, int a4) noexcept
{
    // The count first: each entry is then read as of that count, so that a
    // reading appended meanwhile neither shifts nor splits what is read.
    const auto newWritten = analyser.history.writeCount.load();
    const auto newSeconds = analyser.secondsPerReading.load();

    // readNumber 0 means nothing was read yet, so a first read always goes ahead.
    if (readNumber != 0 && newWritten == writtenCount && newSeconds == seconds && a4 == a4Hz)
        return;

    // Shared by every object, so that generations never coincide across them.
    static std::atomic<std::uint64_t> reads { 0 };
    readNumber = ++reads;
    writtenCount = newWritten;
    seconds = newSeconds;
    a4Hz = a4;
    held = 0;
    usable = false;

    // A negative time per reading leaves nothing held.
    if (seconds >= 0.0)
    {
        const auto available = juce::jmin ((juce::uint32) ReadingHistory::historySize, newWritten);
        // At 0.02 s per reading: ceil(500) + 1 = 501 readings, capped by what is available.
        const double tenSeconds = seconds > 0.0 ? std::ceil (10.0 / seconds) + 1.0 : (double) available;
        held = (int) juce::jmin (tenSeconds, (double) available);
    }

    for (int i = 0; i < held; ++i)
    {
        const auto entry = analyser.history.entryBack ((juce::uint32) i, newWritten);
        auto semitones = std::numeric_limits<double>::quiet_NaN();

        // Below 0.2 confidence or with no frequency, the pitch stays NaN and the graph leaves a
        // gap.
        if (entry.confidence >= unstableConfidence && entry.frequency > 0.0f)
        {
            usable = true;
            semitones = noteNumberOf ((double) entry.frequency, a4);

            if (! std::isfinite (semitones))
                semitones = std::numeric_limits<double>::quiet_NaN();
        }

        pitches[(size_t) i] = semitones;
        confidences[(size_t) i] = entry.confidence;
    }
}
