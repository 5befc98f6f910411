// Host calls in any order and with any content a host may send: no crash,
// the audio comes back unchanged, and A4 stays within 415..466.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>

using namespace plugintest;

namespace
{
/** Processes one block of noise and checks that it comes back unchanged. */
void expectPassThrough (OrvintalAudioProcessor& processor, int channels, int samples, juce::Random& random)
{
    juce::AudioBuffer<float> buffer (channels, samples), original;
    juce::MidiBuffer midi;
    fillWithNoise (buffer, random);
    original.makeCopyOf (buffer);
    processor.processBlock (buffer, midi);
    // Pass-through means the processor leaves its buffer exactly as it came, whatever it analyses.
    EXPECT_TRUE (bitIdentical (buffer, original));
}

void expectSaneReading (const OrvintalAudioProcessor& processor)
{
    const auto frequency = processor.analyser.reading.frequency.load();
    const auto confidence = processor.analyser.reading.confidence.load();
    // Zero stands for no pitch, and any other reading must lie within 29..2050 Hz.
    EXPECT_TRUE (frequency == 0.0f || (frequency >= 29.0f && frequency <= 2050.0f)) << frequency;
    EXPECT_TRUE (confidence >= 0.0f && confidence <= 1.0f) << confidence;
}
} // namespace

TEST (BadInput, ProcessingBeforePrepareToPlayIsAnalysedAt48kHz)
{
    OrvintalAudioProcessor processor;
    juce::Random random (1);
    // Even before any prepareToPlay, the block of noise must come back unchanged.
    expectPassThrough (processor, 2, 4096, random);

    // The construction-time analyser reads a tone as at 48 kHz.
    juce::AudioBuffer<float> buffer (2, 48000);
    juce::MidiBuffer midi;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (float) test_signals::sineAtSample (330.0, i, 48000.0, 0.5));
    processor.processBlock (buffer, midi);
    // Were this 48 kHz tone analysed as at 44.1 kHz, its 145.45-sample period would read as 44100
    // / 145.45 ≈ 303 Hz, far outside 1.5 Hz.
    EXPECT_NEAR (processor.analyser.reading.frequency.load(), 330.0f, 1.5f);
}

TEST (BadInput, EmptyBlocksLeaveTheAnalyserUntouched)
{
    OrvintalAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::Random random (2);
    // 30000 samples, so that readings exist before the counts are taken.
    expectPassThrough (processor, 2, 30000, random);
    const auto written = processor.analyser.history.writeCount.load();
    const auto frequency = processor.analyser.reading.frequency.load();

    juce::MidiBuffer midi;
    // Every shape with no samples or no channels, including 0 channels with 512 samples.
    for (const auto& [channels, samples] : { std::pair { 2, 0 }, { 0, 0 }, { 0, 512 }, { 1, 0 } })
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        processor.processBlock (buffer, midi);
    }

    // A buffer that owns no channels at all.
    juce::AudioBuffer<float> none;
    processor.processBlock (none, midi);

    // No history entry and no new reading may come from any of these blocks.
    EXPECT_EQ (processor.analyser.history.writeCount.load(), written);
    EXPECT_EQ (processor.analyser.reading.frequency.load(), frequency);
}

TEST (BadInput, MoreChannelsThanDeclaredComeBackUnchanged)
{
    for (const auto& layout : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        OrvintalAudioProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
        processor.prepareToPlay (48000.0, 512);
        juce::Random random (3);

        // 3, 8 and 32 channels exceed both layouts, and 1531 samples is not a multiple of the 512
        // prepared.
        for (const int channels : { 3, 8, 32 })
            expectPassThrough (processor, channels, 1531, random);
    }
}

TEST (BadInput, ExtremeSampleRates)
{
    // Rates from 8 kHz to 384 kHz, in no order, each on a fresh processor.
    for (const double rate : { 8000.0, 384000.0, 22050.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        OrvintalAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        EXPECT_GT (processor.analyser.secondsPerReading.load(), 0.0);

        juce::Random random (5);
        // 20 blocks of 4097 samples make 81940 samples: about 10.2 s at 8 kHz and about 0.21 s at
        // 384 kHz.
        for (int block = 0; block < 20; ++block)
            expectPassThrough (processor, 2, 4097, random);

        expectSaneReading (processor);

        // A tone within the range is still read at these rates.
        juce::AudioBuffer<float> buffer (2, (int) rate);
        juce::MidiBuffer midi;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, (float) test_signals::sineAtSample (220.0, i, rate, 0.5));
        processor.processBlock (buffer, midi);
        EXPECT_NEAR (processor.analyser.reading.frequency.load(), 220.0f, 2.0f);
    }
}

TEST (BadInput, HostileSamplesPassThroughUnchanged)
{
    OrvintalAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    const float hostile[] = { std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::lowest(),
                              std::numeric_limits<float>::denorm_min(),
                              -0.0f,
                              1.0e30f };
    juce::Random random (6);
    juce::AudioBuffer<float> buffer (2, 2053), original;
    juce::MidiBuffer midi;

    for (int block = 0; block < 60; ++block)
    {
        // About one sample in four is drawn from the hostile list, and the rest are uniform in
        // -1..1.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i,
                                  random.nextInt (4) == 0 ? hostile[random.nextInt (std::size (hostile))]
                                                          : random.nextFloat() * 2.0f - 1.0f);
        original.makeCopyOf (buffer);
        processor.processBlock (buffer, midi);
        // ASSERT ends the test at the first block that comes back changed.
        ASSERT_TRUE (bitIdentical (buffer, original));
    }

    expectSaneReading (processor);
    // After NaN and infinite input, the confidence of entryBack (0) must still be finite.
    EXPECT_TRUE (std::isfinite (processor.analyser.history.entryBack (0).confidence));
}

TEST (BadInput, RandomStateBlobsKeepA4InRangeAndAudioUnchanged)
{
    OrvintalAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::Random random (7);
    // A well-formed state with A4 432, the base for the mutated blobs and for the final check.
    const auto valid = makeBlob (stateTextWithA4 ("432"));

    for (int round = 0; round < 3000; ++round)
    {
        std::vector<uint8_t> blob;

        // round % 3 cycles through three kinds of blob, 1000 of each over the 3000 rounds.
        switch (round % 3)
        {
            case 0: // any bytes
                // 0 to 199 random bytes; an empty vector is passed below as a null pointer with
                // size 0.
                blob.resize ((size_t) random.nextInt (200));
                for (auto& b : blob)
                    b = (uint8_t) random.nextInt (256);
                break;

            case 1: // a valid header with random text
                // The first 8 bytes of the made blob are kept, and every byte after them is
                // replaced at random.
                blob = makeBlob (std::string ((size_t) random.nextInt (120), ' '), random.nextInt (300));
                for (size_t i = 8; i < blob.size(); ++i)
                    blob[i] = (uint8_t) random.nextInt (256);
                break;

            default: // a valid blob with a few bytes changed
                blob = valid;
                // flips starts at 1..4 and the loop runs that many times. A position may be hit
                // twice or set to its own value, so some blobs stay valid.
                for (int flips = 1 + random.nextInt (4); --flips >= 0;)
                    blob[(size_t) random.nextInt ((int) blob.size())] = (uint8_t) random.nextInt (256);
                break;
        }

        processor.setStateInformation (blob.empty() ? nullptr : blob.data(), (int) blob.size());
        const auto a4 = processor.a4->get();
        // Whatever the blob held, A4 must end within 415..466.
        ASSERT_GE (a4, 415);
        ASSERT_LE (a4, 466);

        // Every 100th round, 30 times in all, audio must still pass through unchanged.
        if (round % 100 == 0)
            expectPassThrough (processor, 2, 257, random);
    }

    // Host calls a plug-in may see in any order around a state change.
    processor.releaseResources();
    // A state set between releaseResources and prepareToPlay must survive the new 96 kHz
    // preparation with A4 still 432.
    processor.setStateInformation (valid.data(), (int) valid.size());
    processor.prepareToPlay (96000.0, 64);
    expectPassThrough (processor, 2, 64, random);
    EXPECT_EQ (processor.a4->get(), 432);
}
