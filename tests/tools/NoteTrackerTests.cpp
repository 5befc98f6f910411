// The note rule of the report on hand-made reading sequences: pauses, blips,
// vibrato, pitches near a note's border, attacks and the figures of a note.
#include <gtest/gtest.h>

#include "NoteTracker.h"
#include "ToolTestSupport.h"

#include <cmath>

namespace
{
// Reading i of the whole sequence sits at i * 0.01 s, so a note made of readings 0 to 19 is
// expected to end at 0.19 s.
constexpr double secondsPerReading = 0.01; // so 4 readings reach the 40 ms minimum

// `count` readings of `note`: cents moving in a straight line from `from` to
// `to`, plus a vibrato; the level in dBFS moves likewise. Note 0 is no pitch.
struct Stretch
{
    // Stretches follow each other with no gap in time; their counts add up to the running index
    // that sets each reading's time.
    int count;
    // A MIDI note number; with 0 the stretch's cents are unused and every reading gets frequency 0
    // and confidence 0.
    int note;
    // `from` has no default, so every brace list gives at least count, note and from.
    double from, to = NAN; // cents; `to` NaN: the same as `from`
    // The cases use 0.1 to show readings below 0.2 counting as no pitch, 0.4 to lower the stable
    // share, and 0.6 as enough for a note.
    float confidence = 0.9f;
    // Added on top of the straight line as vibratoCents * sineAt (vibratoHz, t), with t the global
    // time; 0 cents adds nothing.
    double vibratoCents = 0.0, vibratoHz = 0.0;
    // A fall such as -10 to -30 dB within each stretch makes the level jump back up at the next
    // stretch, which the cases treat as an attack.
    float levelFrom = -20.0f, levelTo = NAN;
    double tremoloDb = 0.0, tremoloHz = 0.0; // level swing either way, as a tremolo or a low note's cycles
};

// What one reported note must show: its note number, its centre in cents and, if given, its first
// and last reading time.
struct Expected
{
    int note;
    double cents;
    // The end is the time of the note's last reading, not one period past it: 20 readings from 0 s
    // end at 0.19.
    double start = NAN, end = NAN; // seconds, NaN: not checked
};

struct NoteCase
{
    const char* what;
    std::vector<Stretch> readings;
    std::vector<Expected> notes;
    // Applies to the centre only; times are checked to 1e-9 s. The vibrato cases widen it to 1.5
    // cents.
    double centsTolerance = 0.01;
};

// Builds the readings of all stretches in order, feeds them to a single tracker and returns what
// finish() reports. For { 20, 69, 2.0 } that is 20 readings from 0 to 0.19 s, each 2 cents above
// 440 Hz.
std::vector<HeldNote> track (const std::vector<Stretch>& stretches)
{
    NoteTracker tracker (secondsPerReading);
    int index = 0;

    for (const auto& s : stretches)
    {
        const double to = std::isnan (s.to) ? s.from : s.to;
        const float levelTo = std::isnan (s.levelTo) ? s.levelFrom : s.levelTo;

        for (int i = 0; i < s.count; ++i, ++index)
        {
            // share runs from 0 to 1 so that the first reading gets `from` and the last exactly
            // `to`: 101 readings from -10 to 10 step by 0.2 cents. A single reading gets `from`.
            const double share = s.count > 1 ? (double) i / (s.count - 1) : 0.0;
            // Uses the running index, not i, so times stay contiguous and vibrato and tremolo
            // phases carry on across stretches.
            const double t = index * secondsPerReading;
            const double cents = s.from + share * (to - s.from)
                               + s.vibratoCents * test_signals::sineAt (s.vibratoHz, t);

            AnalysedReading reading;
            reading.timeSeconds = t;
            reading.frequency = s.note == 0 ? 0.0f : (float) tooltest::frequencyOf (s.note, cents);
            reading.confidence = s.note == 0 ? 0.0f : s.confidence;
            reading.levelDb = s.levelFrom + (float) share * (levelTo - s.levelFrom)
                            + (float) (s.tremoloDb * test_signals::sineAt (s.tremoloHz, t));
            // finish() is called once, after the last reading, so a note still open at the end is
            // reported too.
            tracker.add (reading);
        }
    }

    return tracker.finish();
}

// Worked times: with 20, 8 and 20 readings the pause covers 0.20 to 0.27 s, so the second note
// starts at 0.28 and ends at 0.47; with a 7-reading gap the whole 47 readings are one note from 0
// to 0.46.
const NoteCase noteCases[] = {
    { "a held note", { { 20, 69, 2.0 } }, { { 69, 2.0, 0.0, 0.19 } } },
    { "3 readings are a blip", { { 3, 69, 0.0 } }, {} },
    { "4 readings are a note", { { 4, 69, 0.0 } }, { { 69, 0.0, 0.0, 0.03 } } },
    { "a blip of another note inside a note is bridged",
      { { 20, 69, 0.0 }, { 3, 70, 0.0 }, { 20, 69, 0.0 } },
      { { 69, 0.0, 0.0, 0.42 } } },
    { "a dropout of 7 readings is bridged",
      { { 20, 57, -5.0 }, { 7, 0, 0.0 }, { 20, 57, -5.0 } },
      { { 57, -5.0, 0.0, 0.46 } } },
    { "a pause of 8 readings separates two notes",
      { { 20, 57, 0.0 }, { 8, 0, 0.0 }, { 20, 57, 0.0 } },
      { { 57, 0.0, 0.0, 0.19 }, { 57, 0.0, 0.28, 0.47 } } },
    { "readings below 0.2 confidence count as no pitch",
      { { 20, 57, 0.0 }, { 10, 57, 0.0, NAN, 0.1f }, { 20, 57, 0.0 } },
      { { 57, 0.0 }, { 57, 0.0, 0.30, 0.49 } } },
    { "a different note of 150 ms in between is a note of its own",
      { { 30, 69, 0.0 }, { 15, 71, 0.0 }, { 30, 69, 0.0 } },
      { { 69, 0.0 }, { 71, 0.0 }, { 69, 0.0 } } },
    { "a legato scale of 250 ms notes",
      { { 25, 60, 0.0 }, { 25, 62, 0.0 }, { 25, 64, 0.0 }, { 25, 65, 0.0 } },
      { { 60, 0.0 }, { 62, 0.0 }, { 64, 0.0 }, { 65, 0.0 } } },
    { "the median ignores a short excursion within a steady note",
      { { 15, 61, 25.0 }, { 4, 61, 45.0 }, { 15, 61, 24.0 } },
      { { 61, 25.0 } } },
    { "vibrato of 80 cents at 6 Hz is one note at its centre",
      { { 150, 57, 0.0, NAN, 0.9f, 80.0, 6.0 } },
      { { 57, 0.0 } },
      1.5 },
    { "vibrato of 100 cents at 4 Hz is one note at its centre",
      { { 130, 57, 0.0, NAN, 0.9f, 100.0, 4.0 } },
      { { 57, 0.0 } },
      1.5 },
    { "vibrato of 100 cents at 8 Hz around 12 cents flat",
      { { 100, 50, -12.0, NAN, 0.9f, 100.0, 8.0 } },
      { { 50, -12.0 } },
      1.5 },
    { "30 cents sharp with 40 cents of vibrato reads its true centre",
      { { 130, 57, 30.0, NAN, 0.9f, 40.0, 5.0 } },
      { { 57, 30.0 } },
      1.5 },
    { "a steady pitch 49 cents flat stays on one note", { { 100, 35, -49.4 } }, { { 35, -49.4 } } },
    { "a pitch wandering across a note's border stays one note",
      { { 100, 35, -45.0, -55.0 } },
      { { 35, -50.0 } },
      0.6 },
    { "a re-plucked note starts a new note at each attack, without a gap",
      { { 60, 45, -20.0, NAN, 0.9f, 0.0, 0.0, -10.0f, -30.0f },
        { 60, 45, -10.0, NAN, 0.9f, 0.0, 0.0, -10.0f, -30.0f },
        { 60, 45, 0.0, NAN, 0.9f, 0.0, 0.0, -10.0f, -30.0f } },
      { { 45, -20.0, 0.0, 0.63 }, { 45, -10.0, 0.64, 1.23 }, { 45, 0.0, 1.24, 1.79 } },
      0.01 },
    { "the same notes without attacks are one note",
      { { 60, 45, -20.0 }, { 60, 45, -10.0 }, { 60, 45, 0.0 } },
      { { 45, -10.0 } } },
    { "a note at the very end is reported", { { 5, 0, 0.0 }, { 9, 45, 0.0, NAN, 0.6f } }, { { 45, 0.0, 0.05, 0.13 } } },
    { "a bass E1 whose block levels swing 10 dB either way within its cycles is one note",
      { { 200, 28, -3.0, NAN, 0.9f, 0.0, 0.0, -20.0f, NAN, 10.0, 41.2 } },
      { { 28, -3.0, 0.0, 1.99 } } },
    { "a tremolo of 20 dB at 4 Hz is one note",
      { { 200, 55, 4.0, NAN, 0.9f, 0.0, 0.0, -20.0f, NAN, 10.0, 4.0 } },
      { { 55, 4.0 } } },
    { "a tremolo of 20 dB at 8 Hz is one note",
      { { 200, 55, 4.0, NAN, 0.9f, 0.0, 0.0, -20.0f, NAN, 10.0, 8.0 } },
      { { 55, 4.0 } } },
    { "a re-plucked bass note still starts a new note at each attack",
      { { 60, 28, -20.0, NAN, 0.9f, 0.0, 0.0, -10.0f, -30.0f, 3.0, 41.2 },
        { 60, 28, -10.0, NAN, 0.9f, 0.0, 0.0, -10.0f, -30.0f, 3.0, 41.2 } },
      { { 28, -20.0, 0.0, 0.63 }, { 28, -10.0, 0.64, 1.19 } } },
    { "a blip before a note's attack joins the note",
      { { 5, 74, 5.2, NAN, 0.9f, 0.0, 0.0, -40.0f }, { 95, 74, 2.6, NAN, 0.9f, 0.0, 0.0, -10.0f } },
      { { 74, 2.6, 0.0, 0.99 } } },
    { "the centre covers a steady start before a vibrato sets in",
      { { 70, 74, 35.0 }, { 130, 74, 25.0, NAN, 0.9f, 60.0, 5.0 } },
      { { 74, 28.5 } },
      1.5 },
    { "a stray octave reading is bridged and left out of the centre",
      { { 50, 81, 3.0 }, { 1, 69, 0.0 }, { 50, 81, 3.0 } },
      { { 81, 3.0 } } },
};
} // namespace

TEST (NoteTracker, FollowsTheNoteRule)
{
    for (const auto& c : noteCases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = track (c.readings);
        // ASSERT returns from the whole test, so a count mismatch also stops the cases after this
        // one.
        ASSERT_EQ (notes.size(), c.notes.size());

        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].note, c.notes[i].note) << i;
            EXPECT_NEAR (notes[i].centreCents, c.notes[i].cents, c.centsTolerance) << i;

            if (! std::isnan (c.notes[i].start))
            {
                // Times come from exact multiples of 0.01 s, so only rounding error is allowed.
                EXPECT_NEAR (notes[i].startSeconds, c.notes[i].start, 1.0e-9) << i;
                EXPECT_NEAR (notes[i].endSeconds, c.notes[i].end, 1.0e-9) << i;
            }
        }
    }
}

// The figures a note carries besides its centre.
TEST (NoteTracker, GivesFrequencyRangeDriftAndStableShare)
{
    // 101 readings glide from -10 to +10 cents. Drift is expected to equal the full 20-cent span,
    // lowest and highest to be ±9, inside the raw ±10 ends, and a centre of 0 to give exactly 440
    // Hz.
    const auto drifting = track ({ { 101, 69, -10.0, 10.0 } });
    ASSERT_EQ (drifting.size(), 1u);
    EXPECT_NEAR (drifting[0].centreCents, 0.0, 0.01);
    EXPECT_NEAR (drifting[0].frequency, 440.0, 0.01);
    EXPECT_NEAR (drifting[0].driftCents, 20.0, 0.01);
    EXPECT_NEAR (drifting[0].lowestCents, -9.0, 0.01);
    EXPECT_NEAR (drifting[0].highestCents, 9.0, 0.01);
    EXPECT_EQ (drifting[0].readingCount, 101);

    // With 80 cents of vibrato the range is expected at almost the full swing, ±79, while the
    // drift stays near 0.
    const auto vibrato = track ({ { 150, 57, 0.0, NAN, 0.9f, 80.0, 6.0 } });
    ASSERT_EQ (vibrato.size(), 1u);
    EXPECT_NEAR (vibrato[0].lowestCents, -79.0, 1.5);
    EXPECT_NEAR (vibrato[0].highestCents, 79.0, 1.5);
    EXPECT_NEAR (vibrato[0].driftCents, 0.0, 3.0);

    // 10 readings at confidence 0.4 and 30 at 0.9 form one note; its stable share is 30 / 40 =
    // 0.75.
    const auto mixed = track ({ { 10, 64, -12.0, NAN, 0.4f }, { 30, 64, -12.0 } });
    ASSERT_EQ (mixed.size(), 1u);
    EXPECT_NEAR (mixed[0].stableShare, 0.75, 1.0e-9);
}

// One stray reading (an octave down, as the analyser gives now and then)
// moves a note's drift by at most a cent, steady or with vibrato.
TEST (NoteTracker, OneStrayReadingBarelyMovesTheDrift)
{
    // Note 81 is an octave above the stray note 69; one case glides and one has vibrato.
    const std::vector<std::vector<Stretch>> notes {
        { { 101, 81, -10.0, 10.0 } },
        { { 150, 81, 0.0, NAN, 0.9f, 80.0, 6.0 } },
    };

    for (const auto& clean : notes)
        for (const int at : { 1, 40, 99 })
        {
            SCOPED_TRACE (at);
            // Splits the clean stretch at reading `at`: the first part keeps `at` readings and
            // ends on the cents of reading at - 1, one reading of note 69 takes the place of
            // reading at, and the rest runs on to the clean end. For at = 40 in the glide, the
            // first part runs -10 to -2.2, the stray and the rest begin at -1.8, and the rest's 60
            // readings end at 10.
            auto stray = clean;
            stray[0].count = at;
            const double to = std::isnan (clean[0].to) ? clean[0].from : clean[0].to;
            // The cents of reading at + 1, from the same straight line as the clean stretch.
            const double centsAt = clean[0].from + (to - clean[0].from) * (at + 1) / (clean[0].count - 1);
            stray[0].to = clean[0].from + (to - clean[0].from) * (at - 1) / (clean[0].count - 1);
            auto rest = clean[0];
            rest.count = clean[0].count - at - 1;
            rest.from = centsAt;
            stray.push_back ({ 1, 69, centsAt });
            stray.push_back (rest);

            // The clean and stray sequences must both give one note, and the stray may move drift
            // and centre by at most a cent.
            const auto expected = track (clean), got = track (stray);
            ASSERT_EQ (expected.size(), 1u);
            ASSERT_EQ (got.size(), 1u);
            EXPECT_NEAR (got[0].driftCents, expected[0].driftCents, 1.0);
            EXPECT_NEAR (got[0].centreCents, expected[0].centreCents, 1.0);
        }
}

TEST (NoteTracker, FollowsTheReferencePitchOfEachReading)
{
    NoteTracker tracker (secondsPerReading);

    for (int i = 0; i < 10; ++i)
    {
        AnalysedReading reading;
        reading.timeSeconds = i * secondsPerReading;
        reading.frequency = 440.0f;
        reading.confidence = 0.9f;
        // Each reading carries its own reference pitch, which takes the place of 440 Hz here.
        reading.a4 = 466;
        tracker.add (reading);
    }

    // Against A4 = 466 Hz, 440 Hz is G#4 (note 68) at +0,6 cents.
    const auto notes = tracker.finish();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].note, 68);
    EXPECT_NEAR (notes[0].centreCents, 0.6, 0.05);
    // The reported frequency stays the played one; only the note and cents follow the reading's
    // a4.
    EXPECT_NEAR (notes[0].frequency, 440.0, 0.001);
}
