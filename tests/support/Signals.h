// Test signals shared by the tests and the benchmarks: harmonic tones and a
// reproducible noise source. Compiled without multiply-add fusion, so every
// compiler and instruction set makes the very same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace test_signals
{
/** A tone of the given fundamental: harmonics 1..harmonics with amplitudes
    1/h, scaled so that the sum of the amplitudes is `amplitude`. harmonics = 1
    is a pure sine. Harmonic h starts at phase 0.3 h radians. */
std::vector<float> tone (double frequency, double sampleRate, double seconds, int harmonics = 1,
                         double amplitude = 0.5);

/** A tone with the listed amplitude for each harmonic, the first entry being
    the fundamental's (0 leaves a harmonic out); phases as in tone(). */
std::vector<float> harmonicTone (double frequency, double sampleRate, double seconds,
                                 std::initializer_list<double> amplitudes);

/** Uniform noise in [-0.5, 0.5) from a linear congruential generator: the same
    seed gives the same values on every platform. */
class Noise
{
public:
    explicit Noise (uint32_t seed) noexcept : state (seed) {}

    double next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) state / 4294967296.0 - 0.5;
    }

    std::vector<float> samples (std::size_t count, double amplitude = 1.0);

private:
    uint32_t state;
};

/** Cents from `reference` to `frequency`. */
double centsBetween (double frequency, double reference);
} // namespace test_signals
