// What the engine is fed: conditioning of single samples, the channel mix,
// and the floating-point state left to the caller.
#include "analysis/InputConditioning.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
/** Every (frequency, confidence) the analyser published, oldest first. */
std::vector<HistoryEntry> published (const PitchAnalyser& analyser)
{
    // The history counts every publication in writeCount but keeps at most historySize entries, so
    // the count is capped at the ring's size; before any publication it is zero and the result is
    // empty.
    std::vector<HistoryEntry> entries;
    const auto count = std::min (analyser.history.writeCount.load(), ReadingHistory::historySize);

    // back-- > 0 steps back from count - 1 down to 0, and entryBack (0) is the newest reading, so
    // the oldest is pushed first: with count 3 the order is entries 2, 1, 0.
    for (auto back = count; back-- > 0;)
        entries.push_back (analyser.history.entryBack (back));

    return entries;
}

void expectSameReadings (const std::vector<HistoryEntry>& a, const std::vector<HistoryEntry>& b)
{
    // On a size mismatch ASSERT_EQ returns from this void helper, so the loop below never indexes
    // past the shorter vector.
    ASSERT_EQ (a.size(), b.size());

    for (size_t i = 0; i < a.size(); ++i)
    {
        // Exact equality, not nearness: inputs that condition to the same samples must publish
        // identical readings.
        EXPECT_EQ (a[i].frequency, b[i].frequency) << "reading " << i;
        EXPECT_EQ (a[i].confidence, b[i].confidence) << "reading " << i;
    }
}
} // namespace

TEST (InputConditioning, SamplesAreFiniteAndWithinOneHundred)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float in, out;
    } cases[] = { { 0.5f, 0.5f },      { -0.25f, -0.25f }, { 100.0f, 100.0f }, { 150.0f, 100.0f },
                  { -1e30f, -100.0f }, { inf, 0.0f },      { -inf, 0.0f },     { 1e-40f, 1e-40f } };

    // Values inside ±100 pass through, larger magnitudes are clamped to ±100, infinities become 0
    // rather than being clamped, and the subnormal 1e-40 comes back unchanged, not flushed to
    // zero.
    for (const auto& c : cases)
        EXPECT_EQ (conditionSample (c.in), c.out) << c.in;

    // NaN conditions to 0, like the infinities.
    EXPECT_EQ (conditionSample (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (InputConditioning, StereoIsTheMeanOfItsChannels)
{
    const auto signal = test_signals::tone (220.0, 48000.0, 0.5);
    std::vector<float> silence (signal.size(), 0.0f), inverted (signal.size());

    for (size_t i = 0; i < signal.size(); ++i)
        inverted[i] = -signal[i];

    // Four analysers fed side by side: a null second channel is mono, the same signal on both
    // channels must average back to it, and an inverted second channel averages to zero and must
    // publish exactly what silence does.
    PitchAnalyser mono, twice, cancelling, silent;

    for (auto* analyser : { &mono, &twice, &cancelling, &silent })
    {
        analyser->prepare (48000.0);
        analyser->resetPublication();
    }

    feedAnalyser (mono, signal.data(), nullptr, (int) signal.size());
    feedAnalyser (twice, signal.data(), signal.data(), (int) signal.size());
    feedAnalyser (cancelling, signal.data(), inverted.data(), (int) signal.size());
    feedAnalyser (silent, silence.data(), nullptr, (int) silence.size());

    // Without this guard an analyser that published nothing would match its partner trivially as
    // two empty histories.
    ASSERT_GT (mono.history.writeCount.load(), 0u);
    EXPECT_GT (mono.reading.frequency.load(), 0.0f);
    expectSameReadings (published (mono), published (twice));
    expectSameReadings (published (cancelling), published (silent));
}

TEST (InputConditioning, BadSamplesReadAsSilenceAndNothingIsFedFromNoChannel)
{
    const auto signal = test_signals::tone (330.0, 48000.0, 0.3);
    auto damaged = signal, repaired = signal;

    // Every 97th sample is damaged, NaN at even indices and infinity at odd ones; the repaired
    // copy puts 0 at the same places, since conditioning maps both to 0.
    for (size_t i = 0; i < signal.size(); i += 97)
    {
        damaged[i] = i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        repaired[i] = 0.0f;
    }

    PitchAnalyser a, b;

    for (auto* analyser : { &a, &b })
    {
        analyser->prepare (48000.0);
        analyser->resetPublication();
    }

    feedAnalyser (a, damaged.data(), nullptr, (int) damaged.size());
    feedAnalyser (b, repaired.data(), nullptr, (int) repaired.size());
    expectSameReadings (published (a), published (b));

    // A null first channel or a count of zero must publish nothing, so the write count stays where
    // it was.
    const auto before = a.history.writeCount.load();
    feedAnalyser (a, nullptr, nullptr, 48000);
    feedAnalyser (a, signal.data(), nullptr, 0);
    EXPECT_EQ (a.history.writeCount.load(), before);
}

#if defined(__SSE__) || defined(__x86_64__)
TEST (InputConditioning, LeavesTheCallersFloatingPointStateAsItFoundIt)
{
    const auto signal = test_signals::tone (440.0, 48000.0, 0.05);
    PitchAnalyser analyser;
    analyser.prepare (48000.0);

    // MXCSR holds the SSE rounding, flush-to-zero and denormals-are-zero bits; whatever the feed
    // does while it runs, the register must read the same afterwards.
    const auto before = _mm_getcsr();
    feedAnalyser (analyser, signal.data(), nullptr, (int) signal.size());
    EXPECT_EQ (_mm_getcsr(), before);
}
#endif
