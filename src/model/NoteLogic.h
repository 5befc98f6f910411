// Classification, holding and naming of published readings, shared by every
// view (editor, its painting and the REAPER view) so that they all agree.
#pragma once

#include "analysis/PitchAnalyser.h"
#include "model/DisplayRules.h"

#include <juce_core/juce_core.h>

/** How far the latest reading can be trusted. The values are stored as
    integers by the views. */
enum class StabilityState : int
{
    NoPitch = 0,  // frequency <= 0 Hz or confidence below 0.2
    Unstable = 1, // confidence in [0.2, 0.6)
    Stable = 2    // confidence 0.6 or more
};

/** Nearest equal-tempered note (MIDI numbering, 69 = A4) and the deviation
    from it in cents. */
struct NoteAndCents
{
    int note = 0;
    double cents = 0.0;
};

/** [any thread] Classifies one reading. A frequency or confidence that is
    not a number reads as NoPitch. */
StabilityState stabilityOf (float frequency, float confidence) noexcept;

/** [message thread, REAPER paint thread] The frequency to show in Hz, or 0:
    the live reading when it is usable, else one held from the history. Only
    loads the analyser's published atomics; allocates nothing. */
float findDisplayFrequency (const PitchAnalyser& analyser) noexcept;

/** [message thread, REAPER paint thread] The frequency held from the
    history, or 0: what findDisplayFrequency shows when the live reading is
    not usable, for a view that no longer counts the live reading at all. */
float findHeldFrequency (const PitchAnalyser& analyser) noexcept;

/** [any thread] The pitch of a frequency in Hz as a continuous note number
    in equal temperament against a reference A4 in Hz (69 = A4, one per
    semitone). Not finite for a frequency that is not positive. */
double noteNumberOf (double frequency, int a4) noexcept;

/** [any thread] The frequency in Hz of a continuous note number against a
    reference A4 in Hz: the inverse of noteNumberOf. */
double frequencyOfNote (double noteNumber, double a4) noexcept;

/** [any thread] Note and cents of a frequency in Hz against a reference A4 in
    Hz; callers pass frequency > 0 and a4 >= lowestA4. Input that yields no finite
    note number gives note 0 at 0 cents. */
NoteAndCents noteFromFrequency (double frequency, int a4) noexcept;

/** [any thread] The name of the note's pitch class, in English letters or
    Spanish solfege, with U+266F for sharps. */
juce::String pitchClassName (int note, bool english);

/** [any thread] The octave in scientific pitch notation (note 60 is in
    octave 4, note 0 in octave -1). */
int octaveNumber (int note) noexcept;

/** [any thread] Pitch-class name immediately followed by the octave number,
    for example "A4", "La4", "B-1". */
juce::String noteName (int note, bool english);
