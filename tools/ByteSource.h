// The bytes of one audio file as the decoders read them: a file, or standard
// input held in memory (pipes cannot seek), read at any offset, with a few
// 32-bit header fields replaced on the way when a recorder left them
// unfinished.
#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

class ByteSource
{
public:
    bool openFile (const juce::File& file);

    /** Reads standard input to its end; false when it cannot be read. */
    bool openStandardInput();

    juce::int64 getLength() const { return length; }

    /** Reads up to `count` bytes at `offset` without moving `position`;
        returns the number read, 0 past the end. */
    juce::int64 readAt (juce::int64 offset, void* destination, juce::int64 count);

    /** Reads from now on `littleEndianValue` in the 4 bytes at `offset`. */
    void patch (juce::int64 offset, juce::uint32 littleEndianValue) { patches[offset] = littleEndianValue; }

    /** Where a reader that reads in sequence (libsndfile) stands. */
    juce::int64 position = 0;

private:
    std::unique_ptr<juce::FileInputStream> stream;
    juce::MemoryBlock memory;
    juce::int64 length = -1;
    std::map<juce::int64, juce::uint32> patches;
};

/** The unsigned 32-bit number of 4 bytes, least significant first. */
juce::uint32 littleEndian32 (const unsigned char* bytes);
