// Signals and drivers shared by the engine tests: tones made here, fed through
// the real analyser, readings collected as the processor would publish them.
#pragma once

#include "analysis/PitchAnalyser.h"

#include <functional>
#include <vector>

namespace test_signals
{
/** A tone of the given fundamental: harmonics 1..count with amplitudes 1/h,
    peak amplitude about `amplitude`. count = 1 is a pure sine. */
std::vector<float> tone (double frequency, double sampleRate, double seconds, int harmonics = 1, double amplitude = 0.5);

struct Reading
{
    float frequency;
    float confidence;
};

/** Feeds every sample and publishes after each analysed frame; returns the
    published readings in order. */
std::vector<Reading> run (PitchAnalyser& analyser, const std::vector<float>& samples);

/** Cents between two frequencies. */
double centsBetween (double frequency, double reference);
} // namespace test_signals

/** Reaches the analyser's internal state where a test must set it directly. */
struct PitchAnalyserTestAccess
{
    static void setFrame (PitchAnalyser& a, double outputFrequency, double aperiodicity)
    {
        a.outputFrequency = outputFrequency;
        a.aperiodicity = aperiodicity;
    }

    static int missCount (const PitchAnalyser& a) { return a.missCount; }
    static int centsCount (const PitchAnalyser& a) { return a.centsCount; }
    static int recentCount (const PitchAnalyser& a) { return a.recentCount; }
    static void setCounters (PitchAnalyser& a, int misses, int cents)
    {
        a.missCount = misses;
        a.centsCount = cents;
    }
    static void accept (PitchAnalyser& a, double frequency) { a.acceptFrequency (frequency); }
    static void setDecimatedSample (PitchAnalyser& a, int index, float value) { a.decimatedRing[(size_t) index] = value; }
    static void miss (PitchAnalyser& a) { a.handleMiss(); }
};
