// Streams one audio file through the plug-in's analysis, block by block, and
// hands every reading the analyser publishes to a callback, exactly as the
// editor would read it after each block. The file comes from any reader
// (AudioReader.h).
#pragma once

#include <juce_core/juce_core.h>

#include "AudioReader.h"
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

/** How an analysis ended. */
struct AnalysisOutcome
{
    enum class Kind
    {
        done,
        refused,  // the file cannot be analysed (with these settings)
        cancelled // settings.cancel was set
    };

    Kind kind = Kind::done;
    juce::String reason; // when refused: why, without the file name

    static AnalysisOutcome refusal (juce::String why) { return { Kind::refused, std::move (why) }; }
    bool isDone() const { return kind == Kind::done; }
};

/** Analyses the file at `path` ("-": standard input) with `settings`. No
    reading is delivered for a file that cannot be opened. */
AnalysisOutcome analyseAudioFile (const juce::String& path, const juce::String& displayName,
                                  const AnalysisSettings& settings, const FileAnalysisCallbacks& callbacks);

/** Analyses what `reader` reads, from its start, with `settings`. */
AnalysisOutcome analyseAudio (AudioReader& reader, const juce::String& displayName, const AnalysisSettings& settings,
                              const FileAnalysisCallbacks& callbacks);
