// Wall time and real-time factor of analysing one minute of 48 kHz stereo
// audio from a WAV file, as orvintal-analyse does it.
#include <benchmark/benchmark.h>

#include "FileAnalysis.h"
#include "NoteTracker.h"
#include "ReportText.h"
#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
// The rate and length set the file's size: 60 s at 48000 Hz is 2,880,000 frames per channel.
// audioSeconds also scales the realtime_factor counters.
constexpr double sampleRate = 48000.0; // Hz
constexpr double audioSeconds = 60.0;

/** One minute of plucked notes (a new note every 1.5 s, about 0.2 s apart)
    over a little noise, 24-bit stereo, written once per run. */
const juce::File& benchmarkFile()
{
    // A static local built by a lambda, so the file is written on the first call only; both
    // one-minute benchmarks share it, and main deletes it.
    static const juce::File file = []
    {
        // getNonexistentChildFile picks a name not yet used in the temp folder, so an existing
        // file there is never overwritten.
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvintal-cli-bench", ".wav", false);
        const auto length = (int) (audioSeconds * sampleRate);
        juce::AudioBuffer<float> audio (2, length);
        juce::Random noise (7);
        const double notesHz[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63, 440.0, 587.33 };

        for (int i = 0; i < length; ++i)
        {
            const double t = i / sampleRate;
            // Each note owns 1.5 s. For example, t = 4.0 gives index 2 and local 1.0.
            const int index = (int) (t / 1.5);
            const double local = t - index * 1.5;
            // index % 3 - 1 cycles through -1, 0, +1, detuning the notes by -0.2 %, 0 and +0.2 %.
            // For index 2 that is 146.83 × 1.002 ≈ 147.12 Hz.
            const double f0 = notesHz[index % 8] * (1.0 + 0.002 * (index % 3 - 1));
            // Decays with a 0.8 s time constant and is cut to zero at 1.3 s, leaving 0.2 s of
            // quiet before the next note.
            const double envelope = local < 1.3 ? std::exp (-local / 0.8) : 0.0;
            // The phase is taken from local, so every note starts again at phase zero. The five
            // partials fall off as 1/k.
            const double x = test_signals::partials (juce::MathConstants<double>::twoPi * f0 * local,
                                                     { 1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 5.0 });

            // The hiss peaks at ±0.0015. It is added on the left and subtracted on the right, so
            // the two channels differ.
            const auto hiss = 0.003f * (noise.nextFloat() - 0.5f);
            audio.setSample (0, i, (float) (0.3 * envelope * x) + hiss);
            audio.setSample (1, i, (float) (0.25 * envelope * x) - hiss);
        }

        juce::WavAudioFormat wav;
        auto stream = f.createOutputStream();
        // A 24-bit stereo WAV writer at the same rate as the generated audio.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
        // The writer now owns the stream, so release stops the unique_ptr from deleting it as
        // well. The writer is destroyed when the lambda returns, which finishes the file.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, length);
        return f;
    }();

    return file;
}

void reportOfOneMinute (benchmark::State& state)
{
    // Called before the loop, so the first call's file writing is not timed.
    const auto& file = benchmarkFile();
    size_t notes = 0;

    for (auto _ : state)
    {
        std::unique_ptr<NoteTracker> tracker;
        FileAnalysisCallbacks callbacks;
        // The tracker can only be built once the file reports its seconds per reading. The reading
        // callback relies on opened having run first.
        callbacks.opened = [&] (const AudioFileDescription&, double secondsPerReading)
        { tracker = std::make_unique<NoteTracker> (secondsPerReading); };
        callbacks.reading = [&] (const AnalysedReading& reading) { tracker->add (reading); };

        const auto outcome = analyseAudioFile (file.getFullPathName(), file.getFileName(), {}, callbacks);

        if (! outcome.isDone())
        {
            // The benchmark library requires a return after SkipWithError, with no further pass
            // through the state loop.
            state.SkipWithError (outcome.reason.toRawUTF8());
            return;
        }

        const auto held = tracker->finish();
        juce::String text;

        for (const auto& line : report::noteLines (held, ReportStyle {}))
            text << line << "\n";

        benchmark::DoNotOptimize (text);
        // Only the last iteration's note count is reported.
        notes = held.size();
    }

    // Seconds of audio per second of wall time.
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds,
                                                            benchmark::Counter::kIsIterationInvariantRate);
    state.counters["notes"] = (double) notes;
}

void csvOfOneMinute (benchmark::State& state)
{
    const auto& file = benchmarkFile();

    for (auto _ : state)
    {
        size_t bytes = 0;
        FileAnalysisCallbacks callbacks;
        // Rows are formatted and their UTF-8 bytes counted, but nothing is written, so the cost is
        // analysis plus CSV formatting.
        callbacks.reading = [&] (const AnalysedReading& reading)
        { bytes += (size_t) csv::row (reading).getNumBytesAsUTF8(); };

        const auto outcome = analyseAudioFile (file.getFullPathName(), file.getFileName(), {}, callbacks);

        if (! outcome.isDone())
        {
            state.SkipWithError (outcome.reason.toRawUTF8());
            return;
        }

        benchmark::DoNotOptimize (bytes);
    }

    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds,
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

/** 364 short files (2 s each, 44.1 kHz 16-bit mono, a plucked note each),
    written once, analysed in one call of the built tool with --jobs N: the
    gain of analysing files in parallel. */
const juce::StringArray& shortFiles()
{
    static const juce::StringArray names = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("orvintal-cli-bench-files", {}, false);
        folder.createDirectory();
        juce::StringArray list;
        constexpr double rate = 44100.0;
        const auto length = (int) (2.0 * rate);

        // 364 files of 88,200 samples each.
        for (int f = 0; f < 364; ++f)
        {
            juce::AudioBuffer<float> audio (1, length);
            // f % 36 steps through three octaves of semitones above 82.41 Hz. For example, f = 12
            // gives 164.82 Hz, and f = 36 starts again.
            const double f0 = 82.41 * std::pow (2.0, (f % 36) / 12.0);

            for (int i = 0; i < length; ++i)
            {
                const double t = i / rate;
                audio.setSample (0, i, (float) (0.3 * std::exp (-t / 0.8) * test_signals::sineAt (f0, t)));
            }

            const auto file = folder.getChildFile ("short" + juce::String (f) + ".wav");
            juce::WavAudioFormat wav;
            auto stream = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 16, {}, 0));
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, length);
            list.add (file.getFullPathName());
        }

        return list;
    }();

    return names;
}

void manyShortFiles (benchmark::State& state)
{
    const auto& files = shortFiles();
    // One command line holds every file path. state.range (0) sets --jobs.
    juce::StringArray command { ORVINTAL_ANALYSE_PATH, "--lang", "en", "--jobs", juce::String (state.range (0)) };
    command.addArray (files);

    for (auto _ : state)
    {
        juce::ChildProcess child;

        if (! child.start (command, juce::ChildProcess::wantStdOut))
        {
            state.SkipWithError ("the tool did not start");
            return;
        }

        // Reads stdout until the process ends, so the timing covers the whole run.
        const auto output = child.readAllProcessOutput();
        benchmark::DoNotOptimize (output);

        if (child.getExitCode() != 0)
        {
            state.SkipWithError ("the tool failed");
            return;
        }
    }

    state.counters["files"] = (double) files.size();
    // Each iteration analyses 2 s × 364 = 728 s of audio.
    state.counters["realtime_factor"] = benchmark::Counter (2.0 * files.size(),
                                                            benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK (reportOfOneMinute)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (csvOfOneMinute)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
// Each child process takes long, so the count is fixed at three runs per job setting.
BENCHMARK (manyShortFiles)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // These calls create the data if a filtered-out benchmark never did, then remove it.
    // shortFiles()[0] is a path inside the folder, so its parent is the folder itself.
    benchmarkFile().deleteFile();
    juce::File (shortFiles()[0]).getParentDirectory().deleteRecursively();
    return 0;
}
