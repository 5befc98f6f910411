#include "model/NoteLogic.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float unstableThreshold = unstableConfidence;
constexpr float stableThreshold = stableConfidence;

// How many readings before the newest reliable one a held note is taken
// from: the last reliable readings of a dying note already drift.
constexpr uint32_t holdLookBack = 8;

const char* const letterNames[12] = { "C",       "C\u266f", "D",       "D\u266f", "E",       "F",
                                      "F\u266f", "G",       "G\u266f", "A",       "A\u266f", "B" };

const char* const solfegeNames[12] = { "Do",       "Do\u266f", "Re",        "Re\u266f", "Mi",       "Fa",
                                       "Fa\u266f", "Sol",      "Sol\u266f", "La",       "La\u266f", "Si" };

bool isReliable (const HistoryEntry& entry) noexcept
{
    return entry.confidence >= stableThreshold && entry.frequency > 0.0f;
}
} // namespace

StabilityState stabilityOf (float frequency, float confidence) noexcept
{
    // Written as negated comparisons so that NaN falls into NoPitch.
    if (! (frequency > 0.0f) || ! (confidence >= unstableThreshold))
        return StabilityState::NoPitch;

    return confidence < stableThreshold ? StabilityState::Unstable : StabilityState::Stable;
}

float findDisplayFrequency (const PitchAnalyser& analyser) noexcept
{
    const float frequency = analyser.reading.frequency.load();
    const float confidence = analyser.reading.confidence.load();

    if (frequency > 0.0f && confidence >= unstableThreshold)
        return frequency;

    return findHeldFrequency (analyser);
}

float findHeldFrequency (const PitchAnalyser& analyser) noexcept
{
    for (uint32_t i = 0; i < ReadingHistory::historySize; ++i)
    {
        const auto newest = analyser.history.entryBack (i);

        if (! isReliable (newest))
            continue;

        // Once the entry eight readings older has scrolled out of the ring,
        // what it held is unknown: answering with the newest, drifting one
        // would move a held note that no new reading touched. Nothing is
        // found, and the caller keeps what it shows. An entry that was never
        // written is no loss: the newest one has been the answer all along.
        const uint32_t olderIndex = i + holdLookBack;

        if (olderIndex >= ReadingHistory::historySize && olderIndex < analyser.history.writeCount.load())
            return 0.0f;

        // entryBack reads (0, 0) beyond what was written.
        const auto older = analyser.history.entryBack (olderIndex);
        return isReliable (older) ? older.frequency : newest.frequency;
    }

    return 0.0f;
}

double noteNumberOf (double frequency, int a4) noexcept
{
    return 12.0 * std::log2 (frequency / (double) a4) + 69.0;
}

double frequencyOfNote (double noteNumber, double a4) noexcept
{
    return a4 * std::pow (2.0, (noteNumber - 69.0) / 12.0);
}

NoteAndCents noteFromFrequency (double frequency, int a4) noexcept
{
    const double m = noteNumberOf (frequency, a4);

    // Keeps the conversion to int defined for frequencies outside the
    // callers' contract (0, negative, infinite or NaN).
    constexpr double noteLimit = 1.0e6;

    if (! (std::abs (m) < noteLimit))
        return {};

    const double nearest = std::round (m); // halves away from zero
    return { (int) nearest, (m - nearest) * 100.0 };
}

juce::String pitchClassName (int note, bool english)
{
    const int pitchClass = ((note % 12) + 12) % 12;
    return juce::String::fromUTF8 (english ? letterNames[pitchClass] : solfegeNames[pitchClass]);
}

int octaveNumber (int note) noexcept
{
    return (int) std::floor ((double) note / 12.0) - 1;
}

juce::String noteName (int note, bool english)
{
    return pitchClassName (note, english) + juce::String (octaveNumber (note));
}
