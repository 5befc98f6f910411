// Drivers shared by the engine tests: the real analyser fed sample by sample
// and published as the processor does, and a way into its internal state
// where a test must set or read it directly.
#pragma once

#include "analysis/PitchAnalyser.h"
#include "support/Signals.h"

#include <vector>

namespace test_signals
{
struct Reading
{
    float frequency;
    float confidence;
};

/** Feeds every sample and publishes after each analysed frame; returns the
    published readings in order. */
std::vector<Reading> run (PitchAnalyser& analyser, const std::vector<float>& samples);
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
    static void accept (PitchAnalyser& a, double frequency) { a.acceptFrequency (frequency); }
    static void setDecimatedSample (PitchAnalyser& a, int index, float value)
    {
        a.decimatedRing[(std::size_t) index] = value;
    }
    static void miss (PitchAnalyser& a) { a.handleMiss(); }

    /** Turns off every shortcut of the estimator that must not change a
        result: the coarse function is computed for every lag, every candidate
        of the refinement is summed in full and no check stops early. */
    static void useShortcuts (PitchAnalyser& a, bool use) { a.shortcuts = use; }

    /** The refinement of a period of `lag` full-rate samples on what the
        analyser has been fed, as the octave check calls it: the refined
        period or -1, and its quality. */
    static double refineForMatch (PitchAnalyser& a, double lag, double& quality)
    {
        return a.refineLag (lag, quality, PitchAnalyser::RefineUse::matchTest);
    }

    static double outputFrequency (const PitchAnalyser& a) { return a.outputFrequency; }
    static double aperiodicity (const PitchAnalyser& a) { return a.aperiodicity; }

    // What prepare derived.
    static int decimation (const PitchAnalyser& a) { return a.decimation; }
    static double decimatedRate (const PitchAnalyser& a) { return a.decimatedRate; }
    static int minLag (const PitchAnalyser& a) { return a.minLag; }
    static int lagCount (const PitchAnalyser& a) { return a.lagCount; }
    static int sumLength (const PitchAnalyser& a) { return a.sumLength; }
    static int fullRateRingLength (const PitchAnalyser& a) { return (int) a.fullRateRing.size(); }

    /** The filtered full-rate samples, oldest first: the whole ring. */
    static std::vector<float> filteredSamples (const PitchAnalyser& a)
    {
        std::vector<float> samples;
        const auto length = a.fullRateRing.size();
        for (std::size_t i = 0; i < length; ++i)
            samples.push_back (a.fullRateRing[((std::size_t) a.fullRateWritePos + i) % length]);
        return samples;
    }
};
