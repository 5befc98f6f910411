// Preparation for a sample rate, the frame schedule and the silence gate.
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Access = PitchAnalyserTestAccess;

struct PreparedValues
{
    double sampleRate;
    int decimation;
    double decimatedRate;
    int minLag, lagCount, sumLength, ringLength;
    double lowPassCorner;
};

const PreparedValues preparedTable[] = {
    { 16000, 1, 16000, 8, 512, 512, 2048, 5000 },    { 18000, 2, 9000, 4, 301, 723, 4096, 3600 },
    { 22050, 2, 11025, 5, 369, 655, 4096, 4410 },    { 30000, 3, 10000, 5, 335, 689, 4096, 4000 },
    { 44100, 4, 11025, 5, 369, 655, 8192, 4410 },    { 48000, 4, 12000, 6, 401, 623, 8192, 4800 },
    { 88200, 7, 12600, 6, 421, 603, 8192, 5000 },    { 96000, 8, 12000, 6, 401, 623, 16384, 4800 },
    { 176400, 15, 11760, 5, 393, 631, 16384, 4704 }, { 192000, 16, 12000, 6, 401, 623, 32768, 4800 },
};

TEST (FrontEnd, PrepareDerivesDecimationLagsRingAndFilters)
{
    for (const auto& row : preparedTable)
    {
        SCOPED_TRACE (row.sampleRate);
        PitchAnalyser analyser;
        analyser.prepare (row.sampleRate);
        analyser.resetPublication();

        EXPECT_EQ (Access::decimation (analyser), row.decimation);
        EXPECT_DOUBLE_EQ (Access::decimatedRate (analyser), row.decimatedRate);
        EXPECT_EQ (Access::minLag (analyser), row.minLag);
        EXPECT_EQ (Access::lagCount (analyser), row.lagCount);
        EXPECT_EQ (Access::sumLength (analyser), row.sumLength);
        EXPECT_EQ (Access::lagCount (analyser) + Access::sumLength (analyser), 1024);
        EXPECT_EQ (Access::fullRateRingLength (analyser), row.ringLength);
        EXPECT_DOUBLE_EQ (analyser.secondsPerReading.load(), 128.0 * row.decimation / row.sampleRate);
    }
}

// Gain of the filter cascade for a sine of `frequency` once it has settled:
// the amplitude of the best-fitting sinusoid over the filtered ring, over 0.5.
double cascadeGain (double sampleRate, double frequency)
{
    PitchAnalyser analyser;
    analyser.prepare (sampleRate);
    const auto input = test_signals::tone (frequency, sampleRate, 1.0);
    for (const float x : input)
        analyser.pushSample (x);

    const auto output = Access::filteredSamples (analyser);
    const double omega = 2.0 * M_PI * frequency / sampleRate;
    const size_t first = input.size() - output.size();
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        const double s = std::sin (omega * (double) (first + i)), c = std::cos (omega * (double) (first + i));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += output[i] * s;
        yc += output[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return std::hypot (a, b) / 0.5;
}

// Both filters are Butterworth: 3.01 dB down at their corners (a fourth-order
// low-pass at 0.4 x the decimated rate, at most 5 kHz; a second-order
// high-pass at 20 Hz), flat between them.
TEST (FrontEnd, FilterCascadeIsDownThreeDecibelsAtItsCorners)
{
    for (const auto& row : preparedTable)
    {
        SCOPED_TRACE (row.sampleRate);
        EXPECT_NEAR (cascadeGain (row.sampleRate, row.lowPassCorner), std::sqrt (0.5), 1e-4);
        EXPECT_NEAR (cascadeGain (row.sampleRate, 20.0), std::sqrt (0.5), 1e-3);
        EXPECT_NEAR (cascadeGain (row.sampleRate, 440.0), 1.0, 1e-3);
    }
}

TEST (FrontEnd, RepreparingResizesTheRingZeroFilled)
{
    PitchAnalyser analyser;
    analyser.prepare (192000.0);
    EXPECT_EQ (Access::fullRateRingLength (analyser), 32768);
    analyser.prepare (44100.0);
    EXPECT_EQ (Access::fullRateRingLength (analyser), 8192);
    analyser.prepare (96000.0);
    EXPECT_EQ (Access::fullRateRingLength (analyser), 16384);
}

// The first frame comes when the decimated window is first full, then one
// every hop of 128 decimated samples.
TEST (FrontEnd, FramesFollowTheHopSchedule)
{
    struct Case
    {
        double sampleRate;
        int firstFrame, interval;
    };

    for (const auto& c : { Case { 48000.0, 4096, 512 }, Case { 16000.0, 1024, 128 }, Case { 44100.0, 4096, 512 } })
    {
        SCOPED_TRACE (c.sampleRate);
        PitchAnalyser analyser;
        analyser.prepare (c.sampleRate);

        const auto samples = test_signals::tone (220.0, c.sampleRate, 1.0);
        std::vector<int> frameSamples;
        for (size_t i = 0; i < samples.size(); ++i)
            if (analyser.pushSample (samples[i]))
                frameSamples.push_back ((int) i + 1);

        ASSERT_GE (frameSamples.size(), 3u);
        EXPECT_EQ (frameSamples[0], c.firstFrame);
        for (size_t k = 1; k < frameSamples.size(); ++k)
            EXPECT_EQ (frameSamples[k] - frameSamples[k - 1], c.interval);
    }
}

// A window whose peak is exactly the gate is silence; the next float up is not.
TEST (FrontEnd, SilenceGateIsInclusiveAtOneTenThousandth)
{
    for (const float peak : { 0.0001f, std::nextafter (0.0001f, 1.0f) })
    {
        SCOPED_TRACE (peak);
        PitchAnalyser analyser;
        analyser.prepare (16000.0);

        // 1023 zeros, then a 400 Hz sine with one sample exactly on its peak
        // written straight into the decimated ring, then the frame's last sample.
        for (int i = 0; i < 1023; ++i)
            ASSERT_FALSE (analyser.pushSample (0.0f));
        for (int k = 0; k < 1023; ++k)
            Access::setDecimatedSample (analyser, k, peak * (float) std::sin (2.0 * M_PI * k / 40.0 + M_PI / 2.0));
        Access::setDecimatedSample (analyser, 0, peak);

        ASSERT_TRUE (analyser.pushSample (0.0f));

        if (peak == 0.0001f)
        {
            EXPECT_EQ (Access::missCount (analyser), 1);
            EXPECT_EQ (Access::outputFrequency (analyser), 0.0);
            EXPECT_EQ (Access::aperiodicity (analyser), 1.0);
        }
        else
        {
            EXPECT_EQ (Access::missCount (analyser), 0);
            EXPECT_NEAR (Access::outputFrequency (analyser), 400.0, 1.0);
        }
    }
}

TEST (FrontEnd, OffsetDecaysThroughTheHighPassToUnvoicedFrames)
{
    PitchAnalyser analyser;
    analyser.prepare (48000.0);
    const std::vector<float> offset ((size_t) 48000 * 2, 0.5f);
    const auto readings = test_signals::run (analyser, offset);

    ASSERT_GT (readings.size(), 100u);
    // From half a second on the filtered offset is far below the gate.
    for (size_t i = 47; i < readings.size(); ++i)
    {
        EXPECT_EQ (readings[i].frequency, 0.0f) << i;
        EXPECT_EQ (readings[i].confidence, 0.0f) << i;
    }
}

// A host may announce any rate from 8 kHz to 768 kHz; a rate that is zero,
// negative or not finite is a host fault and must leave a working analyser.
TEST (FrontEnd, OddSampleRatesStayUsable)
{
    for (const double rate : { 8000.0, 11025.0, 384000.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        PitchAnalyser analyser;
        analyser.prepare (rate);
        analyser.resetPublication();
        const auto readings = test_signals::run (analyser, test_signals::tone (220.0, rate, 1.0, 4));
        ASSERT_FALSE (readings.empty());
        EXPECT_NEAR (test_signals::centsBetween (readings.back().frequency, 220.0), 0.0, 5.0);
        EXPECT_GE (readings.back().confidence, 0.6f);
    }

    for (const double rate :
         { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        PitchAnalyser analyser;
        analyser.prepare (rate);
        analyser.resetPublication();
        EXPECT_EQ (Access::decimation (analyser), 4);
        EXPECT_TRUE (std::isfinite (analyser.secondsPerReading.load()));
        const auto readings = test_signals::run (analyser, test_signals::tone (440.0, 48000.0, 0.5));
        ASSERT_FALSE (readings.empty());
        EXPECT_NEAR (readings.back().frequency, 440.0f, 0.5f);
    }
}
} // namespace
