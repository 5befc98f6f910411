#include "FileAnalysis.h"

#include "processor/OrvintalAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
/** The container a file claims to be from its first bytes, or empty. Used
    only to word the message when the framework cannot read it. */
juce::String sniffContainer (const juce::File& file)
{
    juce::FileInputStream stream (file);
    char magic[12] = {};

    if (! stream.openedOk() || stream.read (magic, (int) sizeof (magic)) != (int) sizeof (magic))
        return {};

    const juce::String riff (magic, 4), form (magic + 8, 4);

    if ((riff == "RIFF" || riff == "RF64") && form == "WAVE")
        return "WAV";
    if (riff == "FORM" && (form == "AIFF" || form == "AIFC"))
        return "AIFF";
    if (riff == "fLaC")
        return "FLAC";
    if (riff == "OggS")
        return "Ogg";
    return {};
}

juce::String shortFormatName (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();

    if (name.startsWith ("WAV"))  return "WAV";
    if (name.startsWith ("AIFF")) return "AIFF";
    if (name.startsWith ("FLAC")) return "FLAC";
    if (name.startsWith ("Ogg"))  return "Ogg Vorbis";
    return name;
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

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name.startsWith ("WAV") || name.startsWith ("AIFF");
}
} // namespace

juce::String analyseAudioFile (const juce::File& file, const juce::String& displayName,
                               int a4, const FileAnalysisCallbacks& callbacks)
{
    if (file.isDirectory())
        return "is a folder, not an audio file";

    if (! file.existsAsFile())
        return "no such file";

    const auto fileSize = file.getSize();

    if (fileSize == 0)
        return "empty file (0 bytes)";

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return "cannot be read: " + stream->getStatus().getErrorMessage();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
    {
        const auto container = sniffContainer (file);

        if (container.isNotEmpty())
            return "unsupported or damaged " + container + " data";

        return "not an audio file this tool reads (WAV, AIFF, FLAC or Ogg Vorbis)";
    }

    const double sampleRate = reader->sampleRate;
    const auto numChannels = (int) reader->numChannels;
    const auto length = reader->lengthInSamples;

    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
        return "sample rate " + juce::String (sampleRate, 0) + " Hz is outside the supported "
             + juce::String (minimumSampleRate, 0) + " to " + juce::String (maximumSampleRate, 0) + " Hz";

    if (numChannels < 1)
        return "has no audio channels";

    if (length <= 0)
        return "holds no audio samples";

    // The framework pads a short data chunk with silence; a file too small
    // for the samples its header promises has been cut off.
    if (isUncompressed (*reader))
    {
        const auto bytesPerFrame = (juce::int64) numChannels * (juce::int64) ((reader->bitsPerSample + 7) / 8);

        if (fileSize < length * bytesPerFrame)
            return "truncated: its header promises " + juce::String ((double) length / sampleRate, 2)
                 + " s of audio, the file holds at most "
                 + juce::String ((double) (fileSize / bytesPerFrame) / sampleRate, 2) + " s";
    }

    // The processor's own rule decides the mix: a mono layout feeds channel 0,
    // a stereo one the mean of channels 0 and 1, and nothing reads further.
    const int channelsFed = numChannels >= 2 ? 2 : 1;
    const auto channelSet = channelsFed == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();

    OrvintalAudioProcessor processor;
    *processor.a4 = a4;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
        return "the processor refused a " + channelSet.getDescription() + " layout";

    // Blocks of one analyser hop (128 decimated samples): the first frame
    // completes at the end of the 8th hop and every later one a hop after it,
    // so each block yields at most one reading, at its last sample. The hop
    // is known once the analyser is prepared for the rate; the processor
    // ignores the block size, so preparing again with the real one, as a host
    // would, changes nothing else.
    constexpr int hopsPerRead = 32;   // blocks read from the file at a time
    processor.prepareToPlay (sampleRate, 1);

    const double secondsPerReading = processor.analyser.secondsPerReading.load();
    const int hop = juce::jmax (1, juce::roundToInt (secondsPerReading * sampleRate));
    const int readSize = hop * hopsPerRead;

    processor.setRateAndBufferSizeDetails (sampleRate, hop);
    processor.prepareToPlay (sampleRate, hop);

    AudioFileDescription description;
    description.name = displayName;
    description.formatName = shortFormatName (*reader);
    description.sampleRate = sampleRate;
    description.numChannels = numChannels;
    description.durationSeconds = (double) length / sampleRate;

    if (callbacks.opened)
        callbacks.opened (description, secondsPerReading);

    juce::AudioBuffer<float> chunk (channelsFed, readSize);
    juce::MidiBuffer midi;
    auto readingsSeen = processor.analyser.history.writeCount.load();
    juce::int64 position = 0;

    while (position < length)
    {
        const auto chunkLength = (int) juce::jmin ((juce::int64) readSize, length - position);

        if (! reader->read (chunk.getArrayOfWritePointers(), channelsFed, position, chunkLength))
            return "read error at " + juce::String ((double) position / sampleRate, 2) + " s";

        for (int offset = 0; offset < chunkLength; offset += hop)
        {
            const int blockLength = juce::jmin (hop, chunkLength - offset);
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), channelsFed, offset, blockLength);
            const float levelDb = mixLevelDb (block);
            processor.processBlock (block, midi);

            // Readings published by this block, oldest first. With one block
            // per hop there is at most one, completed by the block's last
            // sample; should there be more, they lie one hop apart.
            const auto lastSample = position + offset + blockLength - 1;
            const auto written = processor.analyser.history.writeCount.load();
            const auto fresh = written - readingsSeen;
            readingsSeen = written;

            for (auto back = fresh; back-- > 0;)
            {
                const auto entry = processor.analyser.history.entryBack (back);

                AnalysedReading reading;
                reading.timeSeconds = (double) (lastSample - (juce::int64) back * hop) / sampleRate;
                reading.frequency = entry.frequency;
                reading.confidence = entry.confidence;
                reading.a4 = processor.a4->get();
                reading.levelDb = levelDb;

                if (callbacks.reading)
                    callbacks.reading (reading);
            }
        }

        position += chunkLength;

        if (callbacks.progress)
            callbacks.progress ((double) position / (double) length);
    }

    return {};
}
