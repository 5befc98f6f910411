// The readings the history graph draws, read from the analyser's ring once
// per look at it: each reading's pitch is worked out once, for every walk
// over them that the look makes (what changed, the zoom, the trace).
#pragma once

#include "analysis/PitchAnalyser.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

class HistoryReadings
{
public:
    HistoryReadings() = default;

    /** Read from analyser at once, as read does. */
    HistoryReadings (const PitchAnalyser& analyser, int a4) noexcept { read (analyser, a4); }

    /** [message thread, or any reader of the history] Reads the last ten
        seconds of analyser's history and one reading more, with A4 at a4;
        keeps what it holds when the analyser has written nothing since and
        its time per reading and A4 are the same. Allocates nothing. */
    void read (const PitchAnalyser& analyser, int a4) noexcept;

    /** Readings held, newest first: ten seconds and one more, so that the
        oldest lies at or just beyond the graph's left edge; never more than
        the ring holds or has. All of them with no time between readings,
        none with a negative or undefined time. */
    int count() const noexcept { return held; }

    double secondsPerReading() const noexcept { return seconds; }

    /** The analyser's count of readings written, as read. */
    juce::uint32 written() const noexcept { return writtenCount; }

    int a4() const noexcept { return a4Hz; }

    /** The pitch of the reading i before the newest on the note-number scale
        (69 = A4), or NaN where the graph leaves a gap: a confidence under
        0.2, no frequency, or a pitch that is not finite (an absurd frequency
        or A4). */
    double pitch (int i) const noexcept { return pitches[(size_t) i]; }

    float confidence (int i) const noexcept { return confidences[(size_t) i]; }

    /** True when some reading held has a confidence of 0.2 or more and a
        frequency: one the graph may draw. */
    bool anyUsable() const noexcept { return usable; }

    /** A number that differs for every read that found something new, in
        any object; 0 before the first. */
    std::uint64_t generation() const noexcept { return readNumber; }

private:
    std::array<double, ReadingHistory::historySize> pitches {};
    std::array<float, ReadingHistory::historySize> confidences {};
    int held = 0;
    double seconds = 0.0;
    juce::uint32 writtenCount = 0;
    int a4Hz = 0;
    bool usable = false;
    std::uint64_t readNumber = 0;
};
