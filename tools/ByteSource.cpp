/*
 * Gives the decoders one file's bytes at any offset. openFile keeps a stream on the file, and
 * openStandardInput copies all of standard input into memory. readAt serves either one, clamps
 * each read to the length, and writes any patched 32-bit values over the bytes it just read.
 */
#include "ByteSource.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

bool ByteSource::openFile (const juce::File& file)
{
    stream = std::make_unique<juce::FileInputStream> (file);
    // A stream that failed to open leaves length at -1, so readAt then clamps every count to zero.
    length = stream->openedOk() ? stream->getTotalLength() : -1;
    return length >= 0;
}

bool ByteSource::openStandardInput()
{
    char buffer[65536];

    for (ssize_t n; (n = ::read (STDIN_FILENO, buffer, sizeof (buffer))) != 0;)
    {
        if (n < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        memory.append (buffer, (size_t) n);
    }

    length = (juce::int64) memory.getSize();
    return true;
}

juce::int64 ByteSource::readAt (juce::int64 offset, void* destination, juce::int64 count)
{
    // Clamps the read to what lies before the end: length 100, offset 90 and count 20 give 10, and
    // an offset at or past the end gives 0.
    count = juce::jmax ((juce::int64) 0, juce::jmin (count, length - offset));

    if (count == 0)
        return 0;

    if (stream != nullptr)
    {
        if (! stream->setPosition (offset))
            return 0;

        count = stream->read (destination, (size_t) count);
    }
    else
    {
        std::memcpy (destination, static_cast<const char*> (memory.getData()) + offset, (size_t) count);
    }

    // Replaced header fields overlapping the bytes just read.
    for (const auto& [at, value] : patches)
        for (int b = 0; b < 4; ++b)
            if (at + b >= offset && at + b < offset + count)
                static_cast<unsigned char*> (destination)[at + b - offset] = (unsigned char) (value >> (8 * b));

    return count;
}

juce::uint32 littleEndian32 (const unsigned char* bytes)
{
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16)
         | ((juce::uint32) bytes[3] << 24);
}
