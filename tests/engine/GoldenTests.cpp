// Pins every bit the engine publishes for a bank of signals, so that a change
// made for speed is proven to change no reading. The physics tests beside
// this one say the readings are right; this one says they stayed the same.
#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
struct Fingerprint
{
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    size_t readings = 0;

    void add (float value)
    {
        uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

std::vector<float> signalBank (double sampleRate)
{
    std::vector<float> bank;
    const auto append = [&bank] (const std::vector<float>& part) { bank.insert (bank.end(), part.begin(), part.end()); };

    for (const double f : { 41.2, 110.0, 440.0, 1318.5, 1900.0, 2400.0 })
        append (test_signals::tone (f, sampleRate, 0.4, 5));

    // a glide, a vibrato, noise and silence
    std::vector<float> part ((size_t) (sampleRate * 0.6));
    double phase = 0.0;
    uint32_t state = 99u;
    for (size_t i = 0; i < part.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        phase += 2.0 * M_PI * (80.0 * std::pow (8.0, t / 0.6)) / sampleRate;
        state = state * 1664525u + 1013904223u;
        part[i] = (float) (0.4 * std::sin (phase) + 0.05 * ((double) state / 4294967296.0 - 0.5));
    }
    append (part);

    for (size_t i = 0; i < part.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        part[i] = (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * t + 0.8 * std::sin (2.0 * M_PI * 5.5 * t)));
    }
    append (part);

    for (auto& x : part)
    {
        state = state * 1664525u + 1013904223u;
        x = (float) ((double) state / 4294967296.0 - 0.5);
    }
    append (part);
    bank.resize (bank.size() + part.size(), 0.0f);
    return bank;
}

TEST (Golden, EveryPublishedBitOfASignalBank)
{
    struct Case
    {
        double sampleRate;
        uint64_t hash;
    };

    // Taken from the engine with every lag summed in full, before the sums
    // learned to stop early.
    const Case cases[] = {
        { 44100.0, 0x2d32028da4cd5df5ull },
        { 48000.0, 0x142a0eadae6acf90ull },
        { 96000.0, 0xdc203c60960ce517ull },
        { 192000.0, 0x0bf1c33397b1570cull },
    };

    for (const auto& c : cases)
    {
        PitchAnalyser analyser;
        analyser.prepare (c.sampleRate);
        analyser.resetPublication();

        Fingerprint fingerprint;
        for (const auto& r : test_signals::run (analyser, signalBank (c.sampleRate)))
        {
            fingerprint.add (r.frequency);
            fingerprint.add (r.confidence);
        }

        EXPECT_EQ (fingerprint.hash, c.hash) << std::hex << "0x" << fingerprint.hash << " at " << std::dec << c.sampleRate;
    }
}
} // namespace
