// Turns the stream of readings of one file into held notes for the tuning
// report: runs of usable readings on one note, with short blips dropped and
// short interruptions bridged.
#pragma once

#include <cstdint>
#include <vector>

/** One published reading as the tool sees it after a processor block. */
struct AnalysedReading
{
    double timeSeconds = 0.0;   // time of the sample that completed the frame
    float frequency = 0.0f;     // Hz, 0 for no pitch
    float confidence = 0.0f;    // 0..1
    int a4 = 440;               // Hz, the processor's parameter when it was read
};

/** A note held long enough to be reported. */
struct HeldNote
{
    int note = 0;               // MIDI note number
    double startSeconds = 0.0;  // first reading of the note
    double endSeconds = 0.0;    // last reading of the note
    double medianCents = 0.0;   // against A4, over the note's usable readings
    double stableShare = 0.0;   // 0..1, share of those readings that were stable
    int readingCount = 0;
};

/** The report's blip rule, in seconds of readings:
    1. a run is a sequence of consecutive usable (stable or unstable) readings
       that all name the same note; a no-pitch reading or another note ends it;
    2. a run shorter than this is a blip and is dropped;
    3. a kept run that follows a kept run of the same note after a gap shorter
       than this (no-pitch readings, dropped blips) joins it as one note. */
constexpr double blipSeconds = 0.08;

class NoteTracker
{
public:
    explicit NoteTracker (double secondsPerReading);

    void add (const AnalysedReading& reading);

    /** Closes the open run and returns every held note, oldest first. */
    std::vector<HeldNote> finish();

private:
    struct Run
    {
        int note = 0;
        int64_t firstIndex = 0, lastIndex = 0;   // reading numbers within the file
        double startSeconds = 0.0, endSeconds = 0.0;
        std::vector<double> cents;
        int stableCount = 0;
    };

    void closeRun();
    void emitPending();
    bool lastsAtLeastBlip (int64_t readings) const;

    double secondsPerReading;
    int64_t readingIndex = 0;
    bool runOpen = false, pendingOpen = false;
    Run run, pending;
    std::vector<HeldNote> notes;
};
