/*
 * Builds test tones as sums of sine harmonics weighted 1/h, drives a PitchAnalyser sample by
 * sample while collecting one reading after each frame it reports, and converts frequency ratios
 * to cents.
 */
#include "engine/TestSignals.h"

#include <cmath>

namespace test_signals
{
std::vector<float> tone (double frequency, double sampleRate, double seconds, int harmonics, double amplitude)
{
    const auto length = (size_t) std::llround (seconds * sampleRate);
    std::vector<float> samples (length);
    // The sum of 1/h over the harmonics; since each sine stays within ±1, dividing by it keeps
    // every sample within ±amplitude (three harmonics give norm 1.833).
    double norm = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        norm += 1.0 / h;

    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin (2.0 * M_PI * frequency * h * t + 0.3 * h) / h;
        samples[i] = (float) (amplitude * v / norm);
    }

    return samples;
}

std::vector<Reading> run (PitchAnalyser& analyser, const std::vector<float>& samples)
{
    std::vector<Reading> readings;
    for (float x : samples)
    {
        if (analyser.pushSample (x))
        {
            analyser.publish();
            readings.push_back ({ analyser.reading.frequency.load(), analyser.reading.confidence.load() });
        }
    }
    return readings;
}

double centsBetween (double frequency, double reference)
{
    // 1200 cents to the octave: 880 against 440 gives 1200, and 466.16 against 440 about 100.
    return 1200.0 * std::log2 (frequency / reference);
}
} // namespace test_signals
