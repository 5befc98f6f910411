// Confidence from periodicity and steadiness, the published reading and the
// history ring.
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Access = PitchAnalyserTestAccess;

// Publishes one frame per frequency with the given aperiodicity and returns
// the confidences.
std::vector<float> publishFrames (PitchAnalyser& analyser, const std::vector<double>& frequencies, double aperiodicity)
{
    std::vector<float> confidences;
    for (const double f : frequencies)
    {
        // setFrame writes the frequency and aperiodicity straight into the frame, bypassing the
        // sample path, so each publish () sees exactly these values.
        Access::setFrame (analyser, f, aperiodicity);
        analyser.publish();
        confidences.push_back (analyser.reading.confidence.load());
    }
    return confidences;
}

PitchAnalyser& prepared (PitchAnalyser& analyser)
{
    // Starts from an empty history and a zero reading; the analyser is returned so a call can be
    // passed straight to publishFrames.
    analyser.prepare (48000.0);
    analyser.resetPublication();
    return analyser;
}

TEST (Publication, ConfidenceSequences)
{
    // up2 is 2 cents above 440 Hz; step5 is the frequency ratio of 5 cents.
    const double up2 = 440.0 * std::pow (2.0, 2.0 / 1200.0);
    const double step5 = std::pow (2.0, 5.0 / 1200.0);

    struct Case
    {
        const char* name;
        std::vector<double> frequencies;
        double aperiodicity;
        std::vector<float> expected;
    };

    // The expected numbers factor as a ramp of a quarter per voiced reading up to four, times 1 -
    // 4 x aperiodicity (0.01 gives 0.96, 0.25 gives 0), times a steadiness factor: 0.8 for the
    // 2-cent alternation from the third reading (0.72 x 0.8 = 0.576), but 1 for a steady 5-cent
    // glide.
    const Case cases[] = {
        { "steady", std::vector<double> (6, 440.0), 0.01, { 0.24f, 0.48f, 0.72f, 0.96f, 0.96f, 0.96f } },
        { "alternating 2 cents", { 440.0, up2, 440.0, up2, 440.0 }, 0.01, { 0.24f, 0.48f, 0.576f, 0.768f, 0.768f } },
        { "gliding 5 cents a reading",
          { 440.0, 440.0 * step5, 440.0 * step5 * step5, 440.0 * std::pow (step5, 3.0) },
          0.0,
          { 0.25f, 0.5f, 0.75f, 1.0f } },
        { "aperiodic", std::vector<double> (5, 440.0), 0.25, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PitchAnalyser analyser;
        const auto confidences = publishFrames (prepared (analyser), c.frequencies, c.aperiodicity);
        // Stops before the loop indexes past either vector.
        ASSERT_EQ (confidences.size(), c.expected.size());
        for (size_t i = 0; i < confidences.size(); ++i)
            EXPECT_NEAR (confidences[i], c.expected[i], 2e-6f) << "reading " << i;
    }
}

// Irregular jumps of 10 cents or more on average leave no confidence.
TEST (Publication, JumpyRunLosesConfidence)
{
    PitchAnalyser analyser;
    // A 20-cent alternation, twice the average jump at which confidence reaches zero.
    const double up = 440.0 * std::pow (2.0, 20.0 / 1200.0);
    const auto confidences = publishFrames (prepared (analyser), { 440.0, up, 440.0, up, 440.0 }, 0.0);
    // By the fourth reading confidence is 0 while the frequency is still published, so losing
    // confidence does not silence the pitch.
    EXPECT_EQ (confidences[3], 0.0f);
    EXPECT_GT (analyser.reading.frequency.load(), 0.0f);
}

TEST (Publication, UnvoicedFrameResetsTheRun)
{
    PitchAnalyser analyser;
    // A frequency of 0 is an unvoiced frame; afterwards the ramp starts over at 0.24 and 0.48.
    auto confidences = publishFrames (prepared (analyser), { 440.0, 440.0, 440.0, 440.0, 0.0, 440.0, 440.0 }, 0.01);
    EXPECT_EQ (confidences[4], 0.0f);
    EXPECT_NEAR (confidences[5], 0.24f, 1e-6f);
    EXPECT_NEAR (confidences[6], 0.48f, 1e-6f);

    // The unvoiced frame published (0, 0).
    const auto unvoiced = analyser.history.entryBack (2);
    EXPECT_EQ (unvoiced.frequency, 0.0f);
    EXPECT_EQ (unvoiced.confidence, 0.0f);
}

// Over a long run the count of cents values folds back instead of growing,
// and the confidence is unchanged by it.
TEST (Publication, CentsCountStaysBoundedOverALongRun)
{
    PitchAnalyser analyser;
    prepared (analyser);
    const double up = 440.0 * std::pow (2.0, 2.0 / 1200.0);
    for (int i = 0; i < 100000; ++i)
    {
        Access::setFrame (analyser, i % 2 == 0 ? 440.0 : up, 0.01);
        analyser.publish();
        // The cents count is checked after every one of the 100000 publications, and the final
        // confidence must equal the short alternating run's 0.768.
        ASSERT_LE (Access::centsCount (analyser), 16);
    }
    EXPECT_NEAR (analyser.reading.confidence.load(), 0.768f, 1e-6f);
}

TEST (Publication, HistoryKeepsTheLast1024Readings)
{
    PitchAnalyser analyser;
    prepared (analyser);

    EXPECT_EQ (analyser.history.writeCount.load(), 0u);
    EXPECT_EQ (analyser.history.entryBack (0).frequency, 0.0f);
    EXPECT_EQ (analyser.history.entryBack (0).confidence, 0.0f);

    for (int i = 1; i <= 1030; ++i)
    {
        Access::setFrame (analyser, 100.0 + i, 0.01);
        analyser.publish();
    }

    // Readings 101 to 1130 Hz fill a 1024-entry ring; back 1023 is reading 1030 - 1023 = 7, and
    // any step back past the ring, even 0xffffffff, reads (0, 0) instead of wrapping around.
    EXPECT_EQ (analyser.history.writeCount.load(), 1030u);
    EXPECT_EQ (analyser.history.entryBack (0).frequency, 1130.0f);
    EXPECT_EQ (analyser.history.entryBack (1023).frequency, 107.0f); // the 7th reading ever
    EXPECT_EQ (analyser.history.entryBack (1024).frequency, 0.0f);
    EXPECT_EQ (analyser.history.entryBack (1024).confidence, 0.0f);
    EXPECT_EQ (analyser.history.entryBack (0xffffffffu).frequency, 0.0f);
}

// A new sample rate clears the live reading but keeps the history.
TEST (Publication, ResetKeepsHistoryAndClearsTheReading)
{
    PitchAnalyser analyser;
    prepared (analyser);
    for (int i = 0; i < 5; ++i)
    {
        Access::setFrame (analyser, 440.0, 0.0);
        analyser.publish();
    }

    analyser.prepare (44100.0);
    analyser.resetPublication();

    EXPECT_EQ (analyser.reading.frequency.load(), 0.0f);
    EXPECT_EQ (analyser.reading.confidence.load(), 0.0f);
    // 512 / 44100 is the hop of 128 decimated samples times the decimation of 4 at this rate.
    EXPECT_DOUBLE_EQ (analyser.secondsPerReading.load(), 512.0 / 44100.0);
    EXPECT_EQ (analyser.history.writeCount.load(), 5u);
    EXPECT_EQ (analyser.history.entryBack (0).frequency, 440.0f);
    // Five steady readings at aperiodicity 0 have reached full confidence.
    EXPECT_EQ (analyser.history.entryBack (0).confidence, 1.0f);

    // and the run of cents starts again
    Access::setFrame (analyser, 440.0, 0.01);
    analyser.publish();
    // 0.24 is the first step of the ramp, so the steadiness run really was reset.
    EXPECT_NEAR (analyser.reading.confidence.load(), 0.24f, 1e-6f);
}

// The first miss after a voiced run re-publishes the held frequency; with no
// lag found its confidence is 0. The second miss publishes no pitch.
TEST (Publication, HeldReadingAfterOneMiss)
{
    PitchAnalyser analyser;
    prepared (analyser);
    auto tone = test_signals::tone (440.0, 48000.0, 0.5);
    const std::vector<float> silence ((size_t) 48000, 0.0f);
    tone.insert (tone.end(), silence.begin(), silence.end());

    // Half a second of tone, then a second of silence.
    const auto readings = test_signals::run (analyser, tone);
    size_t lastVoiced = readings.size();
    // Walks back over the trailing unvoiced readings; lastVoiced ends one past the last nonzero
    // frequency.
    while (lastVoiced > 0 && readings[lastVoiced - 1].frequency == 0.0f)
        --lastVoiced;
    // More than ten voiced readings make held - 1 valid, and at least one trailing unvoiced
    // reading makes held + 1 valid.
    ASSERT_GT (lastVoiced, 10u);
    ASSERT_LT (lastVoiced, readings.size());
    const size_t held = lastVoiced - 1;

    // The last nonzero reading is the held one: the frequency repeats the one before it, but with
    // confidence 0.
    EXPECT_NEAR (readings[held].frequency, 440.0f, 3.0f);
    EXPECT_EQ (readings[held].frequency, readings[held - 1].frequency);
    EXPECT_EQ (readings[held].confidence, 0.0f);
    // The reading after the hold carries no pitch.
    EXPECT_EQ (readings[held + 1].confidence, 0.0f);
}
} // namespace
