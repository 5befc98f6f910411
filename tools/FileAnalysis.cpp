#include "FileAnalysis.h"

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

/** For a RIFF WAV file whose data chunk claims 0 bytes (a recorder stopped
    before it wrote the sizes, or a program that wrote to a pipe), the
    offset of that size field and the bytes that follow it; -1 otherwise. */
juce::int64 unfinishedWavDataField (ByteSource& source, juce::int64& bytesAfter)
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

        const auto size = littleEndian32 (chunk + 4);

        if (std::memcmp (chunk, "data", 4) == 0)
        {
            bytesAfter = source.getLength() - (offset + 8);
            return (size == 0 && bytesAfter > 0) ? offset + 4 : -1;
        }

        offset += 8 + (juce::int64) size + (size & 1);
    }

    return -1;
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
    auto tr = [&settings] (const char* englishText, const char* spanishUtf8)
    { return settings.english ? juce::String (englishText) : juce::String (juce::CharPointer_UTF8 (spanishUtf8)); };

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
            return tr ("standard input cannot be read", u8"no se puede leer la entrada est\u00e1ndar");
    }
    else
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (file.isDirectory())
            return tr ("is a folder, not an audio file", u8"es una carpeta, no un archivo de audio");

        if (! file.existsAsFile())
            return tr ("no such file", u8"no existe");

        if (! source.openFile (file))
            return tr ("cannot be opened (permission denied?)", u8"no se puede abrir (\u00bfpermiso denegado?)");
    }

    if (source.getLength() == 0)
        return tr ("empty (0 bytes)", u8"vac\u00edo (0 bytes)");

    SF_VIRTUAL_IO io { sourceLength, sourceSeek, sourceRead, sourceWrite, sourceTell };
    SF_INFO info {};
    SndFilePtr sound (sf_open_virtual (&io, SFM_READ, &info, &source));

    if (sound == nullptr)
    {
        const int code = sf_error (nullptr);
        const juce::String detail (sf_strerror (nullptr));

        if (code == SF_ERR_UNRECOGNISED_FORMAT)
            return tr (
                "not an audio file in a format the tool reads (WAV, RF64, W64, AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3)",
                u8"no es un archivo de audio en un formato que la herramienta lea (WAV, RF64, W64, AIFF, CAF, FLAC, "
                u8"Ogg Vorbis, Opus, MP3)");

        return tr ("cannot be decoded: ", u8"no se puede decodificar: ") + detail.trimCharactersAtEnd (".");
    }

    // A WAV whose sizes were never filled in: read the data that is there.
    juce::int64 bytesAfter = 0;
    const auto dataField = info.frames == 0 ? unfinishedWavDataField (source, bytesAfter) : -1;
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
            return tr ("cannot be decoded: ", u8"no se puede decodificar: ") + sf_strerror (nullptr);

        headerMended = true;
    }

    const double sampleRate = (double) info.samplerate;
    const int numChannels = info.channels;
    const auto frames = (juce::int64) info.frames;
    const auto formatName = formatNameOf (info.format);

    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return tr ("", u8"archivo ") + formatName + tr (" file at ", " a ") + juce::String (sampleRate, 0)
             + tr (" Hz: the tool reads sample rates from ", u8" Hz: la herramienta lee frecuencias de muestreo de ")
             + juce::String (minimumSampleRate, 0) + tr (" to ", " a ") + juce::String (maximumSampleRate, 0) + " Hz";

    if (numChannels < 1)
        return tr ("has no audio channels", "no tiene canales de audio");

    if (frames <= 0)
        return tr ("", u8"archivo ") + formatName + tr (" file that holds no audio samples", " sin muestras de audio");

    if (settings.channel >= numChannels)
        return tr ("has ", "tiene ") + juce::String (numChannels)
             + (numChannels == 1 ? tr (" channel", " canal") : tr (" channels", " canales"))
             + tr (", so there is no channel ", ", as\u00ed que no hay canal ") + juce::String (settings.channel + 1);

    if (headerMended)
    {
        warn (tr ("its header was never finished (sizes of 0, as a recorder that was stopped or a program "
                  "writing to a pipe leaves them); analysing the ",
                  u8"su cabecera nunca se termin\u00f3 (tama\u00f1os a 0, como los deja una grabadora detenida o un "
                  u8"programa que escribe en una tuber\u00eda); se analizan los ")
              + seconds2 ((double) frames / sampleRate) + tr (" it holds", " que contiene"));
    }
    else
    {
        char log[4096] = {};
        sf_command (sound.get(), SFC_GET_LOG_INFO, log, sizeof (log));

        if (juce::String (log).contains ("should be"))
            warn (tr ("its header promises more audio than the file holds (cut short, or never finalised); analysing "
                      "the ",
                      u8"su cabecera promete m\u00e1s audio del que contiene (cortado, o sin cerrar); se analizan los ")
                  + seconds2 ((double) frames / sampleRate) + tr (" it holds", " que contiene"));
    }

    if (numChannels > 2 && settings.channel < 0)
        warn (tr ("has ", "tiene ") + juce::String (numChannels)
              + tr (" channels; as in the plug-in only the first two are mixed (choose one with --channel)",
                    u8" canales; como en el plug-in solo se mezclan los dos primeros (elija uno con --channel)"));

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
        return tr ("--start lies at or after the end of its ",
                   u8"--start cae al final o despu\u00e9s del final de sus ")
             + seconds2 ((double) frames / sampleRate);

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

    if (firstFrame > 0 && sf_seek (sound.get(), firstFrame, SEEK_SET) != firstFrame)
    {
        // Some streams cannot seek: read up to the start instead.
        sf_seek (sound.get(), 0, SEEK_SET);
        std::vector<float> skip ((size_t) (4096 * numChannels));

        for (auto left = firstFrame; left > 0;)
        {
            const auto got = sf_readf_float (sound.get(), skip.data(), juce::jmin (left, (juce::int64) 4096));

            if (got <= 0)
                return tr ("cannot reach --start in this file", u8"no se puede llegar a --start en este archivo");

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
        const auto got = (int) sf_readf_float (sound.get(), interleaved.data(), wanted);

        if (got <= 0)
        {
            warn (tr ("the audio ends early, after ", u8"el audio termina antes, tras ")
                  + seconds2 ((double) position / sampleRate) + tr (" of the ", " de los ")
                  + seconds2 ((double) frames / sampleRate)
                  + tr (" its header gives (cut short or damaged); analysed as far as it goes",
                        u8" que indica su cabecera (cortado o da\u00f1ado); analizado hasta donde llega"));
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
        warn (tr ("its two channels cancel each other in the mix the plug-in analyses (one is the other upside "
                  "down); try --channel 1 or --channel 2",
                  u8"sus dos canales se anulan en la mezcla que analiza el plug-in (uno es el otro invertido); "
                  u8"pruebe --channel 1 o --channel 2"));

    return {};
}
