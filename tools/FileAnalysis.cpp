#include "FileAnalysis.h"
#include "FfmpegDecoder.h"
#include "ToolTexts.h"

#include "analysis/InputConditioning.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace
{
/** The bytes libsndfile reads: a file, or standard input held in memory
    (pipes cannot seek), with a few 32-bit header fields replaced on the way
    when a recorder left them unfinished. */
class ByteSource
{
public:
    bool openFile (const juce::File& file)
    {
        stream = std::make_unique<juce::FileInputStream> (file);
        length = stream->openedOk() ? stream->getTotalLength() : -1;
        return length >= 0;
    }

    bool openStandardInput()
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

    juce::int64 getLength() const { return length; }

    /** Reads up to `count` bytes at `offset` without moving the position. */
    juce::int64 readAt (juce::int64 offset, void* destination, juce::int64 count)
    {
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

    void patch (juce::int64 offset, juce::uint32 littleEndianValue) { patches[offset] = littleEndianValue; }

    juce::int64 position = 0;

private:
    std::unique_ptr<juce::FileInputStream> stream;
    juce::MemoryBlock memory;
    juce::int64 length = -1;
    std::map<juce::int64, juce::uint32> patches;
};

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

juce::uint32 littleEndian32 (const unsigned char* bytes)
{
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16)
         | ((juce::uint32) bytes[3] << 24);
}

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

/** The sample rate a WAV header gives, or -1 when there is none to read. */
double wavHeaderRate (ByteSource& source)
{
    const auto field = wavChunk (source, "fmt ");
    unsigned char format[8];

    if (field < 0 || source.readAt (field + 4, format, 8) != 8)
        return -1.0;

    return (double) littleEndian32 (format + 4);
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

juce::String seconds2Of (double seconds, bool english)
{
    const auto text = juce::String (seconds, 2) + " s";
    return english ? text : text.replaceCharacter ('.', ',');
}

/** RMS of the block's mix as the processor forms it (the mean of the
    channels fed), in dBFS; -200 for silence. Non-finite samples are skipped,
    as the analyser treats them as silence. */
float mixLevelDb (const juce::AudioBuffer<float>& block)
{
    const int channels = block.getNumChannels(), length = block.getNumSamples();
    double sum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        float mix = 0.0f;

        for (int c = 0; c < channels; ++c)
            mix += block.getSample (c, i);

        mix /= (float) channels;

        if (std::isfinite (mix))
            sum += (double) mix * (double) mix;
    }

    const double rms = length > 0 ? std::sqrt (sum / length) : 0.0;
    return rms > 1.0e-10 ? (float) (20.0 * std::log10 (rms)) : -200.0f;
}
} // namespace

juce::String analyseAudioFile (const juce::String& path, const juce::String& displayName,
                               const AnalysisSettings& settings, const FileAnalysisCallbacks& callbacks)
{
    auto tr = [&settings] (ToolText id, std::initializer_list<juce::String> values = {})
    { return toolText (id, settings.english, values); };

    auto warn = [&callbacks] (const juce::String& text)
    {
        if (callbacks.warning)
            callbacks.warning (text);
    };

    auto seconds2 = [&settings] (double seconds) { return seconds2Of (seconds, settings.english); };
    ByteSource source;

    if (path == "-")
    {
        if (! source.openStandardInput())
            return tr (ToolText::standardInputUnreadable);
    }
    else
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (file.isDirectory())
            return tr (ToolText::isFolder);

        if (! file.existsAsFile())
            return tr (ToolText::noSuchFile);

        if (! source.openFile (file))
            return tr (ToolText::cannotOpen);
    }

    if (source.getLength() == 0)
        return tr (ToolText::emptyFile);

    // FFmpeg decodes the containers libsndfile cannot read, and MP3, which
    // it resynchronises after a damaged stretch; libsndfile the rest, and
    // FFmpeg again whatever libsndfile does not recognise.
    unsigned char magic[16] = {};
    const auto magicLength = source.readAt (0, magic, (juce::int64) sizeof (magic));
    FfmpegDecoder ffmpeg;

    auto openWithFfmpeg = [&]
    {
        return ffmpeg.open ([&source] (juce::int64 offset, void* destination, juce::int64 count)
                            { return source.readAt (offset, destination, count); },
                            source.getLength(), displayName, settings.english);
    };

    auto rateRefusal = [&] (const juce::String& formatName, double rate)
    {
        return tr (ToolText::rateRefused, { formatName, juce::String ((juce::int64) std::llround (rate)),
                                            juce::String (minimumSampleRate, 0), juce::String (maximumSampleRate, 0) });
    };

    SF_VIRTUAL_IO io { sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell };
    SF_INFO info {};
    SndFilePtr sound;

    if (prefersFfmpeg (magic, (size_t) magicLength))
    {
        const auto error = openWithFfmpeg();

        if (error.isNotEmpty())
            return error;
    }

    if (! ffmpeg.isOpen())
    {
        sound.reset (sf_open_virtual (&io, SFM_READ, &info, &source));

        if (sound == nullptr)
        {
            const int code = sf_error (nullptr);
            const juce::String detail (sf_strerror (nullptr));

            // libsndfile refuses a WAV header's impossible rate (0 Hz, 4 GHz)
            // with an internal error: say what is wrong instead.
            const auto headerRate = wavHeaderRate (source);

            if (headerRate >= 0.0 && ! (headerRate >= minimumSampleRate && headerRate <= maximumSampleRate))
                return rateRefusal ("WAV", headerRate);

            // What libsndfile cannot read may still be FFmpeg's; when it is
            // not, libsndfile's reason is the one that names the fault.
            if (openWithFfmpeg().isNotEmpty() || ! ffmpeg.isOpen())
            {
                if (code == SF_ERR_UNRECOGNISED_FORMAT)
                    return tr (ToolText::notAudio);

                return tr (ToolText::cannotDecode,
                           { settings.english ? detail.trimCharactersAtEnd (".") : spanishSndfileError (detail) });
            }
        }
    }

    // A WAV whose sizes were never filled in: read the data that is there.
    juce::int64 bytesAfter = 0;
    const auto dataField = sound != nullptr && info.frames == 0 ? unfinishedWavDataField (source, bytesAfter) : -1;
    bool headerMended = false;

    if (dataField >= 0)
    {
        source.patch (dataField, (juce::uint32) juce::jmin (bytesAfter, (juce::int64) 0xfffffff0));
        source.patch (4, (juce::uint32) juce::jmin (source.getLength() - 8, (juce::int64) 0xfffffff0));
        sound.reset();
        source.position = 0;
        info = {};
        sound.reset (sf_open_virtual (&io, SFM_READ, &info, &source));

        if (sound == nullptr)
            return tr (ToolText::cannotDecode, { settings.english ? juce::String (sf_strerror (nullptr))
                                                                  : spanishSndfileError (sf_strerror (nullptr)) });

        headerMended = true;
    }

    const bool viaFfmpeg = ffmpeg.isOpen();
    const double sampleRate = viaFfmpeg ? ffmpeg.getSampleRate() : (double) info.samplerate;
    const int numChannels = viaFfmpeg ? ffmpeg.getNumChannels() : info.channels;
    const auto frames = viaFfmpeg ? ffmpeg.getLengthInFrames() : (juce::int64) info.frames;
    const auto formatName = viaFfmpeg ? ffmpeg.getFormatName() : formatNameOf (info.format);

    // Samples straight from the decoder. Non-finite ones (a float file's NaN
    // or infinity) are analysed as silence and reported once.
    bool nonFiniteReported = false;

    auto decodeFrames = [&] (float* destination, juce::int64 count) -> juce::int64
    {
        return viaFfmpeg ? (juce::int64) ffmpeg.read (destination, (int) count)
                         : sf_readf_float (sound.get(), destination, count);
    };

    auto readFrames = [&] (float* destination, juce::int64 count, juce::int64 at) -> juce::int64
    {
        const auto got = decodeFrames (destination, count);

        for (juce::int64 i = 0; i < got * numChannels && ! nonFiniteReported; ++i)
        {
            if (! std::isfinite (destination[i]))
            {
                nonFiniteReported = true;
                warn (tr (ToolText::notNumbers, { seconds2 ((double) (at + i / numChannels) / sampleRate) }));
            }
        }

        return got;
    };

    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return rateRefusal (formatName, sampleRate);

    if (numChannels < 1)
        return tr (ToolText::noChannels);

    if (frames <= 0)
        return tr (ToolText::noSamples, { formatName });

    if (settings.channel >= numChannels)
        return tr (numChannels == 1 ? ToolText::noSuchChannelOfOne : ToolText::noSuchChannel,
                   { juce::String (numChannels), juce::String (settings.channel + 1) });

    if (headerMended)
    {
        warn (tr (ToolText::headerUnfinished, { seconds2 ((double) frames / sampleRate) }));
    }
    else if (sound != nullptr && ! isStreamedWav (source))
    {
        char log[4096] = {};
        sf_command (sound.get(), SFC_GET_LOG_INFO, log, sizeof (log));

        if (juce::String (log).contains ("should be"))
            warn (tr (ToolText::headerPromisesMore, { seconds2 ((double) frames / sampleRate) }));
    }

    if (! ffmpeg.getDamagedTimes().empty())
    {
        const auto& times = ffmpeg.getDamagedTimes();
        juce::StringArray at;

        for (size_t i = 0; i < times.size() && i < 5; ++i)
            at.add (seconds2 (times[i]));

        if (times.size() > 5)
            at.add (tr (ToolText::moreTimes, { juce::String ((int) times.size() - 5) }));

        warn (tr (ToolText::damagedAt, { at.joinIntoString (", ") }));
    }

    if (numChannels > 2 && settings.channel < 0)
        warn (tr (ToolText::extraChannels, { juce::String (numChannels) }));

    // The plug-in's own rule decides the mix: a mono layout feeds channel 0,
    // a stereo one the mean of channels 0 and 1, and nothing reads further.
    // One chosen channel is fed alone, as mono.
    const int channelsFed = (settings.channel < 0 && numChannels >= 2) ? 2 : 1;

    // Blocks of one analyser hop (128 decimated samples): the first frame
    // completes at the end of the 8th hop and every later one a hop after it,
    // so each block yields at most one reading, at its last sample. The hop
    // is known once the analyser is prepared for the rate.
    constexpr int hopsPerRead = 32; // blocks read from the file at a time
    PitchAnalyser analyser;
    analyser.prepare (sampleRate);
    analyser.resetPublication();

    const double secondsPerReading = analyser.secondsPerReading.load();
    const int hop = juce::jmax (1, juce::roundToInt (secondsPerReading * sampleRate));
    const int readSize = hop * hopsPerRead;

    // The part of the file to analyse, in frames.
    const auto firstFrame = juce::jlimit ((juce::int64) 0, frames,
                                          (juce::int64) std::llround (settings.startSeconds * sampleRate));
    const auto endFrame = settings.endSeconds >= 0.0 ? juce::jlimit (
                              firstFrame, frames, (juce::int64) std::llround (settings.endSeconds * sampleRate))
                                                     : frames;

    if (endFrame <= firstFrame)
        return tr (ToolText::startAfterEnd, { seconds2 ((double) frames / sampleRate) });

    AudioFileDescription description;
    description.name = displayName;
    description.formatName = formatName;
    description.sampleRate = sampleRate;
    description.numChannels = numChannels;
    description.channel = settings.channel;
    description.durationSeconds = (double) frames / sampleRate;
    description.startSeconds = (double) firstFrame / sampleRate;
    description.endSeconds = (double) endFrame / sampleRate;
    description.coarsePeriod = hop / 128 >= coarsePeriodDecimation; // a hop is 128 decimated samples

    if (firstFrame > 0 && (viaFfmpeg || sf_seek (sound.get(), firstFrame, SEEK_SET) != firstFrame))
    {
        // Some streams cannot seek: read up to the start instead.
        if (! viaFfmpeg)
            sf_seek (sound.get(), 0, SEEK_SET);

        std::vector<float> skip ((size_t) (4096 * numChannels));

        for (auto left = firstFrame; left > 0;)
        {
            const auto got = decodeFrames (skip.data(), juce::jmin (left, (juce::int64) 4096));

            if (got <= 0)
                return tr (ToolText::cannotReachStart);

            left -= got;
        }
    }

    if (callbacks.opened)
        callbacks.opened (description, secondsPerReading);

    std::vector<float> interleaved ((size_t) readSize * (size_t) numChannels);
    juce::AudioBuffer<float> chunk (channelsFed, readSize);
    auto readingsSeen = analyser.history.writeCount.load();
    juce::int64 position = firstFrame;
    double mixEnergy = 0.0, channelEnergy = 0.0; // for the cancelling-stereo notice

    while (position < endFrame)
    {
        if (settings.cancel != nullptr && settings.cancel->load())
            return "cancelled";

        const auto wanted = juce::jmin ((juce::int64) readSize, endFrame - position);
        const auto got = (int) readFrames (interleaved.data(), wanted, position);

        if (got <= 0)
        {
            warn (tr (ToolText::endsEarly,
                      { seconds2 ((double) position / sampleRate), seconds2 ((double) frames / sampleRate) }));
            break;
        }

        for (int i = 0; i < got; ++i)
        {
            const float* frame = interleaved.data() + (size_t) i * (size_t) numChannels;

            if (channelsFed == 1)
            {
                chunk.setSample (0, i, frame[juce::jmax (0, settings.channel)]);
            }
            else
            {
                chunk.setSample (0, i, frame[0]);
                chunk.setSample (1, i, frame[1]);
                const double mix = 0.5 * ((double) frame[0] + (double) frame[1]);

                if (std::isfinite (mix))
                {
                    mixEnergy += mix * mix;
                    channelEnergy += 0.5 * ((double) frame[0] * frame[0] + (double) frame[1] * frame[1]);
                }
            }
        }

        for (int offset = 0; offset < got; offset += hop)
        {
            const int blockLength = juce::jmin (hop, got - offset);
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), channelsFed, offset, blockLength);
            const float levelDb = mixLevelDb (block);
            feedAnalyser (analyser, block.getReadPointer (0), channelsFed == 2 ? block.getReadPointer (1) : nullptr,
                          blockLength);

            // Readings published by this block, oldest first. With one block
            // per hop there is at most one, completed by the block's last
            // sample; should there be more, they lie one hop apart.
            const auto lastSample = position + offset + blockLength - 1;
            const auto written = analyser.history.writeCount.load();
            const auto fresh = written - readingsSeen;
            readingsSeen = written;

            for (auto back = fresh; back-- > 0;)
            {
                const auto entry = analyser.history.entryBack (back);

                AnalysedReading reading;
                reading.timeSeconds = (double) (lastSample - (juce::int64) back * hop) / sampleRate;
                reading.frequency = entry.frequency;
                reading.confidence = entry.confidence;
                reading.a4 = settings.a4;
                reading.levelDb = levelDb;

                if (callbacks.reading)
                    callbacks.reading (reading);
            }
        }

        position += got;

        if (callbacks.progress)
            callbacks.progress ((double) (position - firstFrame) / (double) (endFrame - firstFrame));
    }

    // Two channels that are mostly each other upside down leave almost
    // nothing in the mix the plug-in analyses (-20 dB or less).
    if (channelsFed == 2 && channelEnergy > 1.0e-8 * (double) (position - firstFrame)
        && mixEnergy < 0.01 * channelEnergy)
        warn (tr (ToolText::channelsCancel));

    return {};
}
