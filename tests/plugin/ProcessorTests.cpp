// In-process tests of the audio processor: pass-through, the mix that feeds
// the analyser, conditioning, buses, programs and the parameter.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "support/Signals.h"

#include <cmath>
#include <functional>
#include <limits>

using plugintest::bitIdentical;
using plugintest::fillWithNoise;

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one input bus and one output bus. It is used both to request
// layouts and as the expected value when a refused layout must leave the previous one in place.
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// The same channel set goes on input and output, matching the only pairs the processor accepts. A
// refused layout is reported through EXPECT, not ASSERT, so the test goes on with the default
// stereo layout. The maximum block size of 512 is a hint: other tests later pass blocks of 0 and
// 100003 samples.
std::unique_ptr<OrvintalAudioProcessor> makeProcessor (const juce::AudioChannelSet& channels,
                                                       double sampleRate = 48000.0)
{
    auto processor = std::make_unique<OrvintalAudioProcessor>();
    EXPECT_TRUE (processor->setBusesLayout (makeLayout (channels, channels)));
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

/** Everything the analyser has published: the latest reading and the whole
    history ring, compared bit for bit. */
struct Readings
{
    // Plain copies of the atomics, taken once, so two snapshots can be compared after the
    // processors have stopped.
    float frequency = 0.0f, confidence = 0.0f;
    uint32_t writeCount = 0;
    std::vector<float> history;

    // Walks the history from the newest entry (entryBack (0)) back through historySize entries. It
    // stores frequency and confidence interleaved, so history holds 2 × historySize floats and
    // even indices are frequencies.
    explicit Readings (const PitchAnalyser& analyser)
        : frequency (analyser.reading.frequency.load()), confidence (analyser.reading.confidence.load()),
          writeCount (analyser.history.writeCount.load())
    {
        for (uint32_t i = 0; i < ReadingHistory::historySize; ++i)
        {
            const auto entry = analyser.history.entryBack (i);
            history.push_back (entry.frequency);
            history.push_back (entry.confidence);
        }
    }

    // memcmp compares bits, not values, so a NaN reading equals an identical NaN and -0.0 differs
    // from +0.0. Both histories come from historySize entries, so their lengths always match.
    bool operator== (const Readings& other) const
    {
        return writeCount == other.writeCount && std::memcmp (&frequency, &other.frequency, sizeof (float)) == 0
            && std::memcmp (&confidence, &other.confidence, sizeof (float)) == 0
            && std::memcmp (history.data(), other.history.data(), sizeof (float) * history.size()) == 0;
    }
};

/** Runs `seconds` of audio through the processor in 512-sample blocks; the
    generator fills one block given the index of its first sample. */
void run (OrvintalAudioProcessor& processor, int channels, double seconds,
          const std::function<void (juce::AudioBuffer<float>&, int)>& generate, double sampleRate = 48000.0)
{
    // total is truncated, and the loop always runs whole 512-sample blocks, so up to 511 extra
    // samples are generated. For example, 1.0 s at 48000 Hz is 48000 samples, which becomes 94
    // blocks or 48128 samples. 1.5 s becomes 141 blocks.
    const auto total = (int) (seconds * sampleRate);
    // The one buffer is reused for every block, so each generator must write every sample it
    // needs.
    juce::AudioBuffer<float> buffer (channels, 512);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += 512)
    {
        // start is the absolute index of the block's first sample, so index-based generators give
        // one continuous signal across block boundaries.
        generate (buffer, start);
        processor.processBlock (buffer, midi);
    }
}

float sine (double hz, int index, double sampleRate = 48000.0)
{
    return (float) test_signals::sineAtSample (hz, index, sampleRate, 0.5);
}
} // namespace

//==============================================================================
TEST (Processor, OutputIsBitIdenticalToInputForEveryBlockSize)
{
    struct Case
    {
        int channels;
        int blockSize;
    };
    // Block size 0 checks empty buffers. 100003 checks a block far larger than the 512 given to
    // prepareToPlay. 7 and 441 check sizes that do not divide the analysis frame evenly.
    const Case cases[] = { { 2, 0 }, { 2, 1 }, { 2, 7 }, { 2, 441 }, { 2, 100003 },
                           { 1, 0 }, { 1, 1 }, { 1, 7 }, { 1, 441 }, { 1, 100003 } };
    // A fixed seed makes every failing case reproducible.
    juce::Random random (4);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("channels " + std::to_string (c.channels) + ", block " + std::to_string (c.blockSize));
        auto processor = makeProcessor (c.channels == 1 ? juce::AudioChannelSet::mono()
                                                        : juce::AudioChannelSet::stereo());
        // original starts empty; makeCopyOf gives it the buffer's shape and contents before each
        // comparison.
        juce::AudioBuffer<float> buffer (c.channels, c.blockSize), original;
        juce::MidiBuffer midi;

        // Several blocks, so that frames are analysed and published mid-block.
        for (int block = 0; block < 4; ++block)
        {
            fillWithNoise (buffer, random);
            original.makeCopyOf (buffer);
            processor->processBlock (buffer, midi);
            // ASSERT returns from the whole test, so the first mismatch also skips the remaining
            // cases.
            ASSERT_TRUE (bitIdentical (buffer, original));
            // The same MidiBuffer is passed to every block, so this also shows that no block ever
            // adds MIDI.
            EXPECT_TRUE (midi.isEmpty());
        }
    }
}

TEST (Processor, StereoIsAnalysedAsTheMeanOfBothChannels)
{
    const auto left = [] (int i) { return sine (220.0, i); };

    struct Case
    {
        const char* name;
        std::function<float (int)> right;
        bool pitched;
    };
    // With the output the mean of both channels: equal and opposite averages to silence, identical
    // gives the tone itself, and a silent right gives half the tone, which is still 220 Hz.
    const Case cases[] = {
        { "equal and opposite", [&] (int i) { return -left (i); }, false },
        { "identical", left, true },
        { "silent right", [] (int) { return 0.0f; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor (juce::AudioChannelSet::stereo());
        run (*processor, 2, 1.0,
             [&] (juce::AudioBuffer<float>& b, int start)
             {
                 for (int i = 0; i < b.getNumSamples(); ++i)
                 {
                     b.setSample (0, i, left (start + i));
                     b.setSample (1, i, c.right (start + i));
                 }
             });

        const Readings readings (processor->analyser);
        // Guards against a vacuous pass. More than 50 readings must have been published over the
        // 94 blocks before the values mean anything.
        ASSERT_GT (readings.writeCount, 50u);

        if (c.pitched)
        {
            EXPECT_NEAR (readings.frequency, 220.0f, 1.0f);
        }
        else
        {
            EXPECT_EQ (readings.frequency, 0.0f);
            EXPECT_EQ (readings.confidence, 0.0f);

            // Steps by two to visit only the frequency slots; i / 2 is the entry index. Every
            // entry, not just the latest, must be unpitched.
            for (size_t i = 0; i < readings.history.size(); i += 2)
                ASSERT_EQ (readings.history[i], 0.0f) << "entry " << i / 2;
        }
    }
}

// The mix follows the declared layout, never the buffer: a mono instance
// reads channel 0 alone even when handed more channels, and a stereo instance
// handed one channel reads that one.
TEST (Processor, MixFollowsTheLayoutNotTheBuffer)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet layout;
        // Number of channels in the buffer handed to processBlock, which may differ from the
        // layout's channel count.
        int bufferChannels;
    };
    const Case cases[] = {
        { "mono layout, two channels", juce::AudioChannelSet::mono(), 2 },
        { "mono layout, six channels", juce::AudioChannelSet::mono(), 6 },
        { "stereo layout, one channel", juce::AudioChannelSet::stereo(), 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor (c.layout);
        // Channel 0 carries the tone and every other channel carries its negation. Mixing channel
        // 1 in with channel 0 would average to zero, so a 220 Hz reading shows channel 1 was left
        // out for mono. With one channel only, it shows the stereo instance fell back to channel
        // 0.
        run (*processor, c.bufferChannels, 1.0,
             [] (juce::AudioBuffer<float>& b, int start)
             {
                 for (int i = 0; i < b.getNumSamples(); ++i)
                 {
                     const auto x = sine (220.0, start + i);
                     b.setSample (0, i, x);

                     for (int ch = 1; ch < b.getNumChannels(); ++ch)
                         b.setSample (ch, i, -x); // cancels channel 0 if mixed in
                 }
             });

        EXPECT_NEAR (processor->analyser.reading.frequency.load(), 220.0f, 1.0f);
    }
}

// Both instances have a stereo layout. One gets six channels per block and the other gets copies
// of just the first two, so any difference in readings would come from channels 2 to 5.
TEST (Processor, ChannelsBeyondTheSecondAreNeverRead)
{
    auto twoChannels = makeProcessor (juce::AudioChannelSet::stereo());
    auto sixChannels = makeProcessor (juce::AudioChannelSet::stereo());
    juce::Random random (11);
    // 997 samples per block is not a multiple of 512. Sixty blocks give 59820 samples, enough for
    // many readings.
    juce::AudioBuffer<float> six (6, 997), two (2, 997), original;
    juce::MidiBuffer midi;

    for (int block = 0; block < 60; ++block)
    {
        fillWithNoise (six, random);
        for (int ch = 0; ch < 2; ++ch)
            two.copyFrom (ch, 0, six, ch, 0, six.getNumSamples());

        original.makeCopyOf (six);
        sixChannels->processBlock (six, midi);
        twoChannels->processBlock (two, midi);
        // Even the extra channels must come back untouched.
        ASSERT_TRUE (bitIdentical (six, original));
    }

    EXPECT_TRUE (Readings (sixChannels->analyser) == Readings (twoChannels->analyser));
}

//==============================================================================
// Each bad sample must reach the analyser as the value in the table: the
// readings of a tone spiked with it are bit-identical to those of the same
// tone spiked with the replacement value.
TEST (Processor, BadSamplesAreAnalysedAsTheirConditionedValues)
{
    struct Case
    {
        const char* name;
        float bad;
        float analysedAs;
    };
    // The table is the conditioning rule the test checks: non-finite samples become 0, magnitudes
    // above 100 are clamped to ±100 keeping their sign, and 100 itself passes unchanged.
    const Case cases[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "+Inf", std::numeric_limits<float>::infinity(), 0.0f },
        { "-Inf", -std::numeric_limits<float>::infinity(), 0.0f },
        { "250", 250.0f, 100.0f },
        { "-300", -300.0f, -100.0f },
        { "100 (kept)", 100.0f, 100.0f },
    };

    // Five spikes in the first half second, then a clean second of the tone.
    const auto isSpike = [] (int index) { return index < 24000 && index % 4801 == 100; };

    // Returns a generator with the spike value baked in. Spikes fall at indices 100, 4901, 9702,
    // 14503 and 19304; the next candidate, 24105, is past the 24000 cutoff.
    const auto spiked = [isSpike] (float spike)
    {
        return [spike, isSpike] (juce::AudioBuffer<float>& b, int start)
        {
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const auto index = start + i;
                const auto x = isSpike (index) ? spike : sine (220.0, index);
                b.setSample (0, i, x);
                b.setSample (1, i, x); // the mean of two equal samples is the sample
            }
        };
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto withBad = makeProcessor (juce::AudioChannelSet::stereo());
        auto withReplacement = makeProcessor (juce::AudioChannelSet::stereo());
        // Both runs are 141 identical blocks apart from the five spike samples, so equal readings
        // mean the bad value and its replacement were analysed identically.
        run (*withBad, 2, 1.5, spiked (c.bad));
        run (*withReplacement, 2, 1.5, spiked (c.analysedAs));

        const Readings readings (withBad->analyser);
        // Compares the write count, the latest reading and the whole history, not just the final
        // frequency.
        EXPECT_TRUE (readings == Readings (withReplacement->analyser));

        // The samples after a bad one are analysed normally: the tone is read
        // once the spikes are over.
        EXPECT_NEAR (readings.frequency, 220.0f, 1.0f);
    }

    // The comparison can tell the values apart: a spike of 250 itself, pushed
    // straight into an analyser, gives other readings than one of 100.
    auto raw = makeProcessor (juce::AudioChannelSet::stereo());
    // Feeds the analyser directly, skipping processBlock and its conditioning, for 72000 samples,
    // the same 1.5 s. publish is called only when pushSample reports a finished frame, as
    // processBlock would.
    auto clamped = makeProcessor (juce::AudioChannelSet::stereo());
    for (int i = 0; i < 72000; ++i)
    {
        if (raw->analyser.pushSample (isSpike (i) ? 250.0f : sine (220.0, i)))
            raw->analyser.publish();
        if (clamped->analyser.pushSample (isSpike (i) ? 100.0f : sine (220.0, i)))
            clamped->analyser.publish();
    }
    // If 250 and 100 gave equal readings, the comparisons above could not tell a clamp from no
    // clamp.
    EXPECT_FALSE (Readings (raw->analyser) == Readings (clamped->analyser));
}

//==============================================================================
TEST (Processor, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    using Set = juce::AudioChannelSet;
    using Wrapper = juce::AudioProcessor::WrapperType;
    struct Case
    {
        const char* name;
        Wrapper wrapper;
        Set in;
        Set out;
        bool accepted;
    };
    // Undefined wrapper type, used for the cases where the host format should not matter and to
    // reset the global afterwards.
    const auto any = juce::AudioProcessor::wrapperType_Undefined;
    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
    const Case cases[] = {
        { "mono/mono", any, Set::mono(), Set::mono(), true },
        { "mono/mono, LV2", juce::AudioProcessor::wrapperType_LV2, Set::mono(), Set::mono(), true },
        { "mono/mono, standalone", juce::AudioProcessor::wrapperType_Standalone, Set::mono(), Set::mono(), true },
        { "stereo/stereo", any, Set::stereo(), Set::stereo(), true },
        { "mono/stereo", any, Set::mono(), Set::stereo(), false },
        { "stereo/mono", any, Set::stereo(), Set::mono(), false },
        { "disabled/stereo", any, Set::disabled(), Set::stereo(), false },
        { "stereo/disabled", any, Set::stereo(), Set::disabled(), false },
        { "disabled/disabled", any, Set::disabled(), Set::disabled(), false },
        { "5.1/5.1", any, Set::create5point1(), Set::create5point1(), false },
        { "quadraphonic", any, Set::quadraphonic(), Set::quadraphonic(), false },
        // As a VST3 only stereo: a mono answer is what silences Ardour's mono tracks.
        { "mono/mono, VST3", vst3, Set::mono(), Set::mono(), false },
        { "stereo/stereo, VST3", vst3, Set::stereo(), Set::stereo(), true },
        { "stereo/mono, VST3", vst3, Set::stereo(), Set::mono(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // setTypeOfNextNewPlugin is global state read by the next processor constructed. It is
        // reset right after, so later cases and tests do not inherit the wrapper type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        OrvintalAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (any);
        // Confirms the instance really took the wrapper type, so the accept or refuse result is
        // tested under the intended host format.
        ASSERT_EQ (processor.wrapperType, c.wrapper);

        const auto layout = makeLayout (c.in, c.out);
        // Asks the support check directly, then through setBusesLayout below, which both reports
        // and applies the result.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);

        // A refused layout leaves the previous (default stereo) one in place.
        EXPECT_EQ (processor.setBusesLayout (layout), c.accepted);
        // Each case builds a fresh processor, so a refused layout must leave the constructor's
        // stereo/stereo in place.
        const auto expected = c.accepted ? layout : makeLayout (Set::stereo(), Set::stereo());
        EXPECT_TRUE (processor.getBusesLayout() == expected);
    }
}

TEST (Processor, HasStereoBusesNamedInputAndOutputByDefault)
{
    OrvintalAudioProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabled());
}

// No MIDI in or out, no tail, no latency and float processing only; together with pass-through
// this describes a pure analyser.
TEST (Processor, IdentityAsHostsAskForIt)
{
    OrvintalAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "ORVINTAL");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
}

TEST (Processor, HasOneProgramNamedDefault)
{
    OrvintalAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Program 3 does not exist and the name is fixed, so both calls must leave the single
    // "Default" program unchanged.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");

    // The single program's state is the instance's state.
    juce::MemoryBlock programState, state;
    // Saving the current program must give byte-for-byte the same data as saving the whole
    // instance.
    processor.getCurrentProgramStateInformation (programState);
    processor.getStateInformation (state);
    EXPECT_EQ (programState, state);
}

TEST (Processor, TheOnlyParameterIsA4)
{
    OrvintalAudioProcessor processor;
    ASSERT_EQ (processor.getParameters().size(), 1);
    ASSERT_NE (processor.a4, nullptr);
    EXPECT_EQ (processor.getParameters()[0], processor.a4);

    const auto& a4 = *processor.a4;
    const juce::AudioProcessorParameter& asHostSees = a4;
    EXPECT_EQ (a4.getParameterID(), "a4");
    EXPECT_EQ (a4.getVersionHint(), 1);
    EXPECT_EQ (a4.getName (100), "A4 (Hz)");
    EXPECT_EQ (a4.getRange(), juce::Range<int> (415, 466));
    EXPECT_EQ (a4.get(), 440);
    // The integer range 415 to 466 spans 51 steps, so the default 440 normalises to (440 − 415) /
    // 51 = 25/51.
    EXPECT_FLOAT_EQ (asHostSees.getDefaultValue(), 25.0f / 51.0f);
    // 466 − 415 + 1 = 52 distinct values.
    EXPECT_EQ (asHostSees.getNumSteps(), 52);
    EXPECT_FALSE (asHostSees.isDiscrete()); // only a VST3 host is told the steps
    EXPECT_TRUE (a4.getLabel().isEmpty());
    EXPECT_TRUE (a4.isAutomatable());
    EXPECT_FALSE (a4.isMetaParameter());
    EXPECT_EQ (a4.getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_EQ (a4.getCurrentValueAsText(), "440");
    // The text "432" maps to (432 − 415) / 51 = 17/51.
    EXPECT_FLOAT_EQ (asHostSees.getValueForText ("432"), 17.0f / 51.0f);
}

TEST (Processor, SecondsPerReadingFollowsTheSampleRate)
{
    OrvintalAudioProcessor processor;
    // Before any prepareToPlay the analyser already assumes 48000 Hz, one reading per 512 samples;
    // run relies on this because it never prepares.
    EXPECT_DOUBLE_EQ (processor.analyser.secondsPerReading.load(), 512.0 / 48000.0);
    EXPECT_EQ (processor.analyser.reading.frequency.load(), 0.0f);

    // A tone leaves a reading and history behind; a new prepareToPlay clears
    // the reading but keeps the history.
    run (processor, 2, 0.5,
         [] (juce::AudioBuffer<float>& b, int start)
         {
             for (int ch = 0; ch < b.getNumChannels(); ++ch)
                 for (int i = 0; i < b.getNumSamples(); ++i)
                     b.setSample (ch, i, sine (220.0, start + i));
         });
    ASSERT_GT (processor.analyser.reading.frequency.load(), 0.0f);
    const auto written = processor.analyser.history.writeCount.load();
    const auto newest = processor.analyser.history.entryBack (0);

    processor.prepareToPlay (44100.0, 512);
    EXPECT_DOUBLE_EQ (processor.analyser.secondsPerReading.load(), 512.0 / 44100.0);
    // 512 / 44100 ≈ 0.011610 s, checked as a literal so a swapped or wrong rate is caught.
    EXPECT_NEAR (processor.analyser.secondsPerReading.load(), 0.011610, 1e-6);
    EXPECT_EQ (processor.analyser.reading.frequency.load(), 0.0f);
    EXPECT_EQ (processor.analyser.reading.confidence.load(), 0.0f);
    // Re-preparing resets the current reading but not the history, which keeps its write count and
    // newest entry.
    EXPECT_EQ (processor.analyser.history.writeCount.load(), written);
    EXPECT_EQ (processor.analyser.history.entryBack (0).frequency, newest.frequency);
}
