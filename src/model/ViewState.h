// Everything a view of the tuner shows, and the one function that decides it
// from the tuner's state and what was shown before: the window calls it on
// every tick of its timer, the REAPER view once per paint with nothing shown
// before.
#pragma once

#include "model/NoteLogic.h"
#include "model/Texts.h"
#include "model/TunerState.h"

#include <juce_core/juce_core.h>

/** One look at a tuner's state: the live reading, the frequency to show, A4
    and the language. */
struct TunerReading
{
    float frequency = 0.0f;        // Hz, the live reading
    float confidence = 0.0f;       // of the live reading
    float displayFrequency = 0.0f; // Hz: live, held from the history, or 0 when there is nothing to show
    int a4 = defaultA4;            // Hz
    bool english = true;

    /** Exact: a value that is not a number never equals itself. */
    bool operator== (const TunerReading&) const noexcept;
};

/** How long a view counts the published reading as live without a new one,
    ms. A host that stops calling the plug-in's processing (a stopped
    transport, a deactivated or bypassed track) or an app whose input has
    gone leaves the last reading published; no analysis renews it faster
    than every 11 ms, and no host block lasts 0.5 s. */
inline constexpr double staleReadingMilliseconds = 500.0;

/** Whether the tuner's reading is still being renewed, as one view sees it:
    stale once the history's write count has stood still for
    staleReadingMilliseconds, fresh again at its next change. Fresh when
    first asked, so that a view opened on a running tuner shows it at once. */
class ReadingFreshness
{
public:
    /** [the view's thread] writeCount: the history's, loaded now;
        nowMilliseconds: a steady clock's time, the same clock at every call. */
    bool isFresh (uint32_t writeCount, double nowMilliseconds) noexcept;

    /** [the view's thread] The same, from the tuner's history and the
        views' clock: the framework's steady millisecond counter, or the one
        a test gave useClock. */
    bool isFresh (const TunerState& tuner) noexcept;

    /** [tests, before any view looks] Replaces the views' clock in the
        whole process with one that reads milliseconds; nullptr brings back
        the steady counter. */
    static void useClock (double (*clock)()) noexcept;

private:
    bool seen = false;
    uint32_t lastWriteCount = 0;
    double lastChangeMilliseconds = 0.0;
};

/** [any thread but the audio thread] Loads the state's published values
    once each (the live reading twice: for the reading itself and for the
    frequency to show, so a newer reading may arrive in between). A reading
    that is not fresh counts as no pitch (frequency and confidence 0), and
    the frequency to show is then one held from the history. Allocates
    nothing once the language is known. */
TunerReading readTuner (const TunerState& tuner, bool fresh = true);

/** What a view shows at one moment. The first seven fields carry from one
    update to the next; the rest are derived from them. */
struct ViewState
{
    int noteIndex = -1;           // MIDI note shown; -1 until a frequency has been shown
    double shownFrequency = 0.0;  // Hz, from which noteIndex and shownCents were derived
    double shownCents = 0.0;      // from the equal-tempered noteIndex, smoothed while live on one note
    float smoothedConfidence = 0; // the live confidence, smoothed once per update
    StabilityState stability = StabilityState::NoPitch; // of the live reading
    int a4 = defaultA4;                                 // Hz, against which the note was named
    bool english = true;

    Language language() const noexcept { return Language (english); }

    bool hasNote() const noexcept { return noteIndex >= 0; }

    /** A note is shown but no live reading backs it: it is drawn dimmed. */
    bool isHeld() const noexcept { return stability == StabilityState::NoPitch; }

    /** Stable and within inTuneLimitCents of the note, inclusive. */
    bool isInTune() const noexcept;

    /** The needle's place on the meter, -1 (flat end) to 1 (sharp end). */
    double meter() const noexcept { return meterPosition (shownCents); }

    /** Scientific pitch notation: note 60 is in octave 4. */
    int octave() const noexcept { return octaveNumber (noteIndex); }

    /** The note's name in the view's language, then its octave ("A4", "La4"). */
    juce::String noteText() const { return noteName (noteIndex, english); }

    /** The cents with their sign and one decimal ("+3,2", "−0,4", "0,0"). */
    juce::String centsNumber() const;

    /** The cents readout: centsNumber() and " ct"; a dash and " ct" while no
        note has been shown. */
    juce::String centsText() const;
};

/** [pure] The view after one more look at the tuner:
    - the stability of the live reading, and the confidence smoothed by
      0.4 of the way towards the live one;
    - when there is a frequency to show, its note and cents against A4; the
      cents are smoothed by 0.35 of the way from the previous ones only while
      live readings stay on one note (a new note, a held one, or the first
      live reading after a held one is shown as it is);
    - when there is none, the note, frequency and cents shown before stay. */
ViewState nextViewState (const TunerReading& now, const ViewState& previous) noexcept;

/** [any thread but the audio thread] nextViewState of readTuner (tuner). */
ViewState nextViewState (const TunerState& tuner, const ViewState& previous);
