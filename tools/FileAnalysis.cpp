#include "FileAnalysis.h"
#include "ToolTexts.h"

#include "analysis/InputConditioning.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace
{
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

/** One file through the analyser: the file checked against the settings,
    its part read in blocks of whole hops, and each published reading handed
    on. */
class BlockAnalysis
{
public:
    BlockAnalysis (AudioReader& source, const juce::String& name, const AnalysisSettings& chosen,
                   const FileAnalysisCallbacks& listeners)
        : reader (source), displayName (name), settings (chosen), callbacks (listeners),
          sampleRate (source.getSampleRate()), numChannels (source.getNumChannels()),
          frames (source.getLengthInFrames())
    {
    }

    AnalysisOutcome run()
    {
        const auto refusal = refusalOfFile();

        if (refusal.isNotEmpty())
            return AnalysisOutcome::refusal (refusal);

        warnAboutFile();
        prepare();

        if (endFrame <= firstFrame)
            return AnalysisOutcome::refusal (tr (ToolText::startAfterEnd, { seconds ((double) frames) }));

        const auto description = describe();

        if (! reachStart())
            return AnalysisOutcome::refusal (tr (ToolText::cannotReachStart));

        if (callbacks.opened)
            callbacks.opened (description, secondsPerReading);

        if (! analyseBlocks())
            return { AnalysisOutcome::Kind::cancelled, {} };

        warnIfChannelsCancel();
        return {};
    }

private:
    juce::String tr (ToolText id, std::initializer_list<juce::String> values = {}) const
    {
        return toolText (id, settings.english, values);
    }

    /** A count of frames as a time in seconds, written for a warning. */
    juce::String seconds (double frameCount) const { return secondsText (frameCount / sampleRate, settings.english); }

    void warn (const juce::String& text) const
    {
        if (callbacks.warning)
            callbacks.warning (text);
    }

    /** Why the file cannot be analysed with the settings, or empty. */
    juce::String refusalOfFile() const
    {
        if (! isAcceptedRate (sampleRate))
            return rateRefusal (reader.getFormatName(), sampleRate, settings.english);

        if (numChannels < 1)
            return tr (ToolText::noChannels);

        if (frames <= 0)
            return tr (ToolText::noSamples, { reader.getFormatName() });

        if (settings.channel >= numChannels)
            return tr (numChannels == 1 ? ToolText::noSuchChannelOfOne : ToolText::noSuchChannel,
                       { juce::String (numChannels), juce::String (settings.channel + 1) });

        return {};
    }

    void warnAboutFile() const
    {
        for (const auto& problem : reader.describeProblems())
            warn (problem);

        if (numChannels > 2 && settings.channel < 0)
            warn (tr (ToolText::extraChannels, { juce::String (numChannels) }));
    }

    /** The analyser, its hop, the channels fed and the part of the file. */
    void prepare()
    {
        // The plug-in's own rule decides the mix: a mono layout feeds channel
        // 0, a stereo one the mean of channels 0 and 1, and nothing reads
        // further. One chosen channel is fed alone, as mono.
        channelsFed = (settings.channel < 0 && numChannels >= 2) ? 2 : 1;

        // Blocks of one analyser hop: the first frame completes at the end of
        // the 8th hop and every later one a hop after it, so each block yields
        // at most one reading, at its last sample. The hop is known once the
        // analyser is prepared for the rate.
        analyser.prepare (sampleRate);
        analyser.resetPublication();
        secondsPerReading = analyser.secondsPerReading.load();
        hop = juce::jmax (1, juce::roundToInt (secondsPerReading * sampleRate));

        firstFrame = juce::jlimit ((juce::int64) 0, frames,
                                   (juce::int64) std::llround (settings.startSeconds * sampleRate));
        endFrame = settings.endSeconds >= 0.0
                     ? juce::jlimit (firstFrame, frames, (juce::int64) std::llround (settings.endSeconds * sampleRate))
                     : frames;
    }

    AudioFileDescription describe() const
    {
        AudioFileDescription description;
        description.name = displayName;
        description.formatName = reader.getFormatName();
        description.sampleRate = sampleRate;
        description.numChannels = numChannels;
        description.channel = settings.channel;
        description.durationSeconds = (double) frames / sampleRate;
        description.startSeconds = (double) firstFrame / sampleRate;
        description.endSeconds = (double) endFrame / sampleRate;
        description.coarsePeriod = ! analyser.refinesPeriod();
        return description;
    }

    /** Moves the reader to the first frame analysed; false when it cannot
        get there. */
    bool reachStart()
    {
        if (firstFrame == 0 || reader.seek (firstFrame))
            return true;

        // Some streams cannot seek: read up to the start instead.
        std::vector<float> skip ((size_t) (4096 * numChannels));

        for (auto left = firstFrame; left > 0;)
        {
            const auto got = reader.read (skip.data(), juce::jmin (left, (juce::int64) 4096));

            if (got <= 0)
                return false;

            left -= got;
        }

        return true;
    }

    /** The frames from `at` on, as the decoder gives them. Non-finite ones
        (a float file's NaN or infinity) are analysed as silence and reported
        once. */
    juce::int64 readFrames (float* destination, juce::int64 count, juce::int64 at)
    {
        const auto got = reader.read (destination, count);

        for (juce::int64 i = 0; i < got * numChannels && ! nonFiniteReported; ++i)
        {
            if (! std::isfinite (destination[i]))
            {
                nonFiniteReported = true;
                warn (tr (ToolText::notNumbers, { seconds ((double) (at + i / numChannels)) }));
            }
        }

        return got;
    }

    /** Reads and analyses the part; false when cancelled. */
    bool analyseBlocks()
    {
        constexpr int hopsPerRead = 32; // blocks read from the file at a time
        const int readSize = hop * hopsPerRead;
        interleaved.resize ((size_t) readSize * (size_t) numChannels);
        chunk.setSize (channelsFed, readSize);
        readingsSeen = analyser.history.writeCount.load();
        position = firstFrame;

        while (position < endFrame)
        {
            if (settings.cancel != nullptr && settings.cancel->load())
                return false;

            const auto wanted = juce::jmin ((juce::int64) readSize, endFrame - position);
            const auto got = (int) readFrames (interleaved.data(), wanted, position);

            if (got <= 0)
            {
                warn (tr (ToolText::endsEarly, { seconds ((double) position), seconds ((double) frames) }));
                break;
            }

            takeChannels (got);
            feedHops (got);
            position += got;

            if (callbacks.progress)
                callbacks.progress ((double) (position - firstFrame) / (double) (endFrame - firstFrame));
        }

        return true;
    }

    /** The channels fed, from the first `count` interleaved frames into
        `chunk`, and the energies of the stereo mix and of its channels. */
    void takeChannels (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const float* frame = interleaved.data() + (size_t) i * (size_t) numChannels;

            if (channelsFed == 1)
            {
                chunk.setSample (0, i, frame[juce::jmax (0, settings.channel)]);
                continue;
            }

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

    /** Feeds the first `count` frames of `chunk` one hop at a time. */
    void feedHops (int count)
    {
        for (int offset = 0; offset < count; offset += hop)
        {
            const int blockLength = juce::jmin (hop, count - offset);
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), channelsFed, offset, blockLength);
            const float levelDb = mixLevelDb (block);
            feedAnalyser (analyser, block.getReadPointer (0), channelsFed == 2 ? block.getReadPointer (1) : nullptr,
                          blockLength);
            handOnReadings (position + offset + blockLength - 1, levelDb);
        }
    }

    /** Readings published by the block that ended at `lastSample`, oldest
        first. With one block per hop there is at most one, completed by the
        block's last sample; should there be more, they lie one hop apart. */
    void handOnReadings (juce::int64 lastSample, float levelDb)
    {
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

    /** Two channels that are mostly each other upside down leave almost
        nothing in the mix the plug-in analyses (-20 dB or less). */
    void warnIfChannelsCancel() const
    {
        if (channelsFed == 2 && channelEnergy > 1.0e-8 * (double) (position - firstFrame)
            && mixEnergy < 0.01 * channelEnergy)
            warn (tr (ToolText::channelsCancel));
    }

    AudioReader& reader;
    const juce::String& displayName;
    const AnalysisSettings& settings;
    const FileAnalysisCallbacks& callbacks;
    const double sampleRate;
    const int numChannels;
    const juce::int64 frames;

    PitchAnalyser analyser;
    double secondsPerReading = 0.0;
    int hop = 1, channelsFed = 1;
    juce::int64 firstFrame = 0, endFrame = 0, position = 0;
    std::vector<float> interleaved;
    juce::AudioBuffer<float> chunk;
    uint32_t readingsSeen = 0; // the analyser history's count of readings handed on
    bool nonFiniteReported = false;
    double mixEnergy = 0.0, channelEnergy = 0.0; // for the cancelling-stereo notice
};
} // namespace

AnalysisOutcome analyseAudio (AudioReader& reader, const juce::String& displayName, const AnalysisSettings& settings,
                              const FileAnalysisCallbacks& callbacks)
{
    return BlockAnalysis (reader, displayName, settings, callbacks).run();
}

AnalysisOutcome analyseAudioFile (const juce::String& path, const juce::String& displayName,
                                  const AnalysisSettings& settings, const FileAnalysisCallbacks& callbacks)
{
    auto opening = openAudioReader (path, displayName, settings.english);

    if (opening.reader == nullptr)
        return AnalysisOutcome::refusal (opening.refusal);

    return analyseAudio (*opening.reader, displayName, settings, callbacks);
}
