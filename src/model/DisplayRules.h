// The rules that every view of a reading follows (the window, the REAPER
// view and the command-line report), each written once: when a reading
// counts, when a note is in tune, how far the meter reaches, when cents carry
// a plus sign, and the range of the A4 calibration.
#pragma once

#include <algorithm>

/** Confidence from which a reading is shown (Unstable) and from which it is
    trusted (Stable), compared in single precision with the published
    confidence: exactly 0.2f is Unstable, exactly 0.6f is Stable. */
inline constexpr float unstableConfidence = 0.2f;
inline constexpr float stableConfidence = 0.6f;

/** A note within this many cents of its equal-tempered pitch, inclusive, is
    in tune: the in-tune colour and band, the REAPER view and the report's
    default tolerance. */
inline constexpr double inTuneLimitCents = 3.0;

/** The meter shows this many cents either side of the note. */
inline constexpr double meterSpanCents = 50.0;

/** The needle's place on the meter, -1 (flat end) to 1 (sharp end): cents
    beyond the span stop at its ends. */
constexpr double meterPosition (double cents) noexcept
{
    return cents < -meterSpanCents ? -1.0 : std::min (cents, meterSpanCents) / meterSpanCents;
}

/** Cents from which a deviation is written with a "+": anything less rounds
    to 0.0 at the one decimal shown. */
inline constexpr double plusSignFromCents = 0.05;

/** The sign written before cents shown with one decimal: "+" or nothing
    (the number brings its own minus). */
constexpr const char* centsSign (double cents) noexcept
{
    return cents >= plusSignFromCents ? "+" : "";
}

/** The A4 calibration in whole hertz: the plug-in's parameter, the window's
    buttons and list, and the tool's --a4. */
inline constexpr int lowestA4 = 415;
inline constexpr int highestA4 = 466;
inline constexpr int defaultA4 = 440;
