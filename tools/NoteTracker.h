// Turns the stream of readings of one file into held notes for the tuning
// report: phrases cut at pauses and attacks, each followed by the centre of
// its pitch so that vibrato stays one note and a new pitch starts another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** One published reading as the tool sees it after a processor block. */
struct AnalysedReading
{
    double timeSeconds = 0.0; // time of the sample that completed the frame
    float frequency = 0.0f;   // Hz, 0 for no pitch
    float confidence = 0.0f;  // 0..1
    int a4 = 440;             // Hz, the processor's parameter when it was read
    float levelDb = 0.0f;     // RMS of the analysed mix over the block that ended at this reading, dBFS
};

/** A note held long enough to be reported. */
struct HeldNote
{
    int note = 0;              // MIDI note number, nearest to the centre
    double startSeconds = 0.0; // first reading of the note
    double endSeconds = 0.0;   // last reading of the note
    double centreCents = 0.0;  // centre of the note's pitch against its equal-tempered note (vibrato removed)
    double frequency = 0.0;    // Hz, the centre as a frequency
    double lowestCents = 0.0;  // 5th percentile of the readings, against the same note
    double highestCents = 0.0; // 95th percentile
    double driftCents = 0.0;   // change of the centre from the note's start to its end (robust straight line)
    double stableShare = 0.0;  // 0..1, share of the note's usable readings that were stable
    int readingCount = 0;
    int a4 = 440;
};

/** The constants of the note rule, written out in --help and the README. */
namespace noterule
{
constexpr double pauseSeconds = 0.08;          // no-pitch stretch that ends a phrase
constexpr double minimumNoteSeconds = 0.04;    // shorter stretches are merged or dropped
constexpr double centreWindowSeconds = 0.125;  // half-width of the centre's running median
constexpr double switchSemitones = 0.6;        // how far the centre must move to name a new note
constexpr double attackRiseDb = 6.0;           // level rise that counts as an attack
constexpr int attackLookBackReadings = 3;      // ...measured against the quietest of this many windows
constexpr double levelWindowSeconds = 0.035;   // the level is the mean power over this long, or a period
constexpr double tremoloLookBackSeconds = 0.2; // a fall this recent before a rise is a tremolo's swing
constexpr double attackJoinSeconds = 0.1;      // an attack this soon after a note's start is part of it
constexpr double attackFloorDb = -60.0;        // attacks quieter than this are ignored
constexpr double attackSpacingSeconds = 0.05;
constexpr int attackDelayReadings = 4; // half the analyser's frame of 8 readings
} // namespace noterule

class NoteTracker
{
public:
    explicit NoteTracker (double secondsPerReading);

    void add (const AnalysedReading& reading);

    /** Returns every held note of the readings added so far, oldest first. */
    std::vector<HeldNote> finish();

private:
    struct Point
    {
        double time;
        double pitch;        // continuous note number (69 = A4), NaN when not usable
        float levelDb;       // over the reading's own block
        float windowLevelDb; // over the last levelWindowSeconds or more
        bool stable;
        bool stray = false; // far from the pitch around it (an octave error): left out of the figures
        bool attack;
        size_t attackAt; // the reading where the level jumped, when attack
        int a4;
    };

    /** Readings of one note: its run of points. */
    struct Run
    {
        int label; // the note named
        std::vector<size_t> indices;
    };

    /** The pitches that make a note's figures, their times, and how many of
        its readings were stable. */
    struct NotePitches
    {
        std::vector<double> pitches, times;
        int stableCount = 0;
    };

    // The stages of a reading: the level over a window of at least a period,
    // then whether it starts an attack.
    size_t levelWindowReadings() const;
    float windowLevelDb (float levelDb, size_t windowReadings) const;
    void markAttack (Point& point, size_t windowReadings);

    // The stages of a phrase: the centre of its pitch, the notes it names,
    // their runs with the short ones merged, and each run's figures.
    void analysePhrase (size_t first, size_t end);
    void findCentres (const std::vector<size_t>& usable, std::vector<double>& centres, std::vector<double>& medians);
    std::vector<int> nameNotes (const std::vector<size_t>& usable, const std::vector<double>& centres,
                                const std::vector<double>& medians) const;
    static std::vector<Run> runsOf (const std::vector<size_t>& usable, const std::vector<int>& labels);
    void mergeShortRuns (std::vector<Run>& runs) const;
    NotePitches pitchesOf (const std::vector<size_t>& indices) const;
    void emitNote (const std::vector<size_t>& indices);
    bool lasts (size_t readings, double seconds) const;

    double secondsPerReading;
    std::vector<Point> points;
    std::vector<HeldNote> notes;
    double lastAttackTime = -1.0e9;
};
