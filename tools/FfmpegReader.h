// FFmpeg's libraries behind the reader interface, for what libsndfile cannot
// read: AAC in M4A and in phones' videos, the audio of MKV and WebM files,
// WMA, and MP3s with damaged stretches. The first audio stream is decoded,
// as interleaved floats.
#pragma once

#include "AudioReader.h"
#include "ByteSource.h"

/** Opens the first audio stream of the bytes and decodes it once to learn
    its exact length and where it is damaged. `displayName` only helps to name
    the container. Neither a reader nor a refusal: FFmpeg does not recognise
    the bytes either. */
ReaderOpening openWithFfmpeg (const std::shared_ptr<ByteSource>& bytes, const juce::String& displayName, bool english);

/** Whether the first bytes of a file mark a container that goes to FFmpeg
    before libsndfile: MP3 (an ID3 tag or an MPEG frame), ADTS AAC, MP4, M4A
    and MOV, Matroska and WebM, ASF (WMA). libsndfile keeps what it reads
    best, and FFmpeg also gets whatever libsndfile does not recognise. */
bool prefersFfmpeg (const unsigned char* firstBytes, size_t count);
