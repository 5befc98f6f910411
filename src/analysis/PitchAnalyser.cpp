#include "PitchAnalyser.h"

#include "DifferenceKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double targetDecimatedRate = 12000.0;   // [Hz] analysis rate the decimation aims at
constexpr double lowestFrequency = 29.0;          // [Hz] accepted range of readings
constexpr double highestFrequency = 2050.0;       // [Hz]
constexpr double lowestSearchedFrequency = 30.0;  // [Hz] sets the largest coarse lag
constexpr double highestSearchedFrequency = 2000.0; // [Hz] sets the smallest coarse lag
constexpr double threshold = 0.15;                // normalised difference that counts as periodic
constexpr float silencePeak = 0.0001f;            // window peak at or below this is silence
constexpr double highPassHz = 20.0;               // [Hz] rumble and offset removal
constexpr double twoPiTimes20 = 125.66370614359172; // 2 pi x 20 Hz
constexpr double maxLowPassHz = 5000.0;           // [Hz]
constexpr double twoPi = 6.283185307179586;
constexpr int refineTableSize = 80;               // most candidate lags refineLag evaluates

// The highest rate prepare takes literally: no interface runs faster, and it
// keeps the full-rate ring within a few megabytes and every index within int.
constexpr double maxSampleRate = 10.0e6;          // [Hz]

void designHighPass (Biquad& section, double omega) noexcept
{
    const double alpha = std::sin (omega) / 1.41421356;
    const double cosOmega = std::cos (omega);
    const double a0 = 1.0 + alpha;
    section.b0 = (1.0 + cosOmega) / 2.0 / a0;
    section.b1 = -(1.0 + cosOmega) / a0;
    section.b2 = section.b0;
    section.a1 = -2.0 * cosOmega / a0;
    section.a2 = (1.0 - alpha) / a0;
}

void designLowPass (Biquad& section, double omega, double qualityDivisor) noexcept
{
    const double alpha = std::sin (omega) / qualityDivisor;
    const double cosOmega = std::cos (omega);
    const double a0 = 1.0 + alpha;
    section.b0 = (1.0 - cosOmega) / 2.0 / a0;
    section.b1 = (1.0 - cosOmega) / a0;
    section.b2 = section.b0;
    section.a1 = -2.0 * cosOmega / a0;
    section.a2 = (1.0 - alpha) / a0;
}

uint32_t nextPowerOfTwo (uint32_t atLeast) noexcept
{
    uint32_t length = 1;
    while (length < atLeast)
        length <<= 1;
    return length;
}

double medianOfThree (double a, double b, double c) noexcept
{
    return std::max (std::min (a, b), std::min (std::max (a, b), c));
}
} // namespace

//==============================================================================
HistoryEntry ReadingHistory::entryBack (uint32_t i) const noexcept
{
    const uint32_t written = writeCount.load();

    if (i < written && i < historySize)
    {
        const uint32_t index = (written - 1u - i) % historySize;
        return { frequency[index].load (std::memory_order_relaxed),
                 confidence[index].load (std::memory_order_relaxed) };
    }

    return {};
}

void ReadingHistory::append (float frequencyHz, float confidenceValue) noexcept
{
    const uint32_t index = writeCount.load() % historySize;
    frequency[index].store (frequencyHz, std::memory_order_relaxed);
    confidence[index].store (confidenceValue, std::memory_order_relaxed);
    writeCount.fetch_add (1u);
}

//==============================================================================
PitchAnalyser::PitchAnalyser() = default;

void PitchAnalyser::prepare (double newSampleRate)
{
    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0)
        newSampleRate = 48000.0;

    newSampleRate = std::min (newSampleRate, maxSampleRate);

    // 1) the rates
    sampleRate = newSampleRate;
    decimation = (int) std::lround (sampleRate / targetDecimatedRate);
    if (decimation < 2)
        decimation = 1;
    decimatedRate = sampleRate / decimation;

    // 2) the coarse lag range: 2000 Hz down to 30 Hz at the decimated rate
    minLag = (int) std::floor (decimatedRate / highestSearchedFrequency);
    if (minLag < 3)
        minLag = 2;
    const int longestLag = std::min ((int) std::ceil (decimatedRate / lowestSearchedFrequency), maxLagCount - 1);
    lagCount = longestLag + 1;
    sumLength = windowSize - 1 - longestLag;

    // 3) the full-rate ring holds what refineLag reads: 1028 decimated periods
    const uint32_t ringLength = nextPowerOfTwo ((uint32_t) (1028 * decimation + 8));
    fullRateRing.assign (ringLength, 0.0f);
    fullRateMask = ringLength - 1u;
    refineSpan.assign (ringLength + difference_kernels::fineBlock, 0.0f);

    // 4) filters
    designFilters();

    // 5) clear the analysis state
    decimatedRing.fill (0.0f);
    decimationPhase = 0;
    decimatedWritePos = 0;
    fullRateWritePos = 0;
    decimatedFill = 0;
    hopCounter = 0;
    recentFrequencies.fill (0.0);
    recentWritePos = 0;
    recentCount = 0;
    missCount = 0;
    outputFrequency = 0.0;
    aperiodicity = 1.0;
    for (auto* section : { &highPass, &lowPass1, &lowPass2 })
        section->z1 = section->z2 = 0.0;
}

void PitchAnalyser::designFilters() noexcept
{
    highPassCorner = highPassHz;
    double highPassOmega = twoPiTimes20 / sampleRate;

    if (0.49 * sampleRate < highPassHz)
    {
        highPassCorner = 0.49 * sampleRate;
        highPassOmega = twoPi * highPassCorner / sampleRate;
    }

    designHighPass (highPass, highPassOmega);

    // A fourth-order Butterworth low-pass at 0.4 x the decimated rate, at most
    // 5 kHz, keeps what the decimation would fold down out of the frame.
    const double r = 0.4 * decimatedRate < maxLowPassHz ? 0.4 * decimatedRate : maxLowPassHz;
    lowPassCorner = r < 1.0 ? 1.0 : std::min (0.49 * sampleRate, r);
    const double lowPassOmega = twoPi * lowPassCorner / sampleRate;
    designLowPass (lowPass1, lowPassOmega, 1.0824);
    designLowPass (lowPass2, lowPassOmega, 2.61312);
}

bool PitchAnalyser::pushSample (float x) noexcept
{
    // 1) filter in double precision
    const float v = (float) lowPass2.process (lowPass1.process (highPass.process ((double) x)));

    // 2) full-rate ring
    fullRateRing[(size_t) fullRateWritePos] = v;
    fullRateWritePos = (int) ((uint32_t) (fullRateWritePos + 1) & fullRateMask);

    // 3) decimate: every D-th sample goes on
    if (++decimationPhase < decimation)
        return false;
    decimationPhase = 0;

    // 4) decimated ring
    decimatedRing[(size_t) decimatedWritePos] = v;
    decimatedWritePos = (decimatedWritePos + 1) & (decimatedRingSize - 1);

    // 5) schedule: one frame every hop, once a whole window is there
    const int fillBefore = decimatedFill;
    if (fillBefore < decimatedRingSize)
        ++decimatedFill;

    if (hopCounter++ < hopSize - 1)
        return false;
    hopCounter = 0;

    if (fillBefore < windowSize - 1)
        return false;

    // 6) the latest window, oldest first, and its peak
    float peak = 0.0f;
    for (int k = 0; k < windowSize; ++k)
    {
        const float sample = decimatedRing[(size_t) ((decimatedWritePos + windowSize + k) & (decimatedRingSize - 1))];
        analysisWindow[(size_t) k] = sample;
        peak = std::max (peak, std::abs (sample));
    }

    // 7) until a lag says otherwise, the frame is aperiodic
    aperiodicity = 1.0;

    // 8) silence gate
    if (! (peak > silencePeak))
        handleMiss();
    else
        estimatePeriod();

    return true;
}

//==============================================================================
void PitchAnalyser::computeDifferencesUpTo (int lag) noexcept
{
    // d(tau) is computed a block of lags at a time, only as far as the search
    // needs it; the running sum takes the lags in increasing order, so the
    // normalised values are those of computing every lag first.
    while (differencesComputed < lag)
    {
        const int firstLag = differencesComputed + 1;
        difference_kernels::squaredDifferences (windowAsDouble.data(), firstLag, sumLength,
                                                differences.data() + firstLag);

        const int lastLag = std::min (firstLag + difference_kernels::coarseBlock - 1, lagCount);

        for (int tau = firstLag; tau <= lastLag; ++tau)
        {
            const double d = differences[(size_t) tau];
            differenceRunningSum += d;
            normalisedDifference[(size_t) tau] = differenceRunningSum > 0.0 ? d * tau / differenceRunningSum : 1.0;
        }

        differencesComputed = lastLag;
    }
}

void PitchAnalyser::estimatePeriod() noexcept
{
    const int T = lagCount;

    for (int k = 0; k < windowSize; ++k)
        windowAsDouble[(size_t) k] = (double) analysisWindow[(size_t) k];

    normalisedDifference[0] = 1.0;
    differencesComputed = 0;
    differenceRunningSum = 0.0;

    // 1) threshold: the first lag whose normalised difference is under 0.15
    int tau = -1;
    for (int candidate = minLag; candidate <= T - 1; ++candidate)
    {
        computeDifferencesUpTo (candidate);
        if (normalisedDifference[(size_t) candidate] < threshold)
        {
            tau = candidate;
            break;
        }
    }

    if (tau < 0)
        return handleMiss();

    // 2) descent to the bottom of that dip
    for (;;)
    {
        if (tau >= T - 1)
            break;
        computeDifferencesUpTo (tau + 1);
        if (! (normalisedDifference[(size_t) tau + 1] < normalisedDifference[(size_t) tau]))
            break;
        ++tau;
    }

    computeDifferencesUpTo (tau + 1);

    // A dip still falling at the last lag belongs to a tone below the range.
    const bool dipContinuesPastRange = tau == T - 1
                                    && normalisedDifference[(size_t) T] < normalisedDifference[(size_t) T - 1];

    // 3) parabolic interpolation of the dip
    const double cMinus = normalisedDifference[(size_t) tau - 1];
    const double c0 = normalisedDifference[(size_t) tau];
    const double cPlus = normalisedDifference[(size_t) tau + 1];
    const double den = 2.0 * (2.0 * c0 - cPlus - cMinus);
    double offset = std::abs (den) > 1e-12 ? (cPlus - cMinus) / den : 0.0;
    offset = std::clamp (offset, -1.0, 1.0);

    // 4) aperiodicity at the interpolated bottom of the dip, not at the integer lag
    const double a = (cPlus + cMinus - 2.0 * c0) / 2.0;
    const double b = (cPlus - cMinus) / 2.0;
    const double atBottom = std::min (c0, c0 + b * offset + a * (offset * offset));
    aperiodicity = atBottom < 0.0 ? 0.0 : atBottom;

    // 5) coarse period in decimated and full-rate samples
    const double p = tau + offset;
    const double coarseLag = decimation * p;

    // 6) fine period on the full-rate ring
    // Nothing reads this call's quality, so its energy sum is skipped.
    double quality = 1.0;
    double refined = refineLag (coarseLag, quality, RefineUse::periodOnly);

    if (refined < 0.0 && dipContinuesPastRange)
        return handleMiss();

    if (refined > 0.0)
    {
        // A tone above the range matches its own period at a half or a third
        // of the refined lag: that refined lag is a subharmonic.
        if (sampleRate / (0.5 * refined) > highestFrequency)
        {
            double q = 1.0;
            if (refineLag (0.5 * refined, q, RefineUse::matchTest) > 0.0 && q < threshold)
                return handleMiss();
        }

        if (sampleRate / (refined / 3.0) > highestFrequency)
        {
            double q = 1.0;
            if (refineLag (refined / 3.0, q, RefineUse::matchTest) > 0.0 && q < threshold)
                return handleMiss();
        }

        // 7) half-period check guards the octave
        if (sampleRate / (0.5 * refined) <= highestFrequency)
        {
            double halfQuality = 1.0;
            const double half = refineLag (0.5 * refined, halfQuality, RefineUse::matchTest);
            if (half > 0.0 && halfQuality < threshold)
                refined = half;
        }
    }

    // 8) frequency, and the range it must lie in
    const double frequency = refined > 0.0 ? sampleRate / refined : decimatedRate / p;

    if (! (frequency >= lowestFrequency && frequency <= highestFrequency))
        return handleMiss();

    acceptFrequency (frequency);
}

void PitchAnalyser::acceptFrequency (double frequency) noexcept
{
    missCount = 0;
    recentFrequencies[(size_t) recentWritePos] = frequency;
    recentWritePos = (recentWritePos + 1) % 3;

    const int previousCount = recentCount;
    recentCount = std::min (previousCount, 2) + 1;

    if (previousCount < 2)
        outputFrequency = frequency;
    else
        outputFrequency = medianOfThree (recentFrequencies[0], recentFrequencies[1], recentFrequencies[2]);
}

void PitchAnalyser::handleMiss() noexcept
{
    // Only "first miss or not" matters, so the count saturates.
    const int previousMisses = missCount;
    if (missCount < 2)
        ++missCount;

    if (previousMisses > 0)
    {
        outputFrequency = 0.0;
        recentCount = 0;
    }
}

double PitchAnalyser::refineLag (double lag, double& quality, RefineUse use) noexcept
{
    quality = 1.0;

    // 1) the band of full-rate lags around the estimate
    int lo = (int) std::floor (lag) - decimation - 1;
    if (lo < 3)
        lo = 2;
    const int hi = (int) std::ceil (lag) + decimation + 1;

    if (hi - lo > refineTableSize - 1 || hi < lo)
        return -1.0;

    // 2) a linear copy of the stretch the sums read, ending at the newest sample
    const int terms = decimation * sumLength;
    const uint32_t start = (uint32_t) (fullRateWritePos - terms - hi);
    const int spanLength = terms + hi + difference_kernels::fineBlock;
    for (int i = 0; i < spanLength; ++i)
        refineSpan[(size_t) i] = fullRateRing[(size_t) ((start + (uint32_t) i) & fullRateMask)];

    const float* y = refineSpan.data();

    // 3) squared differences of the candidate lags, in groups of four lags
    constexpr int groupSize = 4;
    constexpr int groupsPerCall = difference_kernels::fineBlock / groupSize;
    double e[refineTableSize + difference_kernels::fineBlock] {};
    bool complete[(refineTableSize + difference_kernels::fineBlock) / groupSize] {};
    const int candidates = hi - lo + 1;
    const int groupCount = (candidates + groupSize - 1) / groupSize;
    const int firstTerms = terms / 8;

    const auto accumulate = [&] (int firstGroup, int endGroup, int beginTerm, int endTerm)
    {
        for (int g = firstGroup; g < endGroup; g += groupsPerCall)
        {
            const int lags = std::min (groupsPerCall, endGroup - g) * groupSize;
            difference_kernels::accumulateSinglePrecisionDifferences (y, lo + g * groupSize, lags, beginTerm, endTerm,
                                                                      e + g * groupSize);
        }
    };

    const auto completeGroups = [&] (int firstGroup, int endGroup)
    {
        accumulate (firstGroup, endGroup, firstTerms, terms);
        for (int g = firstGroup; g < endGroup; ++g)
            complete[g] = true;
    };

    // Every sum starts with the same first stretch of terms. Sums of squares
    // only grow as terms are added (in floating point too), so a partial sum
    // is a lower bound of the whole.
    accumulate (0, groupCount, 0, firstTerms);

    if (use == RefineUse::matchTest)
    {
        // The caller only asks whether the quality comes out under the
        // threshold. The energy of the two stretches is at most twice that of
        // the whole span; once every partial sum is past threshold x that
        // bound, the answer is no.
        const double energyBound = 2.0 * difference_kernels::sumOfSquaresAnyOrder (y, terms + hi) * 1.001;
        if (*std::min_element (e, e + candidates) > threshold * energyBound)
            return -1.0;
    }

    // Finish the group of the smallest partial sum first. A lag whose partial
    // sum already exceeds a finished sum cannot be the smallest, so only the
    // groups that still hold a contender are finished.
    const int leader = (int) (std::min_element (e, e + candidates) - e);
    completeGroups (leader / groupSize, leader / groupSize + 1);

    double bestFinished = e[leader / groupSize * groupSize];
    for (int i = leader / groupSize * groupSize; i < std::min (candidates, (leader / groupSize + 1) * groupSize); ++i)
        bestFinished = std::min (bestFinished, e[i]);

    const auto holdsContender = [&] (int g)
    {
        for (int i = g * groupSize; i < std::min (candidates, (g + 1) * groupSize); ++i)
            if (e[i] <= bestFinished)
                return true;
        return false;
    };

    for (int g = 0; g < groupCount;)
    {
        if (complete[g] || ! holdsContender (g))
        {
            ++g;
            continue;
        }

        int end = g + 1;
        while (end < groupCount && ! complete[end] && holdsContender (end))
            ++end;

        completeGroups (g, end);
        g = end;
    }

    // 4) the best candidate; the first wins a tie. Unfinished lags are known
    //    to be larger than the smallest, so they never win nor tie.
    int best = -1;
    for (int i = 0; i < candidates; ++i)
        if (complete[i / groupSize] && (best < 0 || e[i] < e[best]))
            best = i;

    if (best <= 0 || best == candidates - 1)
        return -1.0;

    // The interpolation needs both neighbours whole.
    for (const int neighbour : { best - 1, best + 1 })
        if (! complete[neighbour / groupSize])
            completeGroups (neighbour / groupSize, neighbour / groupSize + 1);

    const int bestLag = lo + best;

    // 5) quality: the residual relative to the energy of both stretches
    if (use == RefineUse::matchTest)
    {
        double energy = 0.0;
        for (int j = 0; j < terms; ++j)
        {
            const double current = (double) y[j];
            const double lagged = (double) y[j + bestLag];
            energy += current * current + lagged * lagged;
        }

        quality = energy > 0.0 ? e[best] / energy : 1.0;
    }

    // 6) parabolic interpolation
    const double den = e[best - 1] - 2.0 * e[best] + e[best + 1];
    double offset = 0.0;
    if (den > 0.0)
        offset = std::clamp (0.5 * (e[best - 1] - e[best + 1]) / den, -0.5, 0.5);

    return bestLag + offset;
}

//==============================================================================
void PitchAnalyser::publish() noexcept
{
    const double f = outputFrequency;
    double confidence = 0.0;

    if (f > 0.0)
    {
        // 1) the new value joins the run of cents
        const int n = centsCount;
        recentCents[(size_t) (n % 8)] = 1200.0 * std::log2 (f);
        centsCount = n + 1;

        // Positions only matter modulo 8 and the run length only up to 8, so
        // the count folds back by 8 instead of growing without bound.
        if (centsCount > 16)
            centsCount -= 8;

        const int k = std::min (n + 1, 8);

        // 2) ramp over the first readings of a run
        const double ramp = std::min (0.25 * k, 1.0);

        // 3) periodicity of the frame
        const double periodicity = std::clamp (1.0 - 4.0 * aperiodicity, 0.0, 1.0);

        // 4) steadiness: mean distance of each value from its neighbours' mean
        double steadiness = 1.0;
        if (k >= 3)
        {
            const auto v = [this] (int j) { return recentCents[(size_t) (j & 7)]; };
            const int newest = n % 8 + 8; // same position modulo 8, never negative below
            double sum = 0.0;
            for (int m = newest; m >= newest - k + 3; --m)
                sum += std::abs (v (m - 1) - (v (m) + v (m - 2)) / 2.0);

            const double meanDeviation = sum / (k - 2);
            steadiness = std::clamp (1.0 - meanDeviation / 10.0, 0.0, 1.0);
        }

        confidence = ramp * (periodicity * steadiness);
    }
    else
    {
        centsCount = 0;
    }

    reading.frequency.store ((float) f);
    reading.confidence.store ((float) confidence);
    history.append ((float) f, (float) confidence);
}

void PitchAnalyser::resetPublication() noexcept
{
    secondsPerReading.store (hopSize * decimation / sampleRate);
    centsCount = 0;
    reading.frequency.store (0.0f);
    reading.confidence.store (0.0f);
}
