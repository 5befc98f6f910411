/*
 * Decodes the first audio stream of bytes that FFmpeg's libraries recognise, reading them through
 * a caller's ByteReader instead of a file. A Stream is one pass: open() sets up the custom I/O,
 * demuxer and decoder, decodeMore() feeds packets and converts each frame to interleaved floats in
 * `pending`, and read() hands those out frame by frame, noting damaged times on the way.
 * FfmpegDecoder::open runs one Stream to the end to count frames, collect damage and name the
 * format. It then keeps a second, fresh Stream for read(). prefersFfmpeg chooses FFmpeg over
 * libsndfile from a file's first bytes.
 */
#include "FfmpegDecoder.h"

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
    // call_once sets the global log level a single time, even when several threads open files at
    // once.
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

    // Any other codec takes FFmpeg's short name in capitals, with every pcm_ variant folded into
    // PCM.
    const juce::String name (avcodec_get_name (id));
    return name.startsWith ("pcm_") ? juce::String ("PCM") : name.toUpperCase();
}
} // namespace

//==============================================================================
/** One pass over the file: the demuxer on the bytes, the decoder of the first
    audio stream, and the conversion of its frames to interleaved floats. */
struct FfmpegDecoder::Stream
{
    enum class Failure
    {
        none,
        notAudio,
        noAudioStream,
        noDecoder,
        broken
    };

    ByteReader reader;
    // `position` is the offset the next readBytes starts at; seekBytes moves it and never lets it
    // leave 0 to `length`.
    juce::int64 length = 0, position = 0;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    int streamIndex = -1, audioStreams = 0, audioStreamNumber = 0;
    // `rate` and `channels` start from the codec context and may be replaced by the first frame;
    // `convertedFormat` is the sample format the resampler was built for, or -1.
    int rate = 0, channels = 0, convertedFormat = -1;
    std::vector<float> pending; // converted frames not yet read, interleaved
    size_t pendingRead = 0;     // floats of `pending` already read
    bool draining = false, settled = false;

    // A raw stream (MP3, ADTS) is one packet after the other: bytes skipped
    // between two packets are a damaged stretch the demuxer resynced over.
    bool rawStream = false;
    juce::int64 expectedPosition = -1;
    // Stream time of the latest packet with a timestamp, used to date any damage noted after it.
    double packetSeconds = 0.0;
    std::vector<double> damagedTimes;

    Stream (ByteReader source, juce::int64 sourceLength) : reader (std::move (source)), length (sourceLength) {}

    // Each free call takes the pointer's address and nulls it, so members that a failed open()
    // left null pass through. The I/O context and its buffer are freed by hand because custom I/O
    // leaves them to the caller.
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

    // FFmpeg's read callback returns the bytes read and advances `position`; a reader result of 0
    // or less is passed on as AVERROR_EOF.
    static int readBytes (void* opaque, uint8_t* destination, int size)
    {
        auto& s = *static_cast<Stream*> (opaque);
        const auto n = s.reader (s.position, destination, size);

        if (n <= 0)
            return AVERROR_EOF;

        s.position += n;
        return (int) n;
    }

    // FFmpeg's seek callback. AVSEEK_SIZE asks only for the total length. Otherwise the offset
    // counts from the start, the current position or the end: with length 1000 and position 200,
    // SEEK_CUR by 300 lands at 500, while SEEK_END by 1 would pass the end and fails.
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
        // Marks the I/O context as the caller's, so avformat_close_input leaves it for the
        // destructor.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;

        if (avformat_open_input (&format, nullptr, nullptr, nullptr) < 0)
            return Failure::notAudio; // the context is freed on failure

        if (avformat_find_stream_info (format, nullptr) < 0)
            return Failure::broken;

        for (unsigned i = 0; i < format->nb_streams; ++i)
        {
            const bool audio = format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;

            if (audio && ++audioStreams == 1)
                streamIndex = (int) i;

            // Every stream but the chosen one is discarded, audio streams before it included, so
            // the demuxer drops their packets.
            if (streamIndex != (int) i)
                format->streams[i]->discard = AVDISCARD_ALL;
        }

        if (streamIndex < 0)
            return Failure::noAudioStream;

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
        // Only these two demuxers get the byte-gap check in decodeMore.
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

        // A frame with no channel order gets the default layout for its channel count, so the
        // input and output layouts match.
        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default (&in, channels);
        else
            av_channel_layout_copy (&in, &decoded.ch_layout);

        // Input and output share `rate`, so the resampler changes only the sample format and
        // layout, to interleaved 32-bit floats.
        const bool made = swr_alloc_set_opts2 (&resampler, &out, AV_SAMPLE_FMT_FLT, rate, &in,
                                               (AVSampleFormat) decoded.format, rate, 0, nullptr)
                           == 0
                       && swr_init (resampler) == 0;
        av_channel_layout_uninit (&in);
        av_channel_layout_uninit (&out);
        convertedFormat = made ? decoded.format : -1;
        return made;
    }

    // Notes a damaged time unless it is no more than 0.5 s after the last one noted: 1.0, 1.3 and
    // 1.8 give 1.0 and 1.8. Negative times are clamped to 0.
    void noteDamage (double seconds)
    {
        if (damagedTimes.empty() || seconds - damagedTimes.back() > 0.5)
            damagedTimes.push_back (juce::jmax (0.0, seconds));
    }

    /** Decodes the next frame into `pending`; false at the end. */
    bool decodeMore()
    {
        // Runs the send/receive cycle: take a frame if the decoder has one, otherwise feed it one
        // packet and ask again, until a frame converts or the stream ends.
        for (;;)
        {
            const int received = avcodec_receive_frame (codec, frame);

            if (received == 0)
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
                    continue;
                }

                pending.resize ((size_t) frame->nb_samples * (size_t) channels);
                pendingRead = 0;
                auto* out = reinterpret_cast<uint8_t*> (pending.data());
                const int converted = swr_convert (resampler, &out, frame->nb_samples,
                                                   const_cast<const uint8_t**> (frame->extended_data),
                                                   frame->nb_samples);
                av_frame_unref (frame);
                // Trimmed to the frames swr_convert actually gave; a negative result leaves it
                // empty, and the loop asks for another frame.
                pending.resize ((size_t) juce::jmax (0, converted) * (size_t) channels);

                if (! pending.empty())
                    return true;

                continue;
            }

            // Once draining, anything but a frame means the decoder is empty.
            if (received == AVERROR_EOF || draining)
                return false;

            // EAGAIN only means the decoder wants another packet; any other error is counted as
            // damage at the last packet's time.
            if (received != AVERROR (EAGAIN))
                noteDamage (packetSeconds);

            if (av_read_frame (format, packet) < 0)
            {
                draining = true;
                // A null packet flushes the decoder so that it gives out the frames it still
                // holds.
                avcodec_send_packet (codec, nullptr);
                continue;
            }

            if (packet->stream_index != streamIndex)
            {
                av_packet_unref (packet);
                continue;
            }

            const auto* s = format->streams[streamIndex];

            // Seconds from the stream's start: pts 90000, start_time 0 and time base 1/90000 give
            // 1.0. Packets with no pts keep the previous time.
            if (packet->pts != AV_NOPTS_VALUE)
                packetSeconds = (double) (packet->pts - (s->start_time != AV_NOPTS_VALUE ? s->start_time : 0))
                              * av_q2d (s->time_base);

            if (rawStream && packet->pos >= 0)
            {
                // In a raw stream each packet should start where the last one ended. A packet at
                // 5000 after one at 4000 of 800 bytes means bytes 4800 to 4999 were skipped.
                if (expectedPosition >= 0 && packet->pos != expectedPosition)
                    noteDamage (packetSeconds);

                expectedPosition = packet->pos + packet->size;
            }

            const int sent = avcodec_send_packet (codec, packet);
            av_packet_unref (packet);

            if (sent < 0 && sent != AVERROR (EAGAIN))
                noteDamage (packetSeconds);
        }
    }

    // Copies whole frames from `pending`, decoding more when it runs out, and returns fewer than
    // `count` only at the end. `pendingRead` counts floats, so with 2 channels taking 10 frames
    // moves it by 20.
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

//==============================================================================
FfmpegDecoder::FfmpegDecoder() = default;
FfmpegDecoder::~FfmpegDecoder() = default;

// The reader must give the bytes from offset 0 more than once, since each Stream opens them anew.
// Every early return leaves `stream` null.
juce::String FfmpegDecoder::open (ByteReader reader, juce::int64 length, const juce::String& displayName, bool english)
{
    silenceLibraries();
    byteReader = std::move (reader);
    byteLength = length;

    // A first pass decodes the whole stream: containers give their length
    // only roughly, if at all, and the damaged stretches are reported before
    // the analysis starts.
    auto first = std::make_unique<Stream> (byteReader, byteLength);

    switch (first->open())
    {
        case Stream::Failure::none: break;
        case Stream::Failure::notAudio: return {};
        case Stream::Failure::noAudioStream: return toolText (ToolText::noAudioStream, english);
        case Stream::Failure::noDecoder:
            // noDecoder comes only after an audio stream was chosen, so `streamIndex` is valid
            // here.
            return toolText (ToolText::unknownCodec, english,
                             { codecNameOf (first->format->streams[first->streamIndex]->codecpar->codec_id) });
        case Stream::Failure::broken:
        default: return toolText (ToolText::damaged, english);
    }

    std::vector<float> scratch ((size_t) 4096 * (size_t) first->channels);

    for (int got; (got = first->read (scratch.data(), 4096)) > 0;)
        frames += got;

    damagedTimes = first->damagedTimes;

    // The name: container, codec and, when there are several, which stream.
    const juce::String demuxer (first->format->iformat->name);
    const auto* brand = av_dict_get (first->format->metadata, "major_brand", nullptr, 0);
    const juce::String majorBrand (brand != nullptr ? brand->value : "");
    bool hasVideo = false;

    for (unsigned i = 0; i < first->format->nb_streams; ++i)
        hasVideo = hasVideo || first->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;

    juce::String container;

    // The mov demuxer covers MOV, M4A and MP4. A qt brand is MOV, an M4A brand or no video stream
    // is M4A, and anything else is MP4.
    if (demuxer.startsWith ("mov,"))
        container = majorBrand.startsWith ("qt") ? "MOV" : majorBrand.startsWith ("M4A") || ! hasVideo ? "M4A" : "MP4";
    else if (demuxer.startsWith ("matroska"))
        container = displayName.endsWithIgnoreCase (".webm") || majorBrand == "webm" ? "WebM" : "Matroska";
    else if (demuxer == "asf")
        container = hasVideo ? "ASF" : "WMA";
    else if (demuxer == "mp3")
        container = "MP3";
    else if (demuxer == "aac")
        container = "AAC";
    else
        container = juce::String (first->format->iformat->name).upToFirstOccurrenceOf (",", false, false).toUpperCase();

    const auto codecName = codecNameOf (first->format->streams[first->streamIndex]->codecpar->codec_id);
    // Container and codec are named once when they match: MP3 in MP3 is just MP3, while AAC in M4A
    // gives M4A, AAC.
    formatName = container == codecName ? container : container + ", " + codecName;

    if (first->audioStreams > 1)
        formatName << toolText (ToolText::audioStreamOneOf, english, { juce::String (first->audioStreams) });

    sampleRate = first->rate;
    channels = first->channels;
    first.reset();

    // A fresh pass starts from offset 0, because the first one has reached the end of its stream;
    // this pass is what read() hands out.
    auto second = std::make_unique<Stream> (byteReader, byteLength);

    if (second->open() != Stream::Failure::none)
        return toolText (ToolText::damaged, english);

    stream = std::move (second);
    return {};
}

int FfmpegDecoder::read (float* destination, int count)
{
    return stream != nullptr ? stream->read (destination, count) : 0;
}

// Tests fixed signatures at offsets 0 and 4. Each test checks `count` first, so a short buffer
// never reads past its end and simply does not match.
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
