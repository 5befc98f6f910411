/*
 * Turns a tuner's published state into what a view shows. readTuner loads A4, the language and,
 * while fresh, the live reading, and nextViewState folds that into the previous ViewState.
 * ReadingFreshness judges freshness by watching the history's write count against one clock shared
 * by every view, which tests may swap through useClock.
 */
#include "model/ViewState.h"

#include "model/NumberText.h"

#include <atomic>
#include <cmath>

namespace
{
// Per update; time constants at the window's 30 updates per second of about
// 65 ms and 77 ms.
constexpr float confidenceSmoothing = 0.4f;
// From previous cents of 10 and a raw 0, one update shows 10 + (0 − 10) × 0.35 = 6.5.
constexpr double centsSmoothing = 0.35;

double steadyMilliseconds()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// An atomic function pointer, so that a clock set by useClock is loaded whole by any view's
// thread.
std::atomic<double (*)()> viewsClock { steadyMilliseconds };
} // namespace

bool ReadingFreshness::isFresh (uint32_t writeCount, double nowMilliseconds) noexcept
{
    // A first call or a changed count restarts the wait. Unchanged since 1000 ms, the reading is
    // fresh at 1499 and stale at 1500, since 500 is not below 500.
    if (! seen || writeCount != lastWriteCount)
    {
        seen = true;
        lastWriteCount = writeCount;
        lastChangeMilliseconds = nowMilliseconds;
    }

    return nowMilliseconds - lastChangeMilliseconds < staleReadingMilliseconds;
}

bool ReadingFreshness::isFresh (const TunerState& tuner) noexcept
{
    return isFresh (tuner.analyser.history.writeCount.load(), viewsClock.load()());
}

void ReadingFreshness::useClock (double (*clock)()) noexcept
{
    viewsClock.store (clock != nullptr ? clock : steadyMilliseconds);
}

TunerReading readTuner (const TunerState& tuner, bool fresh)
{
    TunerReading now;
    now.english = tuner.language().isEnglish();
    now.a4 = tuner.a4.load();

    // A stale reading leaves frequency and confidence at their defaults of 0.
    if (fresh)
    {
        now.frequency = tuner.analyser.reading.frequency.load();
        now.confidence = tuner.analyser.reading.confidence.load();
        now.displayFrequency = findDisplayFrequency (tuner.analyser);
    }
    else
    {
        now.displayFrequency = findHeldFrequency (tuner.analyser);
    }

    return now;
}

bool TunerReading::operator== (const TunerReading& other) const noexcept
{
    return frequency == other.frequency && confidence == other.confidence && displayFrequency == other.displayFrequency
        && a4 == other.a4 && english == other.english;
}

ViewState nextViewState (const TunerReading& now, const ViewState& previous) noexcept
{
    ViewState next = previous;
    next.a4 = now.a4;
    next.english = now.english;

    // A note held from the history is no start for smoothing: the first
    // live reading after it is shown as it is.
    const bool wasLive = previous.stability != StabilityState::NoPitch;
    // Worked out before the cents, so the check below sees whether the new reading is live.
    next.stability = stabilityOf (now.frequency, now.confidence);
    next.smoothedConfidence = previous.smoothedConfidence
                            + (now.confidence - previous.smoothedConfidence) * confidenceSmoothing;

    // With nothing to show, the note, frequency and cents carry over, and noteIndex stays −1 until
    // a first frequency.
    if (now.displayFrequency > 0.0f)
    {
        const auto [note, rawCents] = noteFromFrequency (now.displayFrequency, now.a4);

        // Previously on note 69 at +4 ct, live again on 69 at 0 ct: 4 + (0 − 4) × 0.35 = 2.6.
        next.shownCents = note == previous.noteIndex && wasLive && next.stability != StabilityState::NoPitch
                            ? previous.shownCents + (rawCents - previous.shownCents) * centsSmoothing
                            : rawCents;
        next.shownFrequency = now.displayFrequency;
        next.noteIndex = note;
    }

    return next;
}

ViewState nextViewState (const TunerState& tuner, const ViewState& previous)
{
    // readTuner's fresh defaults to true here, so the reading always counts as live.
    return nextViewState (readTuner (tuner), previous);
}

bool ViewState::isInTune() const noexcept
{
    return stability == StabilityState::Stable && std::abs (shownCents) <= inTuneLimitCents;
}

juce::String ViewState::centsNumber() const
{
    return centsSign (shownCents) + formatDecimal (shownCents, 1);
}

juce::String ViewState::centsText() const
{
    // The dash stands in until a first note has been shown.
    if (! hasNote())
        return juce::String::fromUTF8 ("\u2014") + " ct";

    return centsNumber() + " ct";
}
