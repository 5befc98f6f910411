// Streams one audio file through the plug-in's processor, block by block, and
// hands every reading the analyser publishes to a callback, exactly as the
// editor would read it after each block.
#pragma once

#include <juce_core/juce_core.h>

#include "NoteTracker.h"
#include "ReportText.h"

#include <functional>

struct FileAnalysisCallbacks
{
    /** Called once the file is open and the processor prepared, before any
        reading. secondsPerReading is the analyser's published value. */
    std::function<void (const AudioFileDescription&, double secondsPerReading)> opened;

    /** Called for every reading, in order. */
    std::function<void (const AnalysedReading&)> reading;

    /** Called now and then with the share of the file done, 0..1. */
    std::function<void (double)> progress;
};

/** Sample rates the tool accepts, Hz. Below the lower limit the tuner's range
    (up to 2050 Hz) no longer fits under the Nyquist frequency with room for
    its filters; the upper one is the highest rate in common use. */
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 768000.0;

/** Analyses `file` with the reference pitch `a4` (Hz). Returns an empty string
    on success, otherwise a short reason (without the file name) for the
    failure; no reading is delivered for a file that cannot be opened. */
juce::String analyseAudioFile (const juce::File& file, const juce::String& displayName,
                               int a4, const FileAnalysisCallbacks& callbacks);
