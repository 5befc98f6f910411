// Helpers for the orvintal-analyse tests: synthetic signals, audio files
// written in a scratch folder, and running the built tool as a child process.
#pragma once

#include "support/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <vector>

namespace tooltest
{
struct ToolResult
{
    int exitCode = -1;
    juce::String out, err;

    juce::StringArray outLines() const;
};

/** Runs the built orvintal-analyse with `arguments` in `workingDirectory`.
    stdout and stderr are captured apart. If `stderrTerminal` is given, it is
    used as the child's stderr instead (a terminal for the progress test).
    Standard input is `standardInput`, or empty; stdout may be a terminal too. */
ToolResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory, int stderrTerminal = -1,
                    const juce::File& standardInput = {}, int stdoutTerminal = -1);

/** The report's note lines: those after a heading that hold a time range. */
juce::StringArray noteLinesOf (const ToolResult& result);

/** The cents figure of a note line, read back into a number. */
double centsOf (const juce::String& line);

/** The note name of a note line: the word before its cents. */
juce::String noteOf (const juce::String& line);

/** Expects a clean run (exit code 0, nothing on stderr) whose report heading
    starts with `headingStart` and which holds one note: `note` at `cents`,
    within `centsTolerance`. */
void expectOneNoteReport (const ToolResult& result, const juce::String& headingStart, const juce::String& note,
                          double cents, double centsTolerance);

/** Starts the built tool without waiting: stdout to `outFile`, stderr to
    `stderrTerminal`. Returns the child's process id, or -1. */
int startTool (const juce::StringArray& arguments, const juce::File& workingDirectory, const juce::File& outFile,
               int stderrTerminal);

/** Waits for a child started by startTool; returns its exit status (128 +
    signal number when a signal ended it). */
int waitForTool (int processId);

/** A scratch folder deleted with the object. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File folder;
};

enum class FileKind
{
    wavFloat,
    wav16,
    wav24,
    wavU8,
    wav32,
    wavDouble,
    aiff16,
    aiffFloat,
    rf64,
    w64,
    caf24,
    flac16,
    flac24,
    oggVorbis,
    opus,
    mp3
};

/** Writes `audio` (one vector per channel) to `file` with libsndfile.
    Returns false when the format cannot be written. */
bool writeAudioFile (const juce::File& file, FileKind kind, double sampleRate,
                     const std::vector<std::vector<float>>& audio);

/** A note of the test sequences: MIDI note and deviation in cents from 440 Hz
    equal temperament. */
struct ToneSpec
{
    int note;
    double cents;
};

double frequencyOf (int note, double cents, double a4 = 440.0);

/** Appends `seconds` of a sine with a few harmonics at `frequency` Hz, faded
    in and out over 5 ms, amplitude about 0.4. */
void appendTone (std::vector<float>& samples, double sampleRate, double frequency, double seconds);

/** Appends `seconds` of the same harmonic tone with a pitch and an amplitude
    that change over time (both functions of seconds from the tone's start),
    keeping the phase continuous. */
void appendPlayedTone (std::vector<float>& samples, double sampleRate, double seconds,
                       const std::function<double (double)>& frequency,
                       const std::function<double (double)>& amplitude);

void appendSilence (std::vector<float>& samples, double sampleRate, double seconds);

/** Runs the ffmpeg tool (quiet, overwriting) with `arguments`, "@name"
    standing for the file `name` in `folder`, to make the files libsndfile
    cannot write. Returns false when it fails. */
bool runFfmpeg (const juce::StringArray& arguments, const juce::File& folder);
} // namespace tooltest
