#include "FfmpegReader.h"

#include "ToolTexts.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstring>
#include <mutex>
#include <utility>

namespace
{
/** The libraries print their complaints about damaged input on stderr; the
    tool reports such things itself, once and in the user's language. */
void silenceLibraries()
{
    static std::once_flag once;
    std::call_once (once, [] { av_log_set_level (AV_LOG_QUIET); });
}

juce::String codecNameOf (AVCodecID id)
{
    static const std::pair<AVCodecID, const char*> names[] = {
        { AV_CODEC_ID_AAC, "AAC" },        { AV_CODEC_ID_AAC_LATM, "AAC" },
        { AV_CODEC_ID_MP3, "MP3" },        { AV_CODEC_ID_MP2, "MP2" },
        { AV_CODEC_ID_OPUS, "Opus" },      { AV_CODEC_ID_VORBIS, "Vorbis" },
        { AV_CODEC_ID_FLAC, "FLAC" },      { AV_CODEC_ID_ALAC, "ALAC" },
        { AV_CODEC_ID_AC3, "AC-3" },       { AV_CODEC_ID_EAC3, "E-AC-3" },
        { AV_CODEC_ID_WMAV1, "WMA" },      { AV_CODEC_ID_WMAV2, "WMA" },
        { AV_CODEC_ID_WMAPRO, "WMA Pro" }, { AV_CODEC_ID_WMALOSSLESS, "WMA Lossless" },
        { AV_CODEC_ID_AMR_NB, "AMR" },     { AV_CODEC_ID_AMR_WB, "AMR-WB" },
    };

    for (const auto& [codec, name] : names)
        if (codec == id)
            return name;

    const juce::String name (avcodec_get_name (id));
    return name.startsWith ("pcm_") ? juce::String ("PCM") : name.toUpperCase();
}

//==============================================================================
/** One pass over the file: the demuxer on the bytes, the decoder of the first
    audio stream, and the conversion of its frames to interleaved floats. */
struct Stream
{
    enum class Failure
    {
        none,
        notAudio,
        noAudioStream,
        noDecoder,
        broken
    };

    std::shared_ptr<ByteSource> bytes;
    juce::int64 length = 0, position = 0;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    int streamIndex = -1, audioStreams = 0, audioStreamNumber = 0;
    int rate = 0, channels = 0, convertedFormat = -1;
    std::vector<float> pending; // converted frames not yet read, interleaved
    size_t pendingRead = 0;     // floats of `pending` already read
    bool draining = false, settled = false;

    // A raw stream (MP3, ADTS) is one packet after the other: bytes skipped
    // between two packets are a damaged stretch the demuxer resynced over.
    bool rawStream = false;
    juce::int64 expectedPosition = -1;
    double packetSeconds = 0.0;
    std::vector<double> damagedTimes;

    explicit Stream (std::shared_ptr<ByteSource> source) : bytes (std::move (source)), length (bytes->getLength()) {}

    ~Stream()
    {
        swr_free (&resampler);
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&codec);
        avformat_close_input (&format);

        if (io != nullptr)
        {
            av_freep (&io->buffer);
            avio_context_free (&io);
        }
    }

    static int readBytes (void* opaque, uint8_t* destination, int size)
    {
        auto& s = *static_cast<Stream*> (opaque);
        const auto n = s.bytes->readAt (s.position, destination, size);

        if (n <= 0)
            return AVERROR_EOF;

        s.position += n;
        return (int) n;
    }

    static int64_t seekBytes (void* opaque, int64_t offset, int whence)
    {
        auto& s = *static_cast<Stream*> (opaque);
        whence &= ~AVSEEK_FORCE;

        if (whence == AVSEEK_SIZE)
            return s.length;

        const auto base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? s.length : 0;

        if (base + offset < 0 || base + offset > s.length)
            return AVERROR (EINVAL);

        s.position = base + offset;
        return s.position;
    }

    Failure open()
    {
        const auto demuxer = openDemuxer();

        if (demuxer != Failure::none)
            return demuxer;

        if (! findAudioStream())
            return Failure::noAudioStream;

        return openDecoder();
    }

    /** The demuxer on the bytes, with the stream information read. */
    Failure openDemuxer()
    {
        constexpr int bufferSize = 1 << 15;
        auto* buffer = static_cast<unsigned char*> (av_malloc (bufferSize));

        if (buffer == nullptr)
            return Failure::broken;

        io = avio_alloc_context (buffer, bufferSize, 0, this, readBytes, nullptr, seekBytes);

        if (io == nullptr)
        {
            av_free (buffer);
            return Failure::broken;
        }

        format = avformat_alloc_context();

        if (format == nullptr)
            return Failure::broken;

        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;

        if (avformat_open_input (&format, nullptr, nullptr, nullptr) < 0)
            return Failure::notAudio; // the context is freed on failure

        if (avformat_find_stream_info (format, nullptr) < 0)
            return Failure::broken;

        return Failure::none;
    }

    /** Picks the first audio stream and discards the others; false when
        there is none. */
    bool findAudioStream()
    {
        for (unsigned i = 0; i < format->nb_streams; ++i)
        {
            const bool audio = format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;

            if (audio && ++audioStreams == 1)
                streamIndex = (int) i;

            if (streamIndex != (int) i)
                format->streams[i]->discard = AVDISCARD_ALL;
        }

        return streamIndex >= 0;
    }

    Failure openDecoder()
    {
        const auto* parameters = format->streams[streamIndex]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder (parameters->codec_id);

        if (decoder == nullptr)
            return Failure::noDecoder;

        codec = avcodec_alloc_context3 (decoder);

        if (codec == nullptr || avcodec_parameters_to_context (codec, parameters) < 0)
            return Failure::noDecoder;

        // One thread: the tool already analyses one file per core.
        codec->thread_count = 1;

        if (avcodec_open2 (codec, decoder, nullptr) < 0)
            return Failure::noDecoder;

        rate = codec->sample_rate;
        channels = codec->ch_layout.nb_channels;
        packet = av_packet_alloc();
        frame = av_frame_alloc();

        if (rate <= 0 || channels <= 0 || channels > 64 || packet == nullptr || frame == nullptr)
            return Failure::broken;

        const juce::String demuxer (format->iformat->name);
        rawStream = demuxer == "mp3" || demuxer == "aac";
        return Failure::none;
    }

    /** The converter for frames of `sampleFormat`, made on the first frame
        (some decoders settle their format only then). */
    bool prepareConverter (const AVFrame& decoded)
    {
        if (resampler != nullptr && decoded.format == convertedFormat)
            return true;

        swr_free (&resampler);
        AVChannelLayout in {}, out {};
        av_channel_layout_default (&out, channels);

        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default (&in, channels);
        else
            av_channel_layout_copy (&in, &decoded.ch_layout);

        const bool made = swr_alloc_set_opts2 (&resampler, &out, AV_SAMPLE_FMT_FLT, rate, &in,
                                               (AVSampleFormat) decoded.format, rate, 0, nullptr)
                           == 0
                       && swr_init (resampler) == 0;
        av_channel_layout_uninit (&in);
        av_channel_layout_uninit (&out);
        convertedFormat = made ? decoded.format : -1;
        return made;
    }

    void noteDamage (double seconds)
    {
        if (damagedTimes.empty() || seconds - damagedTimes.back() > 0.5)
            damagedTimes.push_back (juce::jmax (0.0, seconds));
    }

    /** Decodes the next frame into `pending`; false at the end. */
    bool decodeMore()
    {
        for (;;)
        {
            const int received = avcodec_receive_frame (codec, frame);

            if (received == 0)
            {
                if (convertFrame())
                    return true;

                continue;
            }

            if (received == AVERROR_EOF || draining)
                return false;

            if (received != AVERROR (EAGAIN))
                noteDamage (packetSeconds);

            sendNextPacket();
        }
    }

    /** Converts the frame just received into `pending`; false when it gave
        nothing to read. */
    bool convertFrame()
    {
        // The first frame settles the rate and the channels: some
        // streams (HE-AAC) announce those of their core before it.
        if (! settled && frame->sample_rate > 0 && frame->ch_layout.nb_channels > 0
            && frame->ch_layout.nb_channels <= 64)
        {
            rate = frame->sample_rate;
            channels = frame->ch_layout.nb_channels;
            settled = true;
        }

        const bool usable = frame->nb_samples > 0 && frame->sample_rate == rate
                         && frame->ch_layout.nb_channels == channels && prepareConverter (*frame);

        if (! usable)
        {
            // A frame that changes the stream's rate or channels
            // midway cannot be read as the same file.
            noteDamage (packetSeconds);
            av_frame_unref (frame);
            return false;
        }

        pending.resize ((size_t) frame->nb_samples * (size_t) channels);
        pendingRead = 0;
        auto* out = reinterpret_cast<uint8_t*> (pending.data());
        const int converted = swr_convert (resampler, &out, frame->nb_samples,
                                           const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
        av_frame_unref (frame);
        pending.resize ((size_t) juce::jmax (0, converted) * (size_t) channels);
        return ! pending.empty();
    }

    /** Gives the decoder the stream's next packet, or the end of the stream. */
    void sendNextPacket()
    {
        if (av_read_frame (format, packet) < 0)
        {
            draining = true;
            avcodec_send_packet (codec, nullptr);
            return;
        }

        if (packet->stream_index != streamIndex)
        {
            av_packet_unref (packet);
            return;
        }

        const auto* s = format->streams[streamIndex];

        if (packet->pts != AV_NOPTS_VALUE)
            packetSeconds = (double) (packet->pts - (s->start_time != AV_NOPTS_VALUE ? s->start_time : 0))
                          * av_q2d (s->time_base);

        if (rawStream && packet->pos >= 0)
        {
            if (expectedPosition >= 0 && packet->pos != expectedPosition)
                noteDamage (packetSeconds);

            expectedPosition = packet->pos + packet->size;
        }

        const int sent = avcodec_send_packet (codec, packet);
        av_packet_unref (packet);

        if (sent < 0 && sent != AVERROR (EAGAIN))
            noteDamage (packetSeconds);
    }

    int read (float* destination, int count)
    {
        int done = 0;

        while (done < count)
        {
            if (pendingRead >= pending.size() && ! decodeMore())
                break;

            const auto available = (pending.size() - pendingRead) / (size_t) channels;
            const auto take = juce::jmin ((size_t) (count - done), available);
            std::memcpy (destination + (size_t) done * (size_t) channels, pending.data() + pendingRead,
                         take * (size_t) channels * sizeof (float));
            pendingRead += take * (size_t) channels;
            done += (int) take;
        }

        return done;
    }
};

/** The container's name: what the demuxer found, told apart by its brand,
    its streams and the file's extension. */
juce::String containerNameOf (const AVFormatContext& format, const juce::String& displayName)
{
    const juce::String demuxer (format.iformat->name);
    const auto* brand = av_dict_get (format.metadata, "major_brand", nullptr, 0);
    const juce::String majorBrand (brand != nullptr ? brand->value : "");
    bool hasVideo = false;

    for (unsigned i = 0; i < format.nb_streams; ++i)
        hasVideo = hasVideo || format.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;

    if (demuxer.startsWith ("mov,"))
        return majorBrand.startsWith ("qt") ? "MOV" : majorBrand.startsWith ("M4A") || ! hasVideo ? "M4A" : "MP4";

    if (demuxer.startsWith ("matroska"))
        return displayName.endsWithIgnoreCase (".webm") || majorBrand == "webm" ? "WebM" : "Matroska";

    if (demuxer == "asf")
        return hasVideo ? "ASF" : "WMA";

    if (demuxer == "mp3")
        return "MP3";

    if (demuxer == "aac")
        return "AAC";

    return demuxer.upToFirstOccurrenceOf (",", false, false).toUpperCase();
}

//==============================================================================
class FfmpegReader : public AudioReader
{
public:
    FfmpegReader (std::shared_ptr<ByteSource> source, bool inEnglish) : bytes (std::move (source)), english (inEnglish)
    {
    }

    /** Returns an empty string, or the reason why the bytes cannot be
        decoded; an empty string and no stream when FFmpeg does not recognise
        them either. */
    juce::String open (const juce::String& displayName)
    {
        silenceLibraries();

        // A first pass decodes the whole stream: containers give their length
        // only roughly, if at all, and the damaged stretches are reported
        // before the analysis starts.
        Stream first (bytes);

        switch (first.open())
        {
            case Stream::Failure::none: break;
            case Stream::Failure::notAudio: return {};
            case Stream::Failure::noAudioStream: return toolText (ToolText::noAudioStream, english);
            case Stream::Failure::noDecoder:
                return toolText (ToolText::unknownCodec, english,
                                 { codecNameOf (first.format->streams[first.streamIndex]->codecpar->codec_id) });
            case Stream::Failure::broken:
            default: return toolText (ToolText::damaged, english);
        }

        measure (first);
        name (first, displayName);

        auto second = std::make_unique<Stream> (bytes);

        if (second->open() != Stream::Failure::none)
            return toolText (ToolText::damaged, english);

        stream = std::move (second);
        return {};
    }

    bool isOpen() const { return stream != nullptr; }

    double getSampleRate() const override { return sampleRate; }
    int getNumChannels() const override { return channels; }
    juce::int64 getLengthInFrames() const override { return frames; }
    juce::String getFormatName() const override { return formatName; }

    juce::StringArray describeProblems() override
    {
        if (damagedTimes.empty())
            return {};

        juce::StringArray at;

        for (size_t i = 0; i < damagedTimes.size() && i < 5; ++i)
            at.add (secondsText (damagedTimes[i], english));

        if (damagedTimes.size() > 5)
            at.add (toolText (ToolText::moreTimes, english, { juce::String ((int) damagedTimes.size() - 5) }));

        return { toolText (ToolText::damagedAt, english, { at.joinIntoString (", ") }) };
    }

    bool seek (juce::int64) override { return false; }

    juce::int64 read (float* destination, juce::int64 count) override
    {
        return (juce::int64) stream->read (destination, (int) count);
    }

private:
    /** Decodes the whole of `first`: its length, where it is damaged, and
        the rate and channels its first frame settled. */
    void measure (Stream& first)
    {
        std::vector<float> scratch ((size_t) 4096 * (size_t) first.channels);

        for (int got; (got = first.read (scratch.data(), 4096)) > 0;)
            frames += got;

        damagedTimes = first.damagedTimes;
        sampleRate = first.rate;
        channels = first.channels;
    }

    /** The container, the codec and, when there are several, which stream. */
    void name (const Stream& first, const juce::String& displayName)
    {
        const auto container = containerNameOf (*first.format, displayName);
        const auto codecName = codecNameOf (first.format->streams[first.streamIndex]->codecpar->codec_id);
        formatName = container == codecName ? container : container + ", " + codecName;

        if (first.audioStreams > 1)
            formatName << toolText (ToolText::audioStreamOneOf, english, { juce::String (first.audioStreams) });
    }

    std::shared_ptr<ByteSource> bytes;
    bool english;
    std::unique_ptr<Stream> stream;
    juce::int64 frames = 0;
    double sampleRate = 0.0;
    int channels = 0;
    juce::String formatName;
    std::vector<double> damagedTimes;
};
} // namespace

ReaderOpening openWithFfmpeg (const std::shared_ptr<ByteSource>& bytes, const juce::String& displayName, bool english)
{
    auto reader = std::make_unique<FfmpegReader> (bytes, english);
    auto refusal = reader->open (displayName);

    if (! reader->isOpen())
        return { nullptr, refusal };

    return { std::move (reader), {} };
}

bool prefersFfmpeg (const unsigned char* b, size_t count)
{
    auto startsWith = [&] (size_t at, const char* text)
    { return count >= at + std::strlen (text) && std::memcmp (b + at, text, std::strlen (text)) == 0; };

    return startsWith (0, "ID3")                                                         // MP3 with a tag
        || (count >= 2 && b[0] == 0xff && (b[1] & 0xe0) == 0xe0)                         // MPEG audio or ADTS frame
        || startsWith (4, "ftyp")                                                        // MP4, M4A, MOV, 3GP
        || startsWith (4, "moov") || startsWith (4, "mdat") || startsWith (4, "wide")    // older QuickTime
        || (count >= 4 && b[0] == 0x1a && b[1] == 0x45 && b[2] == 0xdf && b[3] == 0xa3)  // Matroska, WebM
        || (count >= 4 && b[0] == 0x30 && b[1] == 0x26 && b[2] == 0xb2 && b[3] == 0x75); // ASF (WMA, WMV)
}
