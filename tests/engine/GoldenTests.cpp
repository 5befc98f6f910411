// Pins every bit the engine publishes for a bank of signals, so that a change
// made for speed or clarity is proven to change no reading. The physics tests
// beside this one say the readings are right; this one says they stayed the
// same, and a mismatch names the rate, the signal and the reading that moved.
//
// After a deliberate change of the readings, write the new expectations with
//   ORVINTAL_GOLDEN_OUT=tests/engine/GoldenReadings.txt build/tests/orvintal_engine_tests --gtest_filter='Golden.*'
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
struct Segment
{
    std::string name;
    std::vector<float> samples;
};

// Played one after the other through one analyser, so that the hand-over
// from one signal to the next is pinned too.
std::vector<Segment> signalBank (double sampleRate)
{
    std::vector<Segment> bank;

    for (const char* f : { "41.2", "110", "440", "1318.5", "1900", "2400" })
        bank.push_back ({ std::string ("tone-") + f + "Hz", test_signals::tone (std::atof (f), sampleRate, 0.4, 5) });

    const auto length = (size_t) (sampleRate * 0.6);
    test_signals::Noise noise (99u);

    // an exponential glide from 80 Hz up three octaves, with a little noise
    std::vector<float> part (length);
    test_signals::Oscillator glide (sampleRate);
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        part[i] = (float) (0.4 * glide.advance (80.0 * std::pow (8.0, t / 0.6)) + 0.05 * noise.next());
    }
    bank.push_back ({ "glide-80-640Hz", part });

    // a vibrato of 5.5 Hz around 196 Hz
    for (size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        part[i] = (float) (0.3 * test_signals::sineAt (196.0, t, 0.8 * test_signals::sineAt (5.5, t)));
    }
    bank.push_back ({ "vibrato-196Hz", part });

    bank.push_back ({ "noise", noise.samples (length) });
    bank.push_back ({ "silence", std::vector<float> (length, 0.0f) });
    return bank;
}

struct GoldenReading
{
    int rate;
    std::string signal;
    int index; // reading within its signal
    float frequency, confidence;
};

std::string format (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", (double) value); // nine digits give the float back exactly
    return text;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Every reading of the bank at one rate, each labelled with the signal whose
// sample completed its frame.
std::vector<GoldenReading> readBank (int rate)
{
    PitchAnalyser analyser;
    analyser.prepare (rate);
    analyser.resetPublication();

    std::vector<GoldenReading> readings;
    for (const auto& segment : signalBank (rate))
    {
        int index = 0;
        for (const float x : segment.samples)
            if (analyser.pushSample (x))
            {
                analyser.publish();
                readings.push_back ({ rate, segment.name, index++, analyser.reading.frequency.load(),
                                      analyser.reading.confidence.load() });
            }
    }
    return readings;
}

using Key = std::tuple<int, std::string, int>;

std::map<Key, GoldenReading> loadExpectations (const char* path)
{
    std::map<Key, GoldenReading> expected;
    std::ifstream file (path);
    std::string line;
    while (std::getline (file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        GoldenReading r;
        std::string frequency, confidence;
        fields >> r.rate >> r.signal >> r.index >> frequency >> confidence;
        r.frequency = std::strtof (frequency.c_str(), nullptr);
        r.confidence = std::strtof (confidence.c_str(), nullptr);
        expected[{ r.rate, r.signal, r.index }] = r;
    }
    return expected;
}

// 16 kHz has no decimation; 480 kHz is past the refinement's band and reads
// the coarse period.
const int goldenRates[] = { 16000, 44100, 48000, 96000, 192000, 480000 };

TEST (Golden, EveryPublishedBitOfASignalBank)
{
    std::vector<GoldenReading> actual;
    for (const int rate : goldenRates)
    {
        const auto readings = readBank (rate);
        actual.insert (actual.end(), readings.begin(), readings.end());
    }

    if (const char* out = std::getenv ("ORVINTAL_GOLDEN_OUT"))
    {
        std::ofstream file (out);
        file << "# rate signal reading frequency confidence: every reading the engine publishes for the signal bank\n";
        for (const auto& r : actual)
            file << r.rate << ' ' << r.signal << ' ' << r.index << ' ' << format (r.frequency) << ' '
                 << format (r.confidence) << '\n';
        GTEST_SKIP() << "wrote " << actual.size() << " readings to " << out;
    }

    const auto expected = loadExpectations (ORVINTAL_GOLDEN_READINGS);
    ASSERT_EQ (expected.size(), actual.size()) << "readings in " << ORVINTAL_GOLDEN_READINGS;

    // At most a few messages per signal: one change usually moves a run.
    std::map<std::pair<int, std::string>, int> mismatches;
    for (const auto& r : actual)
    {
        const auto found = expected.find ({ r.rate, r.signal, r.index });
        ASSERT_NE (found, expected.end())
            << r.rate << " Hz " << r.signal << " reading " << r.index << " is not expected";
        const auto& e = found->second;

        if (sameBits (r.frequency, e.frequency) && sameBits (r.confidence, e.confidence))
            continue;

        if (++mismatches[{ r.rate, r.signal }] <= 3)
            ADD_FAILURE() << r.rate << " Hz, " << r.signal << ", reading " << r.index << ": " << format (r.frequency)
                          << " Hz confidence " << format (r.confidence) << ", expected " << format (e.frequency)
                          << " Hz confidence " << format (e.confidence);
    }

    for (const auto& [where, count] : mismatches)
        ADD_FAILURE() << where.first << " Hz, " << where.second << ": " << count << " readings differ";
}

} // namespace
