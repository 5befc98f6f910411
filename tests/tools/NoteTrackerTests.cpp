// The blip rule of the report, on hand-made reading sequences.
#include <gtest/gtest.h>

#include "NoteTracker.h"
#include "ToolTestSupport.h"

namespace
{
constexpr double secondsPerReading = 0.01;   // so 8 readings reach the 80 ms limit

// A stretch of identical readings: `count` readings of `note` at `cents`, with
// the given confidence (0.9 stable, 0.4 unstable, 0.1 or frequency 0 no pitch).
struct Stretch
{
    int count;
    int note;          // 0: no pitch (frequency 0)
    double cents;
    float confidence;
};

struct ExpectedNote
{
    int note;
    double startSeconds, endSeconds;
    double medianCents;
    double stableShare;
};

struct BlipCase
{
    const char* what;
    std::vector<Stretch> readings;
    std::vector<ExpectedNote> notes;
};

std::vector<HeldNote> track (const std::vector<Stretch>& stretches)
{
    NoteTracker tracker (secondsPerReading);
    int index = 0;

    for (const auto& stretch : stretches)
    {
        for (int i = 0; i < stretch.count; ++i, ++index)
        {
            AnalysedReading reading;
            reading.timeSeconds = index * secondsPerReading;
            reading.frequency = stretch.note == 0 ? 0.0f : (float) tooltest::frequencyOf (stretch.note, stretch.cents);
            reading.confidence = stretch.note == 0 ? 0.0f : stretch.confidence;
            tracker.add (reading);
        }
    }

    return tracker.finish();
}

const BlipCase blipCases[] = {
    { "a held note", { { 20, 69, 2.0, 0.9f } }, { { 69, 0.0, 0.19, 2.0, 1.0 } } },
    { "a run of 7 readings is a blip", { { 7, 69, 0.0, 0.9f } }, {} },
    { "a run of 8 readings is a note", { { 8, 69, 0.0, 0.9f } }, { { 69, 0.0, 0.07, 0.0, 1.0 } } },
    { "a blip of another note inside a note is dropped and the note bridged",
      { { 20, 69, 0.0, 0.9f }, { 3, 70, 0.0, 0.9f }, { 20, 69, 0.0, 0.9f } },
      { { 69, 0.0, 0.42, 0.0, 1.0 } } },
    { "a dropout of 7 readings is bridged",
      { { 20, 57, -5.0, 0.9f }, { 7, 0, 0.0, 0.0f }, { 20, 57, -5.0, 0.9f } },
      { { 57, 0.0, 0.46, -5.0, 1.0 } } },
    { "a pause of 8 readings separates two notes",
      { { 20, 57, 0.0, 0.9f }, { 8, 0, 0.0, 0.0f }, { 20, 57, 0.0, 0.9f } },
      { { 57, 0.0, 0.19, 0.0, 1.0 }, { 57, 0.28, 0.47, 0.0, 1.0 } } },
    { "readings below 0.2 confidence count as no pitch",
      { { 20, 57, 0.0, 0.9f }, { 10, 57, 0.0, 0.1f }, { 20, 57, 0.0, 0.9f } },
      { { 57, 0.0, 0.19, 0.0, 1.0 }, { 57, 0.30, 0.49, 0.0, 1.0 } } },
    { "a long enough different note in between is a note of its own",
      { { 20, 69, 0.0, 0.9f }, { 8, 71, 0.0, 0.9f }, { 20, 69, 0.0, 0.9f } },
      { { 69, 0.0, 0.19, 0.0, 1.0 }, { 71, 0.20, 0.27, 0.0, 1.0 }, { 69, 0.28, 0.47, 0.0, 1.0 } } },
    { "unstable readings belong to the note and lower its stable share",
      { { 10, 64, -12.0, 0.4f }, { 30, 64, -12.0, 0.9f } },
      { { 64, 0.0, 0.39, -12.0, 0.75 } } },
    { "the median ignores a short excursion within the note",
      { { 15, 61, 25.0, 0.9f }, { 4, 61, 45.0, 0.9f }, { 15, 61, 24.0, 0.9f } },
      { { 61, 0.0, 0.33, 25.0, 1.0 } } },
    { "a note at the very end is reported", { { 5, 0, 0.0, 0.0f }, { 9, 45, 0.0, 0.6f } },
      { { 45, 0.05, 0.13, 0.0, 1.0 } } },
};
} // namespace

TEST (NoteTracker, FollowsTheBlipRule)
{
    for (const auto& c : blipCases)
    {
        SCOPED_TRACE (c.what);
        const auto notes = track (c.readings);
        ASSERT_EQ (notes.size(), c.notes.size());

        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].note, c.notes[i].note);
            EXPECT_NEAR (notes[i].startSeconds, c.notes[i].startSeconds, 1.0e-9);
            EXPECT_NEAR (notes[i].endSeconds, c.notes[i].endSeconds, 1.0e-9);
            EXPECT_NEAR (notes[i].medianCents, c.notes[i].medianCents, 0.01);
            EXPECT_NEAR (notes[i].stableShare, c.notes[i].stableShare, 1.0e-9);
        }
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
        reading.a4 = 466;
        tracker.add (reading);
    }

    // Against A4 = 466 Hz, 440 Hz is G#4 (note 68) at +0,6 cents.
    const auto notes = tracker.finish();
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].note, 68);
    EXPECT_NEAR (notes[0].medianCents, 0.6, 0.05);
}
