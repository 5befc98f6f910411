#include "PitchAnalyser.h"

#include "DifferenceKernels.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double targetDecimatedRate = 12000.0;     // [Hz] analysis rate the decimation aims at
constexpr double lowestFrequency = 29.0;            // [Hz] accepted range of readings
constexpr double highestFrequency = 2050.0;         // [Hz]
constexpr double lowestSearchedFrequency = 30.0;    // [Hz] sets the largest coarse lag
constexpr double highestSearchedFrequency = 2000.0; // [Hz] sets the smallest coarse lag
constexpr float silencePeak = 0.0001f;              // window peak at or below this is silence
constexpr double twoPi = 6.283185307179586;

// A normalised difference (coarse stage) or a refinement quality (fine
// stage) under this counts as periodic: the residual is under 15 % of the
// signal's energy.
constexpr double periodicThreshold = 0.15;

// The filters, in the audio cookbook's form, where alpha = sin (omega) / (2 Q).
constexpr double highPassHz = 20.0;                 // [Hz] rumble and offset removal
constexpr double maxLowPassHz = 5000.0;             // [Hz]
constexpr double lowPassShareOfDecimatedRate = 0.4; // below the decimated Nyquist frequency, with room to roll off
constexpr double highestCornerShareOfRate = 0.49;   // any corner stays below the Nyquist frequency
// 2 Q of a second-order Butterworth section, sqrt 2, to nine figures.
constexpr double butterworth2ndOrderTwoQ = 1.41421356;
// 2 Q of the two sections of a fourth-order Butterworth filter, 1 / cos (pi/8)
// and 1 / cos (3 pi/8), to five and six figures; the readings are pinned to
// these values.
constexpr double butterworth4thOrderTwoQ[] = { 1.0824, 2.61312 };

// The refinement's table (see PitchAnalyser::maxRefinementLags).
constexpr int maxRefinementLags = PitchAnalyser::maxRefinementLags;

// The highest rate prepare takes literally: no interface runs faster, and it
// keeps the full-rate ring within a few megabytes and every index within int.
constexpr double maxSampleRate = 10.0e6; // [Hz]

void designHighPass (Biquad& section, double omega) noexcept
{
    const double alpha = std::sin (omega) / butterworth2ndOrderTwoQ;
    const double cosOmega = std::cos (omega);
    const double a0 = 1.0 + alpha;
    section.b0 = (1.0 + cosOmega) / 2.0 / a0;
    section.b1 = -(1.0 + cosOmega) / a0;
    section.b2 = section.b0;
    section.a1 = -2.0 * cosOmega / a0;
    section.a2 = (1.0 - alpha) / a0;
}

void designLowPass (Biquad& section, double omega, double twoQ) noexcept
{
    const double alpha = std::sin (omega) / twoQ;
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

//==============================================================================
// The residuals of the refinement: for each candidate lag tau, the sum over
// the terms of (y[j] - y[j + tau])^2, formed in single precision and summed in
// double precision. The kernel sums four lags to a vector, so lags are
// summed and marked done a group of four at a time.
constexpr int lagsPerGroup = 4;

struct Residuals
{
    // Padded so that every kernel call may fill whole vectors past the band.
    double value[maxRefinementLags + difference_kernels::fineBlock] {};
    bool groupSummed[(maxRefinementLags + difference_kernels::fineBlock) / lagsPerGroup] {};
    // The terms every group not summed in full has added so far.
    int partialTerms = 0;

    bool isSummed (int candidate) const noexcept { return groupSummed[candidate / lagsPerGroup]; }
};

int groupsOf (int candidates) noexcept
{
    return (candidates + lagsPerGroup - 1) / lagsPerGroup;
}

// Every candidate first sums this many terms, which tells the contenders from
// the rest; a lag that cannot win never sums the other seven eighths. The
// octave and range checks go on this many terms at a time. A speed figure
// only: any split gives the same sums.
int stretchOf (int terms) noexcept
{
    return std::max (terms / 8, 1);
}

void addTerms (const float* y, int lo, int firstGroup, int endGroup, int beginTerm, int endTerm,
               Residuals& residuals) noexcept
{
    constexpr int groupsPerCall = difference_kernels::fineBlock / lagsPerGroup;

    for (int g = firstGroup; g < endGroup; g += groupsPerCall)
    {
        const int lags = std::min (groupsPerCall, endGroup - g) * lagsPerGroup;
        difference_kernels::accumulateSinglePrecisionDifferences (y, lo + g * lagsPerGroup, lags, beginTerm, endTerm,
                                                                  residuals.value + g * lagsPerGroup);
    }
}

// Adds the terms not yet summed to the groups firstGroup .. endGroup - 1.
void finishGroups (const float* y, int lo, int terms, int firstGroup, int endGroup, Residuals& residuals) noexcept
{
    addTerms (y, lo, firstGroup, endGroup, residuals.partialTerms, terms, residuals);
    for (int g = firstGroup; g < endGroup; ++g)
        residuals.groupSummed[g] = true;
}

// Every residual in full, one plain loop per lag.
void sumEveryResidual (const float* y, int lo, int candidates, int terms, Residuals& residuals) noexcept
{
    for (int i = 0; i < candidates; ++i)
        residuals.value[i] = difference_kernels::plainSinglePrecisionDifference (y, lo + i, terms);

    std::fill (std::begin (residuals.groupSummed), std::end (residuals.groupSummed), true);
}

// Sums in full only the candidates that can still be the smallest, which
// leaves the smallest residual and everything the caller reads of it exactly
// as sumEveryResidual gives it. When only a match matters (a quality under
// the threshold), returns false as soon as a bound proves there is none.
bool sumContendingResiduals (const float* y, int lo, int candidates, int terms, bool onlyMatchMatters,
                             Residuals& residuals) noexcept
{
    const int groupCount = groupsOf (candidates);
    const double* residual = residuals.value;

    // Sums of squares only grow as terms are added (in floating point too),
    // so a partial sum is a lower bound of the whole.
    const int stretch = stretchOf (terms);
    addTerms (y, lo, 0, groupCount, 0, stretch, residuals);
    residuals.partialTerms = stretch;

    if (onlyMatchMatters)
    {
        // The stretches compared at any candidate lag are y[0 .. terms) and
        // part of y[lo .. hi + terms), so the energy of the two is at most
        // the sum of those two sums of squares (what they share counted
        // twice), and a residual over the threshold times that bound has a
        // quality over the threshold. The margin of a part in a thousand
        // covers the rounding of the sums of squares, which add in different
        // orders.
        const int sharedBegin = std::min (lo, terms);
        const int laggedEnd = terms + lo + candidates - 1;
        const auto sumOfSquares = [y] (int begin, int end)
        { return end > begin ? difference_kernels::sumOfSquaresAnyOrder (y + begin, end - begin) : 0.0; };
        const double energyBound = (sumOfSquares (0, sharedBegin) + 2.0 * sumOfSquares (sharedBegin, terms)
                                    + sumOfSquares (std::max (lo, terms), laggedEnd))
                                 * 1.001;
        const double limit = periodicThreshold * energyBound;

        // A first stretch may fall on a quiet part of a long period, so every
        // candidate goes on a stretch at a time while its partial sums are on
        // course to pass the limit; once the smallest is not, a match is
        // likely and only the contenders are finished.
        for (;;)
        {
            const double least = *std::min_element (residual, residual + candidates);
            if (least > limit)
                return false;

            const int summed = residuals.partialTerms;
            if (summed == terms || least * terms <= limit * summed)
                break;

            const int next = std::min (terms, summed + stretch);
            addTerms (y, lo, 0, groupCount, summed, next, residuals);
            residuals.partialTerms = next;
        }

        if (residuals.partialTerms == terms)
            std::fill (std::begin (residuals.groupSummed), std::end (residuals.groupSummed), true);
    }

    // Finish the lag of the smallest partial sum first, with both its
    // neighbours, which the interpolation reads if it wins (groups summed
    // side by side cost little more than one). A lag whose partial sum
    // already exceeds a finished sum cannot be the smallest, so only the
    // groups that still hold a contender are finished.
    const int leader = (int) (std::min_element (residual, residual + candidates) - residual);
    const int leaderBegin = std::max (leader - 1, 0) / lagsPerGroup * lagsPerGroup;
    const int leaderEnd = std::min ((std::min (leader + 1, candidates - 1) / lagsPerGroup + 1) * lagsPerGroup,
                                    candidates);
    finishGroups (y, lo, terms, leaderBegin / lagsPerGroup, groupsOf (leaderEnd), residuals);

    const double bestFinished = *std::min_element (residual + leaderBegin, residual + leaderEnd);

    const auto holdsContender = [&] (int g)
    {
        for (int i = g * lagsPerGroup; i < std::min (candidates, (g + 1) * lagsPerGroup); ++i)
            if (residual[i] <= bestFinished)
                return true;
        return false;
    };

    for (int g = 0; g < groupCount;)
    {
        if (residuals.groupSummed[g] || ! holdsContender (g))
        {
            ++g;
            continue;
        }

        int end = g + 1;
        while (end < groupCount && ! residuals.groupSummed[end] && holdsContender (end))
            ++end;

        finishGroups (y, lo, terms, g, end, residuals);
        g = end;
    }

    return true;
}
} // namespace

//==============================================================================
HistoryEntry ReadingHistory::entryBack (uint32_t i) const noexcept
{
    return entryBack (i, writeCount.load());
}

HistoryEntry ReadingHistory::entryBack (uint32_t i, uint32_t written) const noexcept
{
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

    // 3) the full-rate ring holds what refineLag reads: D x (sumLength +
    //    lagCount) = 1024 D samples of terms and lags, the band's D + 1 either
    //    side and the interpolation's offset of up to D, rounded up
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
    const double highestCorner = highestCornerShareOfRate * sampleRate;
    const double highPassCorner = highestCorner < highPassHz ? highestCorner : highPassHz;
    designHighPass (highPass, twoPi * highPassCorner / sampleRate);

    // A fourth-order Butterworth low-pass at 0.4 x the decimated rate, at most
    // 5 kHz, keeps what the decimation would fold down out of the frame.
    const double wanted = std::min (lowPassShareOfDecimatedRate * decimatedRate, maxLowPassHz);
    const double lowPassCorner = wanted < 1.0 ? 1.0 : std::min (highestCorner, wanted);
    const double lowPassOmega = twoPi * lowPassCorner / sampleRate;
    designLowPass (lowPass1, lowPassOmega, butterworth4thOrderTwoQ[0]);
    designLowPass (lowPass2, lowPassOmega, butterworth4thOrderTwoQ[1]);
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
        const int lastLag = std::min (firstLag + difference_kernels::coarseBlock - 1, lagCount);

        if (shortcuts)
            difference_kernels::squaredDifferences (windowAsDouble.data(), firstLag, sumLength,
                                                    differences.data() + firstLag);
        else
            for (int tau = firstLag; tau <= lastLag; ++tau)
                differences[(size_t) tau] = difference_kernels::plainSquaredDifference (windowAsDouble.data(), tau,
                                                                                        sumLength);

        for (int tau = firstLag; tau <= lastLag; ++tau)
        {
            const double d = differences[(size_t) tau];
            differenceRunningSum += d;
            normalisedDifference[(size_t) tau] = differenceRunningSum > 0.0 ? d * tau / differenceRunningSum : 1.0;
        }

        differencesComputed = lastLag;
    }
}

PitchAnalyser::CoarsePeriod PitchAnalyser::findCoarsePeriod() noexcept
{
    const int T = lagCount;

    for (int k = 0; k < windowSize; ++k)
        windowAsDouble[(size_t) k] = (double) analysisWindow[(size_t) k];

    normalisedDifference[0] = 1.0;
    differencesComputed = 0;
    differenceRunningSum = 0.0;

    if (! shortcuts)
        computeDifferencesUpTo (T);

    // 1) threshold: the first lag whose normalised difference is under 0.15
    int tau = -1;
    for (int candidate = minLag; candidate <= T - 1; ++candidate)
    {
        computeDifferencesUpTo (candidate);
        if (normalisedDifference[(size_t) candidate] < periodicThreshold)
        {
            tau = candidate;
            break;
        }
    }

    if (tau < 0)
        return {};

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

    CoarsePeriod coarse;

    // A dip still falling at the last lag belongs to a tone below the range.
    coarse.dipContinuesPastRange = tau == T - 1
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

    coarse.decimatedLag = tau + offset;
    return coarse;
}

bool PitchAnalyser::matchesAt (double lag) noexcept
{
    double quality = 1.0;
    return refineLag (lag, quality, RefineUse::matchTest) > 0.0 && quality < periodicThreshold;
}

void PitchAnalyser::estimatePeriod() noexcept
{
    // 1) coarse period on the decimated frame
    const CoarsePeriod coarse = findCoarsePeriod();
    if (coarse.decimatedLag < 0.0)
        return handleMiss();

    const double p = coarse.decimatedLag;

    // 2) fine period on the full-rate ring, around the coarse one in full-rate samples
    double unusedQuality = 1.0;
    double refined = refineLag (decimation * p, unusedQuality, RefineUse::periodOnly);

    if (refined < 0.0 && coarse.dipContinuesPastRange)
        return handleMiss();

    if (refined > 0.0)
    {
        // 3) a tone above the range matches its own period at a half or a
        //    third of the refined lag: that refined lag is a subharmonic
        if (sampleRate / (0.5 * refined) > highestFrequency && matchesAt (0.5 * refined))
            return handleMiss();

        if (sampleRate / (refined / 3.0) > highestFrequency && matchesAt (refined / 3.0))
            return handleMiss();

        // 4) the octave check: a half period nearly as periodic as the period
        //    is the fundamental's
        if (sampleRate / (0.5 * refined) <= highestFrequency)
        {
            double halfQuality = 1.0;
            const double half = refineLag (0.5 * refined, halfQuality, RefineUse::matchTest);
            if (half > 0.0 && halfQuality < periodicThreshold)
                refined = half;
        }
    }

    // 5) frequency, and the range it must lie in; without a refined period
    //    the coarse one stands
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

    // 1) the band of full-rate lags around the estimate: the coarse period is
    //    good to about one decimated sample
    int lo = (int) std::floor (lag) - decimation - 1;
    if (lo < 3)
        lo = 2;
    const int hi = (int) std::ceil (lag) + decimation + 1;

    if (hi - lo > maxRefinementLags - 1 || hi < lo)
        return -1.0;

    // 2) a linear copy of the stretch the sums read, ending at the newest sample
    const int terms = decimation * sumLength;
    const uint32_t start = (uint32_t) (fullRateWritePos - terms - hi);
    const int spanLength = terms + hi + difference_kernels::fineBlock;
    for (int copied = 0; copied < spanLength;)
    {
        // up to the ring's end at a time
        const auto from = (size_t) ((start + (uint32_t) copied) & fullRateMask);
        const int count = std::min (spanLength - copied, (int) (fullRateRing.size() - from));
        std::copy_n (fullRateRing.data() + from, count, refineSpan.data() + copied);
        copied += count;
    }

    const float* y = refineSpan.data();

    // 3) the residual of every candidate lag that can be the smallest
    const int candidates = hi - lo + 1;
    Residuals residuals;

    if (! shortcuts)
        sumEveryResidual (y, lo, candidates, terms, residuals);
    else if (! sumContendingResiduals (y, lo, candidates, terms, use == RefineUse::matchTest, residuals))
        return -1.0;

    const double* residual = residuals.value;

    // 4) the best candidate; the first wins a tie. Lags not summed in full are
    //    known to be larger than the smallest, so they never win nor tie.
    int best = -1;
    for (int i = 0; i < candidates; ++i)
        if (residuals.isSummed (i) && (best < 0 || residual[i] < residual[best]))
            best = i;

    if (best <= 0 || best == candidates - 1)
        return -1.0;

    // The interpolation needs both neighbours whole.
    for (const int neighbour : { best - 1, best + 1 })
        if (! residuals.isSummed (neighbour))
            finishGroups (y, lo, terms, neighbour / lagsPerGroup, neighbour / lagsPerGroup + 1, residuals);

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

        quality = energy > 0.0 ? residual[best] / energy : 1.0;
    }

    // 6) parabolic interpolation
    const double den = residual[best - 1] - 2.0 * residual[best] + residual[best + 1];
    double offset = 0.0;
    if (den > 0.0)
        offset = std::clamp (0.5 * (residual[best - 1] - residual[best + 1]) / den, -0.5, 0.5);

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
