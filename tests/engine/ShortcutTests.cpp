// The estimator's shortcuts change no result: the coarse function computed
// only as far as the search needs it, the refinement's pruning of lags that
// cannot win, the early exits of the octave and range checks and the
// vectorised sums. Two analysers take the same samples, one with every
// shortcut and one with plain loops over every lag and term, and every frame
// must leave identical bits.
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace
{
using Access = PitchAnalyserTestAccess;

struct Segment
{
    std::string name;
    std::vector<float> samples;
};

// Tones across and beyond the range with random harmonics, tones whose second
// harmonic is strong enough to bring the octave check near its threshold,
// noise, and tones in noise.
std::vector<Segment> randomSegments (double sampleRate, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    test_signals::Noise noise (seed);
    const double seconds = 0.15;
    std::vector<Segment> segments;

    const auto addNoise = [&] (std::vector<float>& samples, double level)
    {
        for (auto& x : samples)
            x += (float) (level * noise.next());
    };

    for (int i = 0; i < 40; ++i)
    {
        std::ostringstream name;
        const double frequency = 25.0 * std::pow (160.0, unit (random)); // 25 Hz .. 4 kHz
        std::vector<float> samples;

        switch (i % 4)
        {
            case 0:
            case 1:
            {
                const double a[] = { unit (random), unit (random), unit (random), unit (random),
                                     unit (random), unit (random), unit (random), unit (random) };
                samples = test_signals::harmonicTone (frequency, sampleRate, seconds,
                                                      { a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7] });
                name << "harmonics of " << frequency << " Hz";
                break;
            }
            case 2:
            {
                const double second = 2.5 + 3.0 * unit (random);
                samples = test_signals::harmonicTone (frequency, sampleRate, seconds, { 0.2, 0.2 * second });
                name << frequency << " Hz with its second harmonic " << second << " x as strong";
                break;
            }
            default:
            {
                const double level = unit (random);
                samples = test_signals::tone (frequency, sampleRate, seconds, 3, 0.3);
                addNoise (samples, level);
                name << frequency << " Hz in noise of " << level;
                break;
            }
        }

        segments.push_back ({ name.str(), samples });
    }

    // Tones at the edges of the range, where the dip runs past the longest
    // lag or the refined lag is a subharmonic.
    for (const double frequency : { 27.5, 29.5, 2040.0, 2070.0, 2600.0, 3100.0 })
    {
        std::ostringstream name;
        name << frequency << " Hz";
        segments.push_back ({ name.str(), test_signals::tone (frequency, sampleRate, 2.0 * seconds, 4) });
    }

    segments.push_back ({ "noise", noise.samples ((size_t) (seconds * sampleRate)) });
    return segments;
}

bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof (double)) == 0;
}

TEST (Shortcuts, ChangeNoResultOnRandomAndToneFrames)
{
    // At 46080 Hz the longest lag, 385, starts a block of lags of its own.
    for (const double sampleRate : { 16000.0, 44100.0, 46080.0, 48000.0, 96000.0, 192000.0 })
    {
        PitchAnalyser fast, plain;
        for (auto* analyser : { &fast, &plain })
        {
            analyser->prepare (sampleRate);
            analyser->resetPublication();
        }
        Access::useShortcuts (plain, false);

        int frames = 0;
        for (const auto& segment : randomSegments (sampleRate, (unsigned) sampleRate))
        {
            int frame = 0;
            for (const float x : segment.samples)
            {
                const bool analysed = fast.pushSample (x);
                ASSERT_EQ (analysed, plain.pushSample (x));
                if (! analysed)
                    continue;

                fast.publish();
                plain.publish();
                ++frames;

                ASSERT_TRUE (sameBits (Access::outputFrequency (fast), Access::outputFrequency (plain))
                             && sameBits (Access::aperiodicity (fast), Access::aperiodicity (plain))
                             && fast.reading.confidence.load() == plain.reading.confidence.load())
                    << sampleRate << " Hz, " << segment.name << ", frame " << frame << ": "
                    << Access::outputFrequency (fast) << " Hz aperiodicity " << Access::aperiodicity (fast)
                    << " with shortcuts, " << Access::outputFrequency (plain) << " Hz aperiodicity "
                    << Access::aperiodicity (plain) << " without";
                ++frame;
            }
        }

        EXPECT_GT (frames, 300) << sampleRate;
    }
}
} // namespace
