// Streams one audio file through the plug-in's analysis, block by block, and
// hands every reading the analyser publishes to a callback, exactly as the
// editor would read it after each block. Files are decoded by libsndfile or,
// where it cannot (M4A, MP4, MKV, WMA, MP3), by FFmpeg's libraries.
#pragma once

#include <juce_core/juce_core.h>

#include "NoteTracker.h"
#include "ReportText.h"

#include <atomic>
#include <functional>

struct FileAnalysisCallbacks
{
    /** Called once the file is open and the analyser prepared, before any
        reading. secondsPerReading is the analyser's published value. */
    std::function<void (const AudioFileDescription&, double secondsPerReading)> opened;

    /** Called for every reading, in order. */
    std::function<void (const AnalysedReading&)> reading;

    /** Called now and then with the share of the file done, 0..1. */
    std::function<void (double)> progress;

    /** A problem that did not stop the analysis (a file cut short, a header
        never finished, channels that cancel), without the file name. */
    std::function<void (const juce::String&)> warning;
};

struct AnalysisSettings
{
    int a4 = defaultA4;                        // Hz
    int channel = -1;                          // 0-based channel to analyse alone; -1: the plug-in's own mix
    double startSeconds = 0.0;                 // part of the file to analyse
    double endSeconds = -1.0;                  // -1: to the end
    const std::atomic<bool>* cancel = nullptr; // stops the analysis between blocks when set
    bool english = true;                       // language of the errors and warnings
};

/** Sample rates the tool accepts, Hz. Below the lower limit the tuner's range
    (up to 2050 Hz) no longer fits under the Nyquist frequency with room for
    its filters; the upper one is the highest rate in common use. */
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 768000.0;

/** From this decimation on (sample rates from about 462 kHz) the analyser
    keeps its coarse period, which reads several cents sharp. */
constexpr int coarsePeriodDecimation = 39;

/** Analyses the file at `path` ("-": standard input) with `settings`. Returns
    an empty string on success, otherwise a short reason (without the file
    name) for the failure; no reading is delivered for a file that cannot be
    opened. A cancelled analysis returns "cancelled". */
juce::String analyseAudioFile (const juce::String& path, const juce::String& displayName,
                               const AnalysisSettings& settings, const FileAnalysisCallbacks& callbacks);
