// The audio of one file, whatever decodes it: its rate, channels and length,
// and its frames in order as interleaved floats. openAudioReader opens a file
// or standard input and picks the decoder: libsndfile (SndfileReader.h) or
// FFmpeg's libraries (FfmpegReader.h).
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AudioReader
{
public:
    virtual ~AudioReader() = default;

    virtual double getSampleRate() const = 0;
    virtual int getNumChannels() const = 0;
    virtual juce::int64 getLengthInFrames() const = 0;

    /** The container and codec as the report names them: "WAV", "FLAC",
        "M4A, AAC", "MP4, AAC, audio stream 2 of 2"... */
    virtual juce::String getFormatName() const = 0;

    /** What is wrong with the file that does not stop its analysis (a header
        never finished, damaged stretches), one warning each, in the language
        the reader was opened in. */
    virtual juce::StringArray describeProblems() = 0;

    /** Moves to `frame`; false when the decoder cannot seek, and then it
        reads on from the start. */
    virtual bool seek (juce::int64 frame) = 0;

    /** Reads up to `count` frames, interleaved; returns the number read, 0
        at the end. */
    virtual juce::int64 read (float* destination, juce::int64 count) = 0;
};

/** A reader, or why there is none (in the language asked for, without the
    file name). Both empty: the decoder asked does not know the bytes. */
struct ReaderOpening
{
    std::unique_ptr<AudioReader> reader;
    juce::String refusal;
};

/** Opens the file at `path` ("-": standard input). `displayName` only helps
    to name the container. */
ReaderOpening openAudioReader (const juce::String& path, const juce::String& displayName, bool english);

/** Sample rates the tool accepts, Hz. Below the lower limit the tuner's range
    (up to 2050 Hz) no longer fits under the Nyquist frequency with room for
    its filters; the upper one is the highest rate in common use. */
constexpr double minimumSampleRate = 8000.0;
constexpr double maximumSampleRate = 768000.0;

bool isAcceptedRate (double sampleRate);

/** Why a file of `formatName` at `sampleRate` is refused. */
juce::String rateRefusal (const juce::String& formatName, double sampleRate, bool english);
