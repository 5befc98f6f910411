// Frequencies at a given distance in cents, for tests that set readings by
// hand. Each keeps the exact arithmetic its tests were written against.
#pragma once

#include <cmath>

/** [any thread] The frequency in Hz that lies `cents` from A4 = 440 Hz. */
inline float frequencyAt (double cents)
{
    return (float) (440.0 * std::pow (2.0, cents / 1200.0));
}

/** [any thread] The frequency in Hz of MIDI note `note` moved by `cents`,
    against A4 = reference Hz. */
inline float hzAt (int note, double cents, int reference = 440)
{
    return (float) (reference * std::pow (2.0, (note - 69 + cents / 100.0) / 12.0));
}
