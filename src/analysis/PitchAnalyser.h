// The pitch analysis engine: turns a stream of conditioned mono samples into
// pitch readings with a confidence, and publishes them lock-free to readers on
// other threads. Plain C++17, no framework dependency.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** One second-order section in transposed direct form II. Coefficients are
    already divided by a0. */
struct Biquad
{
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

/** The latest reading: frequency in Hz (0 = no pitch) and confidence 0..1.
    Two separate atomics; a reader may pair a new frequency with the previous
    confidence. */
struct PublishedReading
{
    std::atomic<float> frequency { 0.0f };
    std::atomic<float> confidence { 0.0f };
};

/** A (frequency, confidence) pair read back from the history. */
struct HistoryEntry
{
    float frequency = 0.0f;
    float confidence = 0.0f;
};

/** Ring of the last 1024 published readings. The audio thread is the only
    writer; any thread may read newest-first through entryBack. Entries are
    relaxed atomics so that a reader racing the writer reads a whole float. */
struct ReadingHistory
{
    static constexpr uint32_t historySize = 1024;

    std::array<std::atomic<float>, historySize> frequency {};
    std::array<std::atomic<float>, historySize> confidence {};
    std::atomic<uint32_t> writeCount { 0 };

    /** [any thread] The reading i steps before the newest (0 = newest), or
        (0, 0) beyond what has been written or beyond the ring. */
    HistoryEntry entryBack (uint32_t i) const noexcept;

    /** [any thread] The same as of the moment writeCount was `written` (a
        value read from it): the reading i steps before the written-th.
        Right while fewer than historySize - i readings followed it. */
    HistoryEntry entryBack (uint32_t i, uint32_t written) const noexcept;

    /** [audio thread] Appends one entry and then publishes it by incrementing
        writeCount. */
    void append (float frequencyHz, float confidenceValue) noexcept;
};

class PitchAnalyser
{
public:
    static constexpr int windowSize = 1024; // decimated samples per frame
    static constexpr int hopSize = 128;     // decimated samples between frames
    static constexpr int decimatedRingSize = 2048;
    static constexpr int maxLagCount = 512;

    /** The refinement searches the coarse period +- (D + 1) full-rate samples
        at a decimation D, 2 D + 3 lags, in a table of this many; where that
        band does not fit (D from 39, sample rates from about 462 kHz) the
        coarse period stands, which reads several cents sharp. */
    static constexpr int maxRefinementLags = 80;
    static constexpr bool refinesPeriodAt (int decimation) noexcept { return 2 * decimation + 3 < maxRefinementLags; }

    PitchAnalyser();

    /** [stopped] Derives decimation, lag range, ring length and filters from
        the sample rate and clears the analysis state. The only call that
        allocates. A rate that is not finite and positive is a host fault and
        is treated as 48000 Hz. */
    void prepare (double newSampleRate);

    /** [audio thread] Takes one conditioned sample (finite, within +-100).
        Returns true when this sample completed a hop and a frame was
        analysed; the caller then calls publish(). */
    bool pushSample (float x) noexcept;

    /** [audio thread] Turns the latest frame into a confidence and publishes
        the reading and a new history entry. */
    void publish() noexcept;

    /** [stopped] Stores secondsPerReading for the prepared rate, clears the
        run of cents and publishes (0, 0). Leaves the history alone. */
    void resetPublication() noexcept;

    /** [stopped] Whether the prepared rate refines the coarse period. */
    bool refinesPeriod() const noexcept { return refinesPeriodAt (decimation); }

    // Read by the user-interface threads.
    PublishedReading reading;
    std::atomic<double> secondsPerReading { 0.0 };
    ReadingHistory history;

private:
    friend struct PitchAnalyserTestAccess;

    void designFilters() noexcept;

    /** The coarse period of the frame in decimated samples (-1 when no lag
        dips under the threshold), and whether its dip was still falling at
        the longest lag. Sets the aperiodicity. */
    struct CoarsePeriod
    {
        double decimatedLag = -1.0;
        bool dipContinuesPastRange = false;
    };

    CoarsePeriod findCoarsePeriod() noexcept;
    void estimatePeriod() noexcept;
    void acceptFrequency (double frequency) noexcept;
    void handleMiss() noexcept;
    /** What a caller of refineLag reads: the period alone (its quality is
        left at 1), or only whether the quality is under the threshold (then a
        period whose quality is provably above it may come back as -1). */
    enum class RefineUse
    {
        periodOnly,
        matchTest
    };

    double refineLag (double lag, double& quality, RefineUse use) noexcept;
    /** Whether the signal repeats at `lag` full-rate samples: a refined
        period there with a quality under the threshold. */
    bool matchesAt (double lag) noexcept;
    void computeDifferencesUpTo (int lag) noexcept;

    double sampleRate = 48000.0;
    double decimatedRate = 12000.0;
    int decimation = 4;
    int decimationPhase = 0;
    int minLag = 6;
    int lagCount = 401;
    int sumLength = 623;
    Biquad highPass, lowPass1, lowPass2;
    std::array<float, decimatedRingSize> decimatedRing {};
    std::array<float, windowSize> analysisWindow {};
    std::array<double, maxLagCount + 1> normalisedDifference {};
    std::vector<float> fullRateRing;
    int decimatedWritePos = 0;
    int fullRateWritePos = 0;
    int decimatedFill = 0;
    int hopCounter = 0;
    std::array<double, 3> recentFrequencies {};
    int recentWritePos = 0;
    int recentCount = 0;
    int missCount = 0;
    double outputFrequency = 0.0;
    double aperiodicity = 1.0;
    std::array<double, 8> recentCents {};
    int centsCount = 0;

    // Working storage of the estimator, sized once so that no frame allocates.
    uint32_t fullRateMask = 0;
    std::array<double, windowSize + 64> windowAsDouble {}; // padded for whole lag blocks
    std::array<double, maxLagCount + 64> differences {};
    int differencesComputed = 0; // d(1) .. d(differencesComputed) are valid
    double differenceRunningSum = 0.0;
    std::vector<float> refineSpan; // linear copy of the ring stretch refineLag reads

    // Off only in tests: every shortcut above that must not change a result
    // (the coarse function computed only as far as needed, the refinement's
    // pruning and early exits, the vectorised sums) gives way to plain loops.
    bool shortcuts = true;
};
