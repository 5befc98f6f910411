// Classification, holding and naming of readings.
#include "model/NoteLogic.h"

#include <gtest/gtest.h>

#include "support/HandFed.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
const float nan = std::numeric_limits<float>::quiet_NaN();

// The next float toward zero: for a positive x, the largest float below it, which probes a
// threshold from just under.
float below (float x)
{
    return std::nextafter (x, 0.0f);
}

TEST (StabilityOf, ThresholdsAreSinglePrecisionAndInclusive)
{
    struct Case
    {
        float frequency, confidence;
        StabilityState expected;
    };

    // Confidence of 0.6 or more is Stable, 0.2 up to just under 0.6 is Unstable, and anything
    // lower is NoPitch. A zero, negative or NaN frequency, or a NaN confidence, gives NoPitch
    // whatever the other value, while any positive frequency counts, however small.
    const Case cases[] = {
        { 440.0f, 0.9f, StabilityState::Stable },          { 440.0f, 1.0f, StabilityState::Stable },
        { 440.0f, 0.6f, StabilityState::Stable },          { 440.0f, below (0.6f), StabilityState::Unstable },
        { 440.0f, 0.5f, StabilityState::Unstable },        { 440.0f, 0.2f, StabilityState::Unstable },
        { 440.0f, below (0.2f), StabilityState::NoPitch }, { 440.0f, 0.1f, StabilityState::NoPitch },
        { 0.0f, 0.9f, StabilityState::NoPitch },           { -440.0f, 0.9f, StabilityState::NoPitch },
        { 1.0e-30f, 0.6f, StabilityState::Stable },        { nan, 0.9f, StabilityState::NoPitch },
        { 440.0f, nan, StabilityState::NoPitch },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stabilityOf (c.frequency, c.confidence), c.expected)
            << c.frequency << " Hz, confidence " << c.confidence;

    // Pins the numeric values of the states as well as their order.
    EXPECT_EQ ((int) StabilityState::NoPitch, 0);
    EXPECT_EQ ((int) StabilityState::Unstable, 1);
    EXPECT_EQ ((int) StabilityState::Stable, 2);
}

TEST (NoteFromFrequency, NamedCases)
{
    struct Case
    {
        double frequency;
        int a4, note;
        double cents;
    };

    // The expectations follow m = 69 + 12 log2 (f / A4). The note is m rounded with halves going
    // up, and the cents are 100 (m - note). For example, 30 Hz gives m of about 22.51, so note 23
    // at about -49 cents.
    const Case cases[] = {
        { 440.0, 440, 69, 0.0 },
        { 440.0 * std::pow (2.0, 1.0 / 24.0), 440, 70, -50.0 },  // m = 69.5 rounds up
        { 440.0 * std::pow (2.0, -1.0 / 24.0), 440, 69, -50.0 }, // m = 68.5 rounds up too
        { 415.0, 415, 69, 0.0 },
        { 440.0, 466, 68, 100.0 * (12.0 * std::log2 (440.0 / 466.0) + 1.0) }, // about +0.6
        { 261.6255653005986, 440, 60, 0.0 },
        { 30.0, 440, 23, 100.0 * (12.0 * std::log2 (30.0 / 440.0) + 46.0) },
        { 2050.0, 440, 96, 100.0 * (12.0 * std::log2 (2050.0 / 440.0) - 27.0) },
        // Outside the callers' contract: a defined, harmless result.
        { 0.0, 440, 0, 0.0 },
        { -10.0, 440, 0, 0.0 },
        { std::numeric_limits<double>::infinity(), 440, 0, 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 440, 0, 0.0 },
    };

    for (const auto& c : cases)
    {
        // The result is read as a note and cents pair.
        const auto [note, cents] = noteFromFrequency (c.frequency, c.a4);
        EXPECT_EQ (note, c.note) << c.frequency << " Hz at A4 = " << c.a4;
        EXPECT_NEAR (cents, c.cents, 1.0e-9) << c.frequency << " Hz at A4 = " << c.a4;
    }

    // Checks the approximate value directly, independent of the formula used in the table.
    EXPECT_NEAR (noteFromFrequency (440.0, 466).cents, 0.608, 0.001); // m = 68.006
}

TEST (NoteFromFrequency, EveryTunedNoteReadsBackAtZeroCentsForEveryA4)
{
    // Every A4 from 415 to 466 Hz against every note from 0 to 127, each frequency built with the
    // same formula the reading inverts.
    for (int a4 = 415; a4 <= 466; ++a4)
    {
        for (int note = 0; note <= 127; ++note)
        {
            const double frequency = a4 * std::pow (2.0, (note - 69) / 12.0);
            const auto result = noteFromFrequency (frequency, a4);
            ASSERT_EQ (result.note, note) << "A4 = " << a4;
            ASSERT_NEAR (result.cents, 0.0, 1.0e-9) << "A4 = " << a4 << ", note " << note;

            // Forty cents either way stays on the same note, with the sign
            // of the deviation.
            EXPECT_EQ (noteFromFrequency (frequency * std::pow (2.0, 0.4 / 12.0), a4).note, note);
            // The downward case checks the value, -40 cents, and not only the note.
            EXPECT_NEAR (noteFromFrequency (frequency * std::pow (2.0, -0.4 / 12.0), a4).cents, -40.0, 1.0e-9);
        }
    }
}

TEST (NoteNames, TablesOctavesAndFullNames)
{
    const char* letters[] = { "C", "C♯", "D", "D♯", "E", "F", "F♯", "G", "G♯", "A", "A♯", "B" };
    const char* solfege[] = { "Do", "Do♯", "Re", "Re♯", "Mi", "Fa", "Fa♯", "Sol", "Sol♯", "La", "La♯", "Si" };

    // Every pitch class, including notes below 0, which wrap upwards.
    for (int note = -24; note < 132; ++note)
    {
        // Adding 12 before the second modulo maps negative remainders upward: note -1 gives ((-1 %
        // 12) + 12) % 12 = 11, which is B.
        const int pitchClass = ((note % 12) + 12) % 12;
        EXPECT_EQ (pitchClassName (note, true), juce::String::fromUTF8 (letters[pitchClass])) << note;
        EXPECT_EQ (pitchClassName (note, false), juce::String::fromUTF8 (solfege[pitchClass])) << note;
    }

    // The sharp is one code point, U+266F, never "#".
    EXPECT_EQ (pitchClassName (61, true).length(), 2);
    // Index 1 of C♯ is the sharp sign itself.
    EXPECT_EQ (pitchClassName (61, true)[1], (juce::juce_wchar) 0x266f);
    // Sol♯ is four code points: three letters and the sharp.
    EXPECT_EQ (pitchClassName (68, false).length(), 4);

    struct Case
    {
        int note, octave;
        const char* letters;
        const char* solfege;
    };

    // Octaves follow floor (note / 12) - 1: note 60 is in octave 4, note -1 gives -1 - 1 = -2, and
    // note -13 gives -2 - 1 = -3.
    const Case cases[] = {
        { 69, 4, "A4", "La4" },   { 60, 4, "C4", "Do4" },    { 59, 3, "B3", "Si3" },     { 61, 4, "C♯4", "Do♯4" },
        { 70, 4, "A♯4", "La♯4" }, { 68, 4, "G♯4", "Sol♯4" }, { 12, 0, "C0", "Do0" },     { 11, -1, "B-1", "Si-1" },
        { 0, -1, "C-1", "Do-1" }, { -1, -2, "B-2", "Si-2" }, { -12, -2, "C-2", "Do-2" }, { -13, -3, "B-3", "Si-3" },
        { 127, 9, "G9", "Sol9" }, { 23, 0, "B0", "Si0" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (octaveNumber (c.note), c.octave) << c.note;
        EXPECT_EQ (noteName (c.note, true), juce::String::fromUTF8 (c.letters)) << c.note;
        EXPECT_EQ (noteName (c.note, false), juce::String::fromUTF8 (c.solfege)) << c.note;
    }

    // A negative octave carries the ASCII hyphen, unlike formatted numbers.
    EXPECT_EQ (noteName (11, true)[1], (juce::juce_wchar) '-');
}

//==============================================================================
// Hand-built histories: entries are appended oldest first.
struct Entry
{
    float frequency, confidence;
};

// A history of count copies of one reading.
std::vector<Entry> repeated (Entry entry, int count)
{
    return std::vector<Entry> ((size_t) count, entry);
}

// Each entry's frequency is 1 Hz above the one before, so a value reveals its position: rising
// (200, 0.9, 20) spans 200 to 219.
std::vector<Entry> rising (float firstFrequency, float confidence, int count)
{
    std::vector<Entry> entries;

    for (int i = 0; i < count; ++i)
        entries.push_back ({ firstFrequency + (float) i, confidence });

    return entries;
}

// Concatenation, oldest first; a is taken by value and returned with b appended.
std::vector<Entry> operator+ (std::vector<Entry> a, const std::vector<Entry>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** A new analyser (large: on the heap) whose history holds these readings,
    oldest first, and whose live reading is live. */
std::unique_ptr<PitchAnalyser> analyserWith (const std::vector<Entry>& history, Entry live)
{
    auto analyser = std::make_unique<PitchAnalyser>();
    // The feeder writes the readings into this analyser, which the caller then owns.
    HandFedAnalyser feed (*analyser);

    for (const auto& e : history)
        feed.appendHistory (e.frequency, e.confidence);

    feed.setLive (live.frequency, live.confidence);
    return analyser;
}

struct HoldCase
{
    const char* name;
    Entry live;
    std::vector<Entry> history;
    float expected;
};

TEST (FindDisplayFrequency, LiveReadingOrHeldFromHistory)
{
    const Entry silence { 0.0f, 0.0f };
    const Entry noise { 180.0f, 0.1f };

    // A live reading with a positive frequency and confidence of 0.2 or more is shown as is.
    // Otherwise the newest reliable entry (frequency above 0, confidence 0.6 or more) among the
    // last 1024 is found. The entry eight older than it is shown if that one is reliable, else the
    // newest itself; finding nothing gives 0. For example, 200 to 219 followed by five silences
    // gives newest 219 and eight older 211.
    const HoldCase cases[] = {
        { "stable live reading shown as is", { 440.0f, 0.9f }, rising (100.0f, 0.9f, 20), 440.0f },
        { "unstable live reading shown as is", { 440.0f, 0.5f }, rising (100.0f, 0.9f, 20), 440.0f },
        { "live reading at exactly 0.2", { 123.5f, 0.2f }, {}, 123.5f },
        { "no pitch: held eight readings before the newest reliable one",
          { 440.0f, 0.1f },
          rising (200.0f, 0.9f, 20) + repeated (silence, 5),
          211.0f },
        { "zero live frequency with high confidence is not live",
          { 0.0f, 0.9f },
          rising (200.0f, 0.9f, 20) + repeated (silence, 5),
          211.0f },
        { "entry eight older unreliable: the newest reliable one",
          { 0.0f, 0.0f },
          rising (300.0f, 0.5f, 1) + rising (200.0f, 0.9f, 8) + repeated (noise, 3),
          207.0f },
        { "entry eight older has no frequency: the newest reliable one",
          { 0.0f, 0.0f },
          repeated ({ 0.0f, 0.9f }, 1) + rising (200.0f, 0.9f, 8) + repeated (noise, 3),
          207.0f },
        { "reliable means confidence 0.6 or more",
          { 0.0f, 0.0f },
          rising (300.0f, 0.6f, 1) + rising (200.0f, 0.9f, 8) + repeated ({ 250.0f, below (0.6f) }, 1)
              + repeated (silence, 2),
          300.0f },
        { "history of exactly nine entries reaches back eight", { 0.0f, 0.0f }, rising (100.0f, 0.9f, 9), 100.0f },
        { "history shorter than nine entries", { 0.0f, 0.0f }, rising (100.0f, 0.9f, 8), 107.0f },
        { "single reliable entry", { 0.0f, 0.0f }, rising (100.0f, 0.9f, 1) + repeated (silence, 4), 100.0f },
        { "empty history", { 0.0f, 0.0f }, {}, 0.0f },
        { "only unusable readings", { 90.0f, 0.1f }, repeated (noise, 50), 0.0f },
        { "newest reliable reading 1023 back is still found",
          { 0.0f, 0.0f },
          rising (500.0f, 0.9f, 1) + repeated (silence, 1023),
          500.0f },
        { "1024 unusable readings since the last reliable one",
          { 0.0f, 0.0f },
          rising (500.0f, 0.9f, 20) + repeated (silence, 1024),
          0.0f },
        { "more than 1024 unusable readings",
          { 0.0f, 0.0f },
          rising (500.0f, 0.9f, 20) + repeated (noise, 1500),
          0.0f },
        { "look-back scrolled out of the ring: nothing, not the drifting newest",
          { 0.0f, 0.0f },
          rising (500.0f, 0.9f, 20) + repeated (silence, 1020),
          0.0f },
    };

    // In the last case 20 + 1020 entries put the entry eight older 1028 back, already overwritten,
    // so the answer is 0. An entry that was never written, as with only eight readings, falls back
    // to the newest instead.
    for (const auto& c : cases)
    {
        // A fresh analyser per case, so no history carries over.
        const auto analyser = analyserWith (c.history, c.live);

        // Repeating the query with nothing new must give the same answer.
        EXPECT_EQ (findDisplayFrequency (*analyser), c.expected) << c.name;

        // Repeating the query holds the same value while nothing new arrives.
        EXPECT_EQ (findDisplayFrequency (*analyser), c.expected) << c.name;
    }
}

struct ScrollCase
{
    const char* name;
    std::vector<Entry> before; // the readings before the sound stopped
    Entry after;               // then appended one at a time
    float held;
    int lastHeld; // readings after which the held value is still found
};

// A note stops and unusable readings keep arriving until the history has
// scrolled well past the look-back: the answer is the held value, then
// nothing (the view keeps what it shows), and never anything else.
TEST (FindDisplayFrequency, HeldValueNeverChangesWhileTheHistoryScrollsPastTheLookBack)
{
    const Entry silence { 0.0f, 0.0f };
    const Entry noise { 180.0f, 0.1f };

    // When the newest reliable reading is k appends old, the entry eight older is k + 8 back and
    // leaves a 1024-entry ring at k = 1016, so the value holds through 1015. When that entry was
    // never written, the newest holds until it is 1024 back, that is through 1023.
    const ScrollCase cases[] = {
        // The entry eight older leaves the ring when the newest reliable
        // one is 1016 back.
        { "long note, silence", rising (500.0f, 0.9f, 20), silence, 511.0f, 1015 },
        { "long note, noise", rising (500.0f, 0.9f, 20), noise, 511.0f, 1015 },
        { "note after unusable readings", repeated (noise, 300) + rising (80.0f, 0.9f, 40), silence, 111.0f, 1015 },
        // Never written entries lose nothing: the newest is held to the end.
        { "note shorter than the look-back at the start", rising (100.0f, 0.9f, 5), silence, 104.0f, 1023 },
        { "single reading at the start", rising (100.0f, 0.9f, 1), noise, 100.0f, 1023 },
    };

    for (const auto& c : cases)
    {
        // The after reading is also the live one; silence and noise both have too little
        // confidence to be shown live, so only the history decides.
        const auto analyser = analyserWith (c.before, c.after);

        // The check comes before each append, so appended counts the unusable readings already in
        // the history; 1100 goes past both boundaries.
        for (int appended = 0; appended <= 1100; ++appended)
        {
            const float expected = appended <= c.lastHeld ? c.held : 0.0f;
            const float found = findDisplayFrequency (*analyser);

            if (found != expected)
            {
                ADD_FAILURE() << c.name << ": " << found << " Hz after " << appended << " unusable readings, expected "
                              << expected;
                // Stops at the first mismatch, so each case fails once rather than once for every
                // later append.
                break;
            }

            // Appended straight to the history; the live reading stays as first set.
            analyser->history.append (c.after.frequency, c.after.confidence);
        }
    }
}
} // namespace
