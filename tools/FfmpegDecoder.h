// Decodes the audio files libsndfile cannot read (AAC in M4A and in phones'
// videos, the audio of MKV and WebM files, WMA, MP3s with damaged stretches)
// through FFmpeg's libraries: the first audio stream, as interleaved floats.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

class FfmpegDecoder
{
public:
    /** Reads up to `count` bytes at `offset` into `destination`; returns the
        number read, 0 past the end. */
    using ByteReader = std::function<juce::int64 (juce::int64 offset, void* destination, juce::int64 count)>;

    FfmpegDecoder();
    ~FfmpegDecoder();

    /** Opens the first audio stream of the `length` bytes that `reader`
        gives, and decodes it once to learn its exact length and where it is
        damaged. `displayName` only helps to name the container. Returns an
        empty string, or the reason (in English or Spanish) why it cannot be
        decoded; an empty string and isOpen() false when FFmpeg does not
        recognise the bytes either. */
    juce::String open (ByteReader reader, juce::int64 length, const juce::String& displayName, bool english);

    bool isOpen() const { return stream != nullptr; }
    double getSampleRate() const { return sampleRate; }
    int getNumChannels() const { return channels; }
    juce::int64 getLengthInFrames() const { return frames; }

    /** The container and codec, and which stream when there are several:
        "M4A, AAC", "MP4, AAC, audio stream 2 of 2". */
    const juce::String& getFormatName() const { return formatName; }

    /** Seconds at which undecodable stretches were skipped (the decoder
        resynchronised after each). */
    const std::vector<double>& getDamagedTimes() const { return damagedTimes; }

    /** Reads up to `count` frames, interleaved; returns the number read, 0 at
        the end. */
    int read (float* destination, int count);

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    ByteReader byteReader;
    juce::int64 byteLength = 0;
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    juce::String formatName;
    std::vector<double> damagedTimes;
};

/** Whether the first bytes of a file mark a container that goes to FFmpeg
    before libsndfile: MP3 (an ID3 tag or an MPEG frame), ADTS AAC, MP4, M4A
    and MOV, Matroska and WebM, ASF (WMA). libsndfile keeps what it reads
    best, and FFmpeg also gets whatever libsndfile does not recognise. */
bool prefersFfmpeg (const unsigned char* firstBytes, size_t count);
