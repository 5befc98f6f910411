#include "SndfileReader.h"

#include "ToolTexts.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
sf_count_t sourceLength (void* user)
{
    return static_cast<ByteSource*> (user)->getLength();
}
sf_count_t sourceTell (void* user)
{
    return static_cast<ByteSource*> (user)->position;
}
sf_count_t sourceWrite (const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t sourceSeek (sf_count_t offset, int whence, void* user)
{
    auto& source = *static_cast<ByteSource*> (user);
    const auto base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? source.getLength() : 0;
    source.position = juce::jlimit ((juce::int64) 0, source.getLength(), base + offset);
    return source.position;
}

sf_count_t sourceRead (void* destination, sf_count_t count, void* user)
{
    auto& source = *static_cast<ByteSource*> (user);
    const auto n = source.readAt (source.position, destination, count);
    source.position += n;
    return n;
}

struct SndFileCloser
{
    void operator() (SNDFILE* file) const { sf_close (file); }
};

using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

/** The first chunk of a RIFF WAV file with the given id: its size field's
    offset, or -1. */
juce::int64 wavChunk (ByteSource& source, const char* id)
{
    unsigned char header[12];

    if (source.readAt (0, header, 12) != 12 || std::memcmp (header, "RIFF", 4) != 0
        || std::memcmp (header + 8, "WAVE", 4) != 0)
        return -1;

    for (juce::int64 offset = 12; offset + 8 <= source.getLength();)
    {
        unsigned char chunk[8];

        if (source.readAt (offset, chunk, 8) != 8)
            return -1;

        if (std::memcmp (chunk, id, 4) == 0)
            return offset + 4;

        const auto size = littleEndian32 (chunk + 4);
        offset += 8 + (juce::int64) size + (size & 1);
    }

    return -1;
}

/** For a RIFF WAV file whose data chunk claims 0 bytes (a recorder stopped
    before it wrote the sizes, or a program that wrote to a pipe), the
    offset of that size field and the bytes that follow it; -1 otherwise. */
juce::int64 unfinishedWavDataField (ByteSource& source, juce::int64& bytesAfter)
{
    const auto field = wavChunk (source, "data");
    unsigned char size[4];

    if (field < 0 || source.readAt (field, size, 4) != 4)
        return -1;

    bytesAfter = source.getLength() - (field + 4);
    return (littleEndian32 (size) == 0 && bytesAfter > 0) ? field : -1;
}

/** Whether a WAV file was written as a stream, its length unknown when its
    header went out (a program writing into a pipe puts the largest size
    there): then a header promising more than the file holds is no fault. */
bool isStreamedWav (ByteSource& source)
{
    const auto field = wavChunk (source, "data");
    unsigned char size[4], riffSize[4];

    if (field < 0 || source.readAt (field, size, 4) != 4 || source.readAt (4, riffSize, 4) != 4)
        return false;

    constexpr juce::uint32 openEnded = 0x7ffff000; // from here on sizes are placeholders
    return littleEndian32 (size) >= openEnded || littleEndian32 (riffSize) >= openEnded;
}

juce::String formatNameOf (int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;

    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX: return "WAV";
        case SF_FORMAT_RF64: return "RF64";
        case SF_FORMAT_W64: return "W64";
        case SF_FORMAT_AIFF: return "AIFF";
        case SF_FORMAT_CAF: return "CAF";
        case SF_FORMAT_FLAC: return "FLAC";
        case SF_FORMAT_MPEG: return subtype == SF_FORMAT_MPEG_LAYER_III ? "MP3" : "MPEG audio";
        case SF_FORMAT_OGG: return subtype == SF_FORMAT_OPUS ? "Ogg Opus" : "Ogg Vorbis";
        default: break;
    }

    SF_FORMAT_INFO info {};
    info.format = format & SF_FORMAT_TYPEMASK;
    return sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) == 0 && info.name != nullptr
             ? juce::String (info.name)
             : juce::String ("audio");
}

/** libsndfile's reasons are English only: the common ones in Spanish, the
    rest with the original quoted. */
juce::String spanishSndfileError (const juce::String& detail)
{
    if (detail.contains ("No 'data' chunk"))
        return toolText (ToolText::sndfileNoData, false);

    if (detail.contains ("'fmt ' chunk") || detail.contains ("encoding"))
        return toolText (ToolText::sndfileBadEncoding, false);

    return toolText (ToolText::sndfileOther, false, { detail.trimCharactersAtEnd (".") });
}

/** Why libsndfile could not open the bytes, from its last error. */
juce::String openingFailure (bool english)
{
    const int code = sf_error (nullptr);
    const juce::String detail (sf_strerror (nullptr));

    if (code == SF_ERR_UNRECOGNISED_FORMAT)
        return toolText (ToolText::notAudio, english);

    return toolText (ToolText::cannotDecode, english,
                     { english ? detail.trimCharactersAtEnd (".") : spanishSndfileError (detail) });
}

class SndfileReader : public AudioReader
{
public:
    SndfileReader (std::shared_ptr<ByteSource> source, bool inEnglish) : bytes (std::move (source)), english (inEnglish)
    {
    }

    bool open()
    {
        sound.reset();
        bytes->position = 0;
        info = {};
        sound.reset (sf_open_virtual (&io, SFM_READ, &info, bytes.get()));
        return sound != nullptr;
    }

    /** A WAV whose sizes were never filled in gets the sizes of the data
        that is there. Returns false when it was one but still cannot be
        read; true otherwise. */
    bool mendUnfinishedHeader()
    {
        juce::int64 bytesAfter = 0;
        const auto dataField = info.frames == 0 ? unfinishedWavDataField (*bytes, bytesAfter) : -1;

        if (dataField < 0)
            return true;

        bytes->patch (dataField, (juce::uint32) juce::jmin (bytesAfter, (juce::int64) 0xfffffff0));
        bytes->patch (4, (juce::uint32) juce::jmin (bytes->getLength() - 8, (juce::int64) 0xfffffff0));
        headerMended = true;
        return open();
    }

    /** A stream whose container does not give its length (a FLAC whose
        stream information says 0 samples, as an encoder writing to a pipe
        leaves it: libsndfile then reports the largest count there is) is
        read through once to count its frames. Returns false when it cannot
        be read from its start again. */
    bool measureUnknownLength()
    {
        if (info.frames != SF_COUNT_MAX)
            return true;

        std::vector<float> block ((size_t) (4096 * juce::jmax (1, info.channels)));
        sf_count_t counted = 0;

        for (sf_count_t got; (got = sf_readf_float (sound.get(), block.data(), 4096)) > 0;)
            counted += got;

        // Back to the start, or opened again where the decoder cannot seek.
        if (counted > 0 && sf_seek (sound.get(), 0, SEEK_SET) != 0 && ! open())
            return false;

        info.frames = counted;
        return true;
    }

    double getSampleRate() const override { return (double) info.samplerate; }
    int getNumChannels() const override { return info.channels; }
    juce::int64 getLengthInFrames() const override { return (juce::int64) info.frames; }
    juce::String getFormatName() const override { return formatNameOf (info.format); }

    juce::StringArray describeProblems() override
    {
        const auto duration = secondsText ((double) info.frames / getSampleRate(), english);

        if (headerMended)
            return { toolText (ToolText::headerUnfinished, english, { duration }) };

        if (isStreamedWav (*bytes))
            return {};

        char log[4096] = {};
        sf_command (sound.get(), SFC_GET_LOG_INFO, log, sizeof (log));

        if (juce::String (log).contains ("should be"))
            return { toolText (ToolText::headerPromisesMore, english, { duration }) };

        return {};
    }

    bool seek (juce::int64 frame) override
    {
        if (sf_seek (sound.get(), frame, SEEK_SET) == frame)
            return true;

        sf_seek (sound.get(), 0, SEEK_SET);
        return false;
    }

    juce::int64 read (float* destination, juce::int64 count) override
    {
        return sf_readf_float (sound.get(), destination, count);
    }

private:
    std::shared_ptr<ByteSource> bytes;
    bool english;
    SF_VIRTUAL_IO io { sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell };
    SF_INFO info {};
    SndFilePtr sound;
    bool headerMended = false;
};
} // namespace

SndfileOpening openWithSndfile (const std::shared_ptr<ByteSource>& bytes, bool english)
{
    auto reader = std::make_unique<SndfileReader> (bytes, english);

    if (! reader->open())
        return { { nullptr, openingFailure (english) }, true };

    if (! reader->mendUnfinishedHeader() || ! reader->measureUnknownLength())
    {
        const juce::String detail (sf_strerror (nullptr));
        return { { nullptr,
                   toolText (ToolText::cannotDecode, english, { english ? detail : spanishSndfileError (detail) }) },
                 false };
    }

    return { { std::move (reader), {} }, false };
}

double wavHeaderRate (ByteSource& bytes)
{
    const auto field = wavChunk (bytes, "fmt ");
    unsigned char format[8];

    if (field < 0 || bytes.readAt (field + 4, format, 8) != 8)
        return -1.0;

    return (double) littleEndian32 (format + 4);
}
