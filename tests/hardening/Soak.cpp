// Hours of varied audio through the processor, faster than real time, with a
// display poll at 30 Hz on another thread, as the editor's timer reads:
//
//   orvintal_soak AUDIO_SECONDS RATE_CHANGE_SECONDS MIN_SPEED [MAX_GROWTH_KB]
//
// Fails (exit 1) when a reading sticks (a tone not found by the end of its
// segment, a pitch still shown after silence, or the poll seeing no new
// reading while a second of audio went through), when memory grows, when
// denormal input costs over three times silence, or a tone with NaN and
// infinity bursts over three times the plain tone, by the median of their
// batches at one sample rate (odd values that slow the arithmetic would slow
// every stretch of their kind; a busy machine slows a batch here and there,
// which moves no median), or when the audio thread runs slower than MIN_SPEED
// times real time. Prints the figures.
#include "model/NoteLogic.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "support/Signals.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <limits>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 512;
// Blocks are timed in batches: a clock read can cost a system call (about
// half a microsecond on some machines), which per block would weigh on the
// few microseconds a block costs; and a batch at one rate mixes blocks that
// analyse a frame with blocks that only filter in the same proportion each
// time, so its cost per block is steady.
constexpr int blocksPerBatch = 32;
const double sampleRates[] = { 48000.0, 44100.0, 96000.0, 22050.0, 192000.0, 88200.0, 32000.0 };

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** Context switches of the calling thread so far: a batch during which the
    thread was switched out (on a busy machine) measures the scheduler and
    cold caches, not the code, and is left out of the costs. */
long contextSwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

long residentKilobytes()
{
    long pages = 0, resident = 0;

    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }

    return resident * 4;
}

enum class Segment
{
    tone,
    noise,
    silence,
    toneWithBadBursts, // NaN, +Inf, -Inf and huge values now and then
    denormals
};

const char* nameOf (Segment s)
{
    switch (s)
    {
        case Segment::tone: return "tone";
        case Segment::noise: return "noise";
        case Segment::silence: return "silence";
        case Segment::toneWithBadBursts: return "tone with NaN/Inf bursts";
        case Segment::denormals: return "denormals";
    }
    return "?";
}

/** Costs in log-spaced bins from 100 ns to 100 ms, allocated up front so
    that measuring does not itself grow the process. A cost at or below the
    lowest bin (a clock too coarse to see it, even zero) counts in the lowest,
    one above the highest in the highest. */
struct CostHistogram
{
    static constexpr int bins = 1200;
    static constexpr double lowest = 1.0e-7, highest = 1.0e-1;
    std::vector<long> counts = std::vector<long> (bins, 0);
    long total = 0;

    void add (double seconds)
    {
        int bin = 0;

        if (seconds >= highest)
            bin = bins - 1;
        else if (seconds > lowest)
            bin = juce::jlimit (0, bins - 1,
                                (int) std::floor (std::log (seconds / lowest) / std::log (highest / lowest) * bins));

        ++counts[(size_t) bin];
        ++total;
    }

    double median() const
    {
        long seen = 0;

        for (int b = 0; b < bins; ++b)
            if ((seen += counts[(size_t) b]) * 2 >= total)
                return lowest * std::pow (highest / lowest, (b + 0.5) / bins);

        return highest;
    }
};

struct Failures
{
    std::atomic<int> count { 0 };

    template <typename... Args> void report (const char* format, Args... args)
    {
        if (count.fetch_add (1) < 20)
        {
            std::fprintf (stderr, "soak: ");
            std::fprintf (stderr, format, args...);
            std::fprintf (stderr, "\n");
        }
    }
};
} // namespace

int main (int argc, char** argv)
{
    const double audioSeconds = argc > 1 ? std::atof (argv[1]) : 3600.0;
    const double rateChangeSeconds = argc > 2 ? std::atof (argv[2]) : 180.0;
    const double minSpeed = argc > 3 ? std::atof (argv[3]) : 10.0;
    const long maxGrowthKilobytes = argc > 4 ? std::atol (argv[4]) : 1024;

    Failures failures;
    OrvintalAudioProcessor processor;

    // Every rate once before measuring memory: the analyser's rings are
    // sized by the rate, and the largest stays allocated.
    for (const auto rate : sampleRates)
        processor.prepareToPlay (rate, blockSize);

    std::atomic<bool> audioDone { false };
    std::atomic<long> polls { 0 };
    std::atomic<double> audioPosition { 0.0 }; // seconds of audio processed so far
    double longestPollGap = 0.0;               // seconds of audio processed without a new reading

    std::thread poll (
        [&]
        {
            using clock = std::chrono::steady_clock;
            auto lastCount = processor.analyser.history.writeCount.load();
            auto lastChange = audioPosition.load();
            auto next = clock::now();

            while (! audioDone.load())
            {
                next += std::chrono::microseconds (33333);
                std::this_thread::sleep_until (next);

                const auto shown = findDisplayFrequency (processor.analyser);
                const auto state = stabilityOf (processor.analyser.reading.frequency.load(),
                                                processor.analyser.reading.confidence.load());
                const auto a4 = processor.a4->get();

                if (! (shown == 0.0f || (shown >= 29.0f && shown <= 2050.0f)))
                    failures.report ("poll shows %g Hz", (double) shown);

                if (shown > 0.0f)
                    (void) noteFromFrequency (shown, a4);

                for (uint32_t i = 0; i < ReadingHistory::historySize; ++i)
                {
                    const auto entry = processor.analyser.history.entryBack (i);

                    if (! (std::isfinite (entry.frequency) && std::isfinite (entry.confidence)))
                        failures.report ("history entry %u is not finite", i);
                }

                (void) state;
                // Measured in audio, not in wall time: on a busy machine the
                // audio thread itself may stall, which is not a stuck reading.
                const auto count = processor.analyser.history.writeCount.load();
                const auto now = audioPosition.load();

                if (count != lastCount)
                {
                    lastCount = count;
                    lastChange = now;
                }

                longestPollGap = std::max (longestPollGap, now - lastChange);
                polls.fetch_add (1);
            }
        });

    std::mt19937 random (20261213);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    std::vector<juce::AudioBuffer<float>> batch (blocksPerBatch, juce::AudioBuffer<float> (2, blockSize));
    juce::MidiBuffer midi;

    // Thread CPU seconds per block, averaged over a full batch, by rate and
    // kind of audio.
    std::map<std::pair<double, Segment>, CostHistogram> batchCosts;
    for (const auto r : sampleRates)
        for (int kind = 0; kind < 5; ++kind)
            batchCosts[{ r, (Segment) kind }];

    long startKilobytes = 0; // measured after the first minute of audio
    long peakKilobytes = 0;
    double audioDoneSeconds = 0.0;
    double cpuSeconds = 0.0;
    long interruptedBatches = 0;
    double nextRateChange = rateChangeSeconds;
    int rateIndex = 0;
    int segments = 0;
    double rate = sampleRates[0];
    processor.prepareToPlay (rate, blockSize);
    const auto wallStart = std::chrono::steady_clock::now();

    while (audioDoneSeconds < audioSeconds)
    {
        if (audioDoneSeconds >= nextRateChange)
        {
            rateIndex = (rateIndex + 1) % (int) std::size (sampleRates);
            rate = sampleRates[rateIndex];
            processor.prepareToPlay (rate, blockSize);
            nextRateChange += rateChangeSeconds;
        }

        const auto kind = (Segment) (segments++ % 5);
        const double seconds = 2.0 + 6.0 * uniform (random);
        const double frequency = 40.0 * std::pow (45.0, uniform (random)); // 40..1800 Hz
        const double amplitude = 0.05 + 0.85 * uniform (random);
        const auto samples = (long) (seconds * rate);
        test_signals::Oscillator tone (rate, test_signals::Oscillator::Wrap::subtractOnce);

        for (long done = 0; done < samples;)
        {
            // The batch's audio first, then the blocks one after another.
            int blocks = 0;

            for (; blocks < blocksPerBatch && done < samples; ++blocks, done += blockSize)
                for (int i = 0; i < blockSize; ++i)
                {
                    const long n = done + i;
                    float x = 0.0f;

                    switch (kind)
                    {
                        case Segment::tone:
                        case Segment::toneWithBadBursts: x = (float) (amplitude * tone.next (frequency)); break;
                        case Segment::noise: x = (float) (amplitude * (2.0 * uniform (random) - 1.0)); break;
                        case Segment::silence: break;
                        case Segment::denormals:
                            x = std::numeric_limits<float>::denorm_min() * (float) (1 + (n % 1000));
                            break;
                    }

                    // A burst of 16 bad samples every half second, not in the
                    // last second, so the tone is still found by the end.
                    if (kind == Segment::toneWithBadBursts && n < samples - (long) rate && n % (long) (rate / 2) < 16)
                    {
                        const float bad[] = { std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(), 3.0e38f };
                        x = bad[(n / 4) % 4];
                    }

                    batch[(size_t) blocks].setSample (0, i, x);
                    batch[(size_t) blocks].setSample (1, i, x);
                }

            const auto switchesBefore = contextSwitches();
            const auto before = threadSeconds();

            for (int b = 0; b < blocks; ++b)
            {
                processor.processBlock (batch[(size_t) b], midi);
                audioPosition.store (audioPosition.load (std::memory_order_relaxed) + blockSize / rate,
                                     std::memory_order_relaxed);
            }

            const auto spent = threadSeconds() - before;
            cpuSeconds += spent;

            // A segment's last batch may be short: only full ones are compared.
            if (blocks < blocksPerBatch)
                continue;

            if (contextSwitches() == switchesBefore)
                batchCosts[{ rate, kind }].add (spent / blocksPerBatch);
            else
                ++interruptedBatches;
        }

        audioDoneSeconds += (double) samples / rate;

        // What the display shows at the end of the segment.
        const auto shown = processor.analyser.reading.frequency.load();
        const auto state = stabilityOf (shown, processor.analyser.reading.confidence.load());

        if (kind == Segment::tone || kind == Segment::toneWithBadBursts)
        {
            if (state == StabilityState::NoPitch || std::abs (shown / frequency - 1.0) > 0.005)
                failures.report ("%s of %.2f Hz at %.0f Hz ends showing %.2f Hz (state %d)", nameOf (kind), frequency,
                                 rate, (double) shown, (int) state);
        }
        else if (kind == Segment::silence || kind == Segment::denormals)
        {
            if (state != StabilityState::NoPitch)
                failures.report ("%s at %.0f Hz ends showing %.2f Hz (state %d)", nameOf (kind), rate, (double) shown,
                                 (int) state);
        }

        if (startKilobytes == 0 && audioDoneSeconds >= 60.0)
            startKilobytes = peakKilobytes = residentKilobytes();
        else if (startKilobytes > 0)
            peakKilobytes = std::max (peakKilobytes, residentKilobytes());
    }

    audioDone = true;
    poll.join();
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();

    // At each rate, denormal input against silence and a tone with bursts of
    // NaN and infinity against the plain tone, by their median batches: each
    // pair costs the same (measured 0.9-1.4x), unless the odd values slow the
    // arithmetic down.
    const std::pair<Segment, Segment> sameCost[] = { { Segment::denormals, Segment::silence },
                                                     { Segment::toneWithBadBursts, Segment::tone } };
    constexpr double sameCostLimit = 3.0;
    double worstPairRatio = 0.0, worstRate = 0.0;
    Segment worstKind = Segment::denormals;
    long measuredBatches = 0;

    for (const auto& [key, costs] : batchCosts)
        measuredBatches += costs.total;

    for (const auto measuredRate : sampleRates)
    {
        for (const auto& [odd, plain] : sameCost)
        {
            const auto& oddCosts = batchCosts[{ measuredRate, odd }];
            const auto& plainCosts = batchCosts[{ measuredRate, plain }];

            if (oddCosts.total < 20 || plainCosts.total < 20)
                continue;

            if (const auto ratio = oddCosts.median() / plainCosts.median(); ratio > worstPairRatio)
            {
                worstPairRatio = ratio;
                worstRate = measuredRate;
                worstKind = odd;
            }
        }
    }

    const double speed = audioSeconds / cpuSeconds;
    const long growth = peakKilobytes - startKilobytes;

    std::printf ("soak: %.0f s of audio in %d segments, %.1f s wall, %.1f s audio-thread CPU: %.0fx real time\n",
                 audioDoneSeconds, segments, wallSeconds, cpuSeconds, speed);
    std::printf ("soak: %ld polls at 30 Hz, longest without a new reading %.3f s of audio\n", polls.load(),
                 longestPollGap);
    std::printf ("soak: RSS %ld kB at start, peak %ld kB (growth %ld kB)\n", startKilobytes, peakKilobytes, growth);
    std::printf ("soak: %ld batches of %d blocks measured, %ld switched out by the scheduler not counted; odd "
                 "values at most %.2fx the cost of plain ones (%s at %.0f Hz)\n",
                 measuredBatches, blocksPerBatch, interruptedBatches, worstPairRatio, nameOf (worstKind), worstRate);

    if (speed < minSpeed)
        failures.report ("%.1fx real time, below %.1fx", speed, minSpeed);
    if (longestPollGap > 1.0)
        failures.report ("the display saw no new reading for %.2f s of audio", longestPollGap);
    if (growth > maxGrowthKilobytes)
        failures.report ("resident memory grew by %ld kB", growth);
    if (worstPairRatio > sameCostLimit)
        failures.report ("%s at %.0f Hz cost %.1fx their plain counterpart", nameOf (worstKind), worstRate,
                         worstPairRatio);

    std::printf ("soak: %s (%d failures)\n", failures.count.load() == 0 ? "passed" : "FAILED", failures.count.load());
    return failures.count.load() == 0 ? 0 : 1;
}
