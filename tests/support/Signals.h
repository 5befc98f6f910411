// Test signals shared by the tests and the benchmarks: sines, harmonic tones,
// an oscillator for gliding pitches and a reproducible noise source. Compiled without multiply-add fusion, so every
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

/** The phase of sample `index` of a sine of `frequency` that starts at 0:
    2π frequency index / sampleRate radians. */
double phaseAtSample (double frequency, double index, double sampleRate) noexcept;

/** sin (phaseAtSample (frequency, index, sampleRate)), times `amplitude`. */
double sineAtSample (double frequency, double index, double sampleRate, double amplitude = 1.0) noexcept;

/** sin (2π frequency seconds + phase): a sine, or a vibrato's or a
    tremolo's curve, at a time. */
double sineAt (double frequency, double seconds, double phase = 0.0) noexcept;

/** Σ amplitudes[h−1] sin (h phase): harmonics of one phase, the first entry
    being the fundamental's. */
double partials (double phase, std::initializer_list<double> amplitudes) noexcept;

/** A sine whose frequency may change from sample to sample (a glide, a
    vibrato): its phase advances by 2π frequency / sampleRate radians a sample
    and wraps as chosen (never; by std::fmod to [0, 2π); or by taking 2π off
    once it passes 2π). Free of allocation, for audio callbacks too. */
class Oscillator
{
public:
    enum class Wrap
    {
        none,
        modulo,
        subtractOnce
    };

    explicit Oscillator (double sampleRate, Wrap wrap = Wrap::none) noexcept : rate (sampleRate), wrapping (wrap) {}

    /** The sine at the present phase; then the phase advances one sample. */
    double next (double frequency) noexcept;

    /** The phase advances one sample; then the sine at the new phase. */
    double advance (double frequency) noexcept;

    /** Back to phase 0. */
    void reset() noexcept { phase = 0.0; }

    double phase = 0.0; // [rad]

private:
    void step (double frequency) noexcept;

    double rate;
    Wrap wrapping;
};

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
