/*
 * Builds test signals: sampled tones made of harmonics, single sine values in closed form, a
 * phase-accumulating oscillator with a choice of wrapping, noise buffers and the cents distance
 * between two frequencies. Tones are computed from absolute time, so they have no drift, while
 * Oscillator accumulates phase step by step.
 */
#include "support/Signals.h"

#include <cmath>

namespace test_signals
{
namespace
{
constexpr double twoPi = 6.283185307179586;
}

std::vector<float> harmonicTone (double frequency, double sampleRate, double seconds,
                                 std::initializer_list<double> amplitudes)
{
    // The length is rounded to whole samples, e.g. 0.5 s at 48000 Hz gives 24000.
    const auto length = (size_t) std::llround (seconds * sampleRate);
    std::vector<float> samples (length);

    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        double v = 0.0;
        int h = 1;
        for (const double amplitude : amplitudes)
        {
            if (amplitude != 0.0)
                v += amplitude * std::sin (twoPi * frequency * h * t + 0.3 * h);
            ++h;
        }
        samples[i] = (float) v;
    }

    return samples;
}

std::vector<float> tone (double frequency, double sampleRate, double seconds, int harmonics, double amplitude)
{
    const auto length = (size_t) std::llround (seconds * sampleRate);
    std::vector<float> samples (length);
    double norm = 0.0;
    // Dividing by the sum of 1/h bounds the peak by amplitude, e.g. three harmonics give a norm of
    // 1 + 0.5 + 0.333 = 1.833.
    for (int h = 1; h <= harmonics; ++h)
        norm += 1.0 / h;

    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin (twoPi * frequency * h * t + 0.3 * h) / h;
        samples[i] = (float) (amplitude * v / norm);
    }

    return samples;
}

double phaseAtSample (double frequency, double index, double sampleRate) noexcept
{
    return twoPi * frequency * index / sampleRate;
}

double sineAtSample (double frequency, double index, double sampleRate, double amplitude) noexcept
{
    return amplitude * std::sin (phaseAtSample (frequency, index, sampleRate));
}

double sineAt (double frequency, double seconds, double phase) noexcept
{
    return std::sin (twoPi * frequency * seconds + phase);
}

double partials (double phase, std::initializer_list<double> amplitudes) noexcept
{
    double v = 0.0;
    double h = 1.0;
    for (const double amplitude : amplitudes)
    {
        v += amplitude * std::sin (h * phase);
        h += 1.0;
    }
    return v;
}

void Oscillator::step (double frequency) noexcept
{
    const double increment = twoPi * frequency / rate;

    switch (wrapping)
    {
        case Wrap::none: phase += increment; break;
        // Keeps the phase within [0, 2π) whatever the increment.
        case Wrap::modulo: phase = std::fmod (phase + increment, twoPi); break;
        // Subtracts 2π at most once, so an increment above 2π leaves the phase above 2π.
        case Wrap::subtractOnce:
            phase += increment;
            if (phase > twoPi)
                phase -= twoPi;
            break;
    }
}

// Returns the sine of the phase before stepping, so the first call yields sin of the starting
// phase; advance instead steps first.
double Oscillator::next (double frequency) noexcept
{
    const double value = std::sin (phase);
    step (frequency);
    return value;
}

double Oscillator::advance (double frequency) noexcept
{
    step (frequency);
    return std::sin (phase);
}

std::vector<float> Noise::samples (size_t count, double amplitude)
{
    std::vector<float> result (count);
    for (auto& x : result)
        x = (float) (amplitude * next());
    return result;
}

double centsBetween (double frequency, double reference)
{
    // An octave up gives 1200, e.g. 880 against 440.
    return 1200.0 * std::log2 (frequency / reference);
}
} // namespace test_signals
