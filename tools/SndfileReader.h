// libsndfile behind the reader interface: WAV and its relatives, AIFF, CAF,
// FLAC, Ogg and MP3, read through the byte source so that standard input
// works too. A WAV whose sizes a stopped recorder never wrote is read as far
// as its data goes.
#pragma once

#include "AudioReader.h"
#include "ByteSource.h"

/** libsndfile's attempt at the bytes: a reader, or its reason why not. */
struct SndfileOpening
{
    ReaderOpening opening;
    bool otherDecoderMayTry = false; // libsndfile failed to open the bytes at all
};

SndfileOpening openWithSndfile (const std::shared_ptr<ByteSource>& bytes, bool english);

/** The sample rate a WAV header gives, or -1 when there is none to read. */
double wavHeaderRate (ByteSource& bytes);
