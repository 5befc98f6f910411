// A view state showing a live, stable note, as the tests and the window's
// benchmark hand it to the painters.
#pragma once

#include "model/ViewState.h"

/** The view of a stable reading of noteIndex at frequency (Hz), cents off
    its equal-tempered pitch, with the confidence smoothed to confidence. */
inline ViewState stableView (int noteIndex, double frequency, double cents, float confidence)
{
    ViewState shown;
    shown.noteIndex = noteIndex;
    shown.shownFrequency = frequency;
    shown.shownCents = cents;
    shown.smoothedConfidence = confidence;
    shown.stability = StabilityState::Stable;
    return shown;
}
