// Period estimation: tones read back to a fraction of a cent in the right
// octave, the range limits, and the miss, hold and median rules.
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace
{
using test_signals::centsBetween;
using Access = PitchAnalyserTestAccess;

// Readings of one second of a steady tone; the last one is long past the
// confidence ramp and the median's warm-up.
std::vector<test_signals::Reading> readTone (double frequency, double sampleRate, int harmonics, double seconds = 1.0)
{
    PitchAnalyser analyser;
    analyser.prepare (sampleRate);
    analyser.resetPublication();
    return test_signals::run (analyser, test_signals::tone (frequency, sampleRate, seconds, harmonics));
}

TEST (Estimator, TonesFrom30HzTo2kHzReadBackWithinAFractionOfACent)
{
    const double frequencies[] = { 30.0,   32.7,   41.2,  55.0,   82.41, 110.0,   146.83,  196.0,
                                   261.63, 329.63, 440.0, 587.33, 880.0, 1174.66, 1567.98, 2000.0 };
    double worstCents = 0.0;

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const int harmonics : { 1, 6 })
            for (const double frequency : frequencies)
            {
                SCOPED_TRACE (testing::Message()
                              << frequency << " Hz, " << harmonics << " harmonics at " << sampleRate);
                const auto readings = readTone (frequency, sampleRate, harmonics);
                ASSERT_FALSE (readings.empty());

                // Every voiced reading after the first few lies in the right octave.
                for (size_t i = 3; i < readings.size(); ++i)
                    if (readings[i].frequency > 0.0f)
                        EXPECT_LT (std::abs (centsBetween (readings[i].frequency, frequency)), 50.0) << "reading " << i;

                const double cents = centsBetween (readings.back().frequency, frequency);
                worstCents = std::max (worstCents, std::abs (cents));
                EXPECT_LT (std::abs (cents), 0.25);
                EXPECT_GE (readings.back().confidence, 0.6f);
            }

    std::printf ("worst error over the tone table: %.4f cents\n", worstCents);
}

// Tones just outside 30 Hz .. 2 kHz are no pitch, not a wrong note.
TEST (Estimator, TonesOutsideTheRangeGiveNoPitch)
{
    struct Case
    {
        double frequency, sampleRate;
    };

    for (const auto& c : { Case { 27.5, 48000.0 }, Case { 29.0, 48000.0 }, Case { 30.0, 16000.0 },
                           Case { 2400.0, 48000.0 }, Case { 3600.0, 48000.0 }, Case { 2400.0, 96000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.frequency << " Hz at " << c.sampleRate);
        for (const int harmonics : { 1, 3 })
        {
            const auto readings = readTone (c.frequency, c.sampleRate, harmonics, 2.0);
            ASSERT_GT (readings.size(), 20u);
            for (size_t i = 10; i < readings.size(); ++i)
                EXPECT_LT (readings[i].confidence, 0.2f) << "reading " << i << " at " << readings[i].frequency << " Hz";
            EXPECT_EQ (readings.back().frequency, 0.0f);
        }
    }
}

TEST (Estimator, TonesJustInsideTheRangeStillRead)
{
    for (const double frequency : { 29.85, 30.0, 440.0 })
    {
        SCOPED_TRACE (frequency);
        const auto readings = readTone (frequency, 48000.0, 1, 2.0);
        EXPECT_LT (std::abs (centsBetween (readings.back().frequency, frequency)), 0.5);
        EXPECT_GT (readings.back().confidence, 0.9f);
    }
}

// Pure steady tones high in the range are as trustworthy as low ones.
TEST (Estimator, SteadyHighSinesReachStableConfidence)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (double frequency = 1000.0; frequency <= 2000.0; frequency += 41.3)
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at " << sampleRate);
            const auto readings = readTone (frequency, sampleRate, 1, 0.5);
            ASSERT_GT (readings.size(), 8u);
            for (size_t i = 8; i < readings.size(); ++i)
                EXPECT_GE (readings[i].confidence, 0.6f) << "reading " << i;
        }
}

// The accepted range ends at 2050 Hz: a tone just under it reads, one just
// over it is no pitch, at every common rate.
TEST (Estimator, RangeEndsAt2050Hz)
{
    struct Case
    {
        double frequency;
        bool reads;
    };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : { Case { 2040.0, true }, Case { 2070.0, false } })
            for (const int harmonics : { 1, 3 })
            {
                SCOPED_TRACE (testing::Message()
                              << c.frequency << " Hz, " << harmonics << " harmonics at " << sampleRate);
                const auto readings = readTone (c.frequency, sampleRate, harmonics, 0.5);
                if (c.reads)
                {
                    EXPECT_LT (std::abs (centsBetween (readings.back().frequency, c.frequency)), 0.5);
                    EXPECT_GT (readings.back().confidence, 0.2f);
                }
                else
                {
                    EXPECT_EQ (readings.back().frequency, 0.0f);
                }
            }
}

// The octave check takes the upper octave only when the half period is
// nearly as periodic as the period. A tone without its fundamental, or with a
// strong second harmonic, still reads its fundamental; a second harmonic so
// strong that the half period matches within the threshold reads an octave up.
TEST (Estimator, OctaveCheckTakesTheHalfPeriodOnlyWhenItMatches)
{
    struct Case
    {
        const char* name;
        std::initializer_list<double> amplitudes;
        double octaves; // where the reading lies, from the fundamental
    };

    const Case cases[] = {
        { "harmonics 2 to 8 only", { 0.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8 }, 0.0 },
        { "second harmonic 3 x the fundamental", { 1.0, 3.0 }, 0.0 },
        { "second harmonic 4.5 x the fundamental", { 1.0, 4.5 }, 1.0 },
    };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
            for (const double frequency : { 110.0, 220.0, 440.0 })
            {
                SCOPED_TRACE (testing::Message() << c.name << ", " << frequency << " Hz at " << sampleRate);
                PitchAnalyser analyser;
                analyser.prepare (sampleRate);
                analyser.resetPublication();
                const auto tone = test_signals::harmonicTone (frequency, sampleRate, 1.0, c.amplitudes);
                const auto readings = test_signals::run (analyser, tone);
                EXPECT_NEAR (centsBetween (readings.back().frequency, frequency), 1200.0 * c.octaves, 5.0);
            }
}

// The refinement's quality is the residual over the energy of both compared
// stretches: 0 for a sine compared with itself a period later, and
// 2 / (1 + r^2) at the half period of a fundamental with a second harmonic r
// times as strong (the fundamental's half of the energy is compared with its
// own negative).
TEST (Estimator, RefinementQualityIsTheResidualOverBothStretchesEnergy)
{
    struct Case
    {
        std::initializer_list<double> amplitudes;
        double periods;
        double quality;
    };

    for (const auto& c : { Case { { 1.0 }, 1.0, 0.0 }, Case { { 1.0, 3.0 }, 0.5, 0.2 },
                           Case { { 1.0, 4.5 }, 0.5, 2.0 / (1.0 + 4.5 * 4.5) } })
    {
        SCOPED_TRACE (testing::Message() << c.amplitudes.size() << " harmonics at " << c.periods << " period");
        PitchAnalyser analyser;
        analyser.prepare (48000.0);
        const double frequency = 480.0; // a period of exactly 100 full-rate samples
        for (const float x : test_signals::harmonicTone (frequency, 48000.0, 0.5, c.amplitudes))
            analyser.pushSample (x);

        // Every candidate summed in full, so that the quality is computed even
        // where the check could prove early that it is over the threshold.
        PitchAnalyserTestAccess::useShortcuts (analyser, false);
        double quality = -1.0;
        const double lag = PitchAnalyserTestAccess::refineForMatch (analyser, 100.0 * c.periods, quality);
        EXPECT_NEAR (lag, 100.0 * c.periods, 0.01);
        EXPECT_NEAR (quality, c.quality, 0.01);
    }
}

// The refinement searches a band of 2 D + 3 full-rate lags around the coarse
// period, and the band must fit a table of 80: from a decimation of 39 on
// (462 kHz and above) it never does, and every reading is the coarse period
// of the decimated frame, good to about 5 cents.
TEST (Estimator, AboveAbout461kHzTheCoarsePeriodStands)
{
    struct Case
    {
        double sampleRate;
        bool refines;
        double worstCents;
    };

    for (const auto& c : { Case { 384000.0, true, 0.25 }, Case { 461000.0, true, 0.25 }, Case { 480000.0, false, 10.0 },
                           Case { 768000.0, false, 10.0 } })
        for (const double frequency : { 55.0, 220.0, 1000.0 })
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz at " << c.sampleRate);
            PitchAnalyser analyser;
            analyser.prepare (c.sampleRate);
            analyser.resetPublication();
            const auto readings = test_signals::run (analyser, test_signals::tone (frequency, c.sampleRate, 1.0, 3));
            EXPECT_LT (std::abs (centsBetween (readings.back().frequency, frequency)), c.worstCents);
            EXPECT_GE (readings.back().confidence, 0.6f);

            double quality = 1.0;
            const double refined = PitchAnalyserTestAccess::refineForMatch (analyser, c.sampleRate / frequency,
                                                                            quality);
            EXPECT_EQ (refined > 0.0, c.refines);
            EXPECT_EQ (analyser.refinesPeriod(), c.refines);
        }
}

TEST (Estimator, NoiseGivesMisses)
{
    PitchAnalyser analyser;
    analyser.prepare (48000.0);
    analyser.resetPublication();
    const auto readings = test_signals::run (analyser, test_signals::Noise (12345u).samples (48000));
    for (const auto& r : readings)
        EXPECT_LT (r.confidence, 0.2f);
}

TEST (Estimator, MedianOfThreeAndTheMissRule)
{
    PitchAnalyser analyser;
    analyser.prepare (48000.0);

    // The first two accepted values pass as they are, then the median of three.
    const double accepted[] = { 100.0, 300.0, 110.0, 120.0, 500.0 };
    const double expected[] = { 100.0, 300.0, 110.0, 120.0, 120.0 };
    for (size_t i = 0; i < std::size (accepted); ++i)
    {
        Access::accept (analyser, accepted[i]);
        EXPECT_EQ (Access::outputFrequency (analyser), expected[i]) << i;
    }

    // One miss holds the output and leaves the median alone ...
    Access::miss (analyser);
    EXPECT_EQ (Access::outputFrequency (analyser), 120.0);
    Access::accept (analyser, 130.0);
    EXPECT_EQ (Access::outputFrequency (analyser), 130.0); // median of 120, 500, 130

    // ... two in a row clear it and restart the median.
    Access::miss (analyser);
    Access::miss (analyser);
    EXPECT_EQ (Access::outputFrequency (analyser), 0.0);
    EXPECT_EQ (Access::recentCount (analyser), 0);
    Access::accept (analyser, 200.0);
    EXPECT_EQ (Access::outputFrequency (analyser), 200.0);
    Access::accept (analyser, 900.0);
    EXPECT_EQ (Access::outputFrequency (analyser), 900.0);
}

// The miss count only has to tell a first miss from a later one: after any
// number of misses it stays small and the rule still holds.
TEST (Estimator, MissCountStaysBounded)
{
    PitchAnalyser analyser;
    analyser.prepare (48000.0);

    for (int i = 0; i < 100000; ++i)
        Access::miss (analyser);
    EXPECT_LE (Access::missCount (analyser), 2);

    Access::accept (analyser, 440.0);
    Access::miss (analyser);
    EXPECT_EQ (Access::outputFrequency (analyser), 440.0);
    Access::miss (analyser);
    EXPECT_EQ (Access::outputFrequency (analyser), 0.0);
}
} // namespace
