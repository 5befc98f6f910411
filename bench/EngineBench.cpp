// CPU cost of the analysis engine: milliseconds of CPU per second of audio
// for a voiced harmonic tone (the lowest notes cost the most: the coarse
// difference function runs up to the period), and the cost of the one
// pushSample call that analyses a frame.
#include "analysis/PitchAnalyser.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace
{
// A prepared analyser and its tone; args: sample rate in Hz, tone in Hz.
struct ToneRun
{
    ToneRun (const benchmark::State& state, double seconds)
        : samples (test_signals::tone ((double) state.range (1), (double) state.range (0), seconds, 6))
    {
        analyser.prepare ((double) state.range (0));
        analyser.resetPublication();
    }

    std::vector<float> samples;
    PitchAnalyser analyser;
};

void engineMsPerAudioSecond (benchmark::State& state)
{
    ToneRun run (state, 1.0);
    auto& analyser = run.analyser;
    const auto& samples = run.samples;
    const auto cpuStart = std::clock();

    for (auto _ : state)
    {
        for (const float x : samples)
            if (analyser.pushSample (x))
                analyser.publish();
        benchmark::ClobberMemory();
    }

    // One iteration is one second of audio.
    const double cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    state.counters["cpu_ms_per_audio_s"] = 1000.0 * cpuSeconds / (double) state.iterations();
}

// Only the pushSample call that completes a hop and analyses a frame is timed.
void frameAnalysisCallUs (benchmark::State& state)
{
    ToneRun run (state, 2.0);
    auto& analyser = run.analyser;
    const auto& samples = run.samples;
    size_t next = 0;

    for (auto _ : state)
    {
        for (;;)
        {
            const float x = samples[next];
            next = (next + 1) % samples.size();

            const auto start = std::chrono::steady_clock::now();
            const bool analysed = analyser.pushSample (x);
            const auto end = std::chrono::steady_clock::now();

            if (analysed)
            {
                state.SetIterationTime (std::chrono::duration<double> (end - start).count());
                analyser.publish();
                break;
            }
        }
    }
}
} // namespace

BENCHMARK (engineMsPerAudioSecond)
    ->ArgNames ({ "rate", "tone" })
    ->Args ({ 44100, 110 })
    ->Args ({ 48000, 110 })
    ->Args ({ 96000, 110 })
    ->Args ({ 192000, 110 })
    ->Args ({ 48000, 30 })
    ->Args ({ 48000, 41 })
    ->Args ({ 48000, 55 })
    ->Args ({ 48000, 440 })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (frameAnalysisCallUs)
    ->ArgNames ({ "rate", "tone" })
    ->Args ({ 48000, 41 })
    ->Args ({ 48000, 110 })
    ->Args ({ 48000, 440 })
    ->Args ({ 192000, 110 })
    ->Args ({ 192000, 41 })
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
