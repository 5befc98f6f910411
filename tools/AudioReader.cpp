#include "AudioReader.h"

#include "FfmpegReader.h"
#include "SndfileReader.h"
#include "ToolTexts.h"

#include <cmath>

namespace
{
/** The file's or standard input's bytes into `bytes`; the reason when they
    cannot be read, else empty. */
juce::String openBytes (ByteSource& bytes, const juce::String& path, bool english)
{
    if (path == "-")
        return bytes.openStandardInput() ? juce::String() : toolText (ToolText::standardInputUnreadable, english);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (file.isDirectory())
        return toolText (ToolText::isFolder, english);

    if (! file.existsAsFile())
        return toolText (ToolText::noSuchFile, english);

    if (! bytes.openFile (file))
        return toolText (ToolText::cannotOpen, english);

    return {};
}

bool startsAsFfmpegPrefers (ByteSource& bytes)
{
    unsigned char magic[16] = {};
    const auto magicLength = bytes.readAt (0, magic, (juce::int64) sizeof (magic));
    return prefersFfmpeg (magic, (size_t) magicLength);
}
} // namespace

ReaderOpening openAudioReader (const juce::String& path, const juce::String& displayName, bool english)
{
    auto bytes = std::make_shared<ByteSource>();
    const auto unreadable = openBytes (*bytes, path, english);

    if (unreadable.isNotEmpty())
        return { nullptr, unreadable };

    if (bytes->getLength() == 0)
        return { nullptr, toolText (ToolText::emptyFile, english) };

    // FFmpeg decodes the containers libsndfile cannot read, and MP3, which
    // it resynchronises after a damaged stretch; libsndfile the rest, and
    // FFmpeg again whatever libsndfile does not recognise.
    if (startsAsFfmpegPrefers (*bytes))
    {
        auto opening = openWithFfmpeg (bytes, displayName, english);

        if (opening.reader != nullptr || opening.refusal.isNotEmpty())
            return opening;
    }

    auto sndfile = openWithSndfile (bytes, english);

    if (! sndfile.otherDecoderMayTry)
        return std::move (sndfile.opening);

    // libsndfile refuses a WAV header's impossible rate (0 Hz, 4 GHz) with
    // an internal error: say what is wrong instead.
    const auto headerRate = wavHeaderRate (*bytes);

    if (headerRate >= 0.0 && ! isAcceptedRate (headerRate))
        return { nullptr, rateRefusal ("WAV", headerRate, english) };

    // What libsndfile cannot read may still be FFmpeg's; when it is not,
    // libsndfile's reason is the one that names the fault.
    auto ffmpeg = openWithFfmpeg (bytes, displayName, english);

    if (ffmpeg.reader != nullptr)
        return ffmpeg;

    return std::move (sndfile.opening);
}

bool isAcceptedRate (double sampleRate)
{
    return sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

juce::String rateRefusal (const juce::String& formatName, double sampleRate, bool english)
{
    return toolText (ToolText::rateRefused, english,
                     { formatName, juce::String ((juce::int64) std::llround (sampleRate)),
                       juce::String (minimumSampleRate, 0), juce::String (maximumSampleRate, 0) });
}
