// The standalone app's device callback, driven as a device drives it: what
// reaches the processor, what reaches the output, and what the audio thread
// does meanwhile.
#include "plugin/standalone/FrameworkVersion.h"
#include "plugin/standalone/StandaloneAudio.h"

#include "hardening/AudioThreadGuard.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0; // [Hz]
constexpr int blockSize = 256;
constexpr int channelCount = 2;

/** A device as the player sees it: 48 kHz, 256 samples, two inputs and two
    outputs active. */
class TestDevice final : public juce::AudioIODevice
{
public:
    TestDevice() : juce::AudioIODevice ("test", "test") {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

/** Blocks of a 445 Hz sine at 0.25 on both inputs, and outputs that hold
    garbage before every callback, as a device's buffers may. */
struct Blocks
{
    std::vector<std::vector<float>> in { channelCount, std::vector<float> (blockSize) };
    std::vector<std::vector<float>> out { channelCount, std::vector<float> (blockSize) };
    const float* inputs[channelCount] { in[0].data(), in[1].data() };
    float* outputs[channelCount] { out[0].data(), out[1].data() };
    test_signals::Oscillator tone { sampleRate, test_signals::Oscillator::Wrap::modulo };

    void next()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            in[0][(size_t) i] = in[1][(size_t) i] = 0.25f * (float) tone.next (445.0);
        }

        for (auto& channel : out)
            std::fill (channel.begin(), channel.end(), 1.0f);
    }
};

TEST (MonitoredPlayer,
      TheInputReachesTheTunerTheOutputIsSilentUnlessMonitoredAndTheAudioThreadNeitherAllocatesNorBlocks)
{
    juce::ScopedJuceInitialiser_GUI framework;
    auto processor = standalone::createStandaloneProcessor();
    auto& tuner = dynamic_cast<OrvintalAudioProcessor&> (*processor);
    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    TestDevice device;
    standalone::MonitoredPlayer player;
    player.setProcessor (processor.get());
    player.audioDeviceAboutToStart (&device);

    Blocks blocks;
    const juce::AudioIODeviceCallbackContext context {};
    bool silent = true;

    // Half a second with monitoring off, the callbacks watched.
    rtguard::reset();

    for (int block = 0; block < (int) sampleRate / 2 / blockSize; ++block)
    {
        blocks.next();
        rtguard::arm();
        player.audioDeviceIOCallbackWithContext (blocks.inputs, channelCount, blocks.outputs, channelCount, blockSize,
                                                 context);
        rtguard::disarm();

        for (const auto& channel : blocks.out)
            for (const float x : channel)
                silent = silent && x == 0.0f;
    }

    EXPECT_TRUE (silent) << "the output carried sound with monitoring off";
    EXPECT_NEAR (tuner.analyser.reading.frequency.load(), 445.0f, 0.5f);
    EXPECT_GE (tuner.analyser.reading.confidence.load(), 0.6f);

    // Heap and blocking calls are faults. The locks are the framework's: the
    // player's own, its MIDI collector's (the app opens no MIDI input, so no
    // other thread takes it) and the processor's callback lock, contended
    // only while the message thread reconfigures the player or processor.
    std::vector<std::string> offences;
    std::set<void*> mutexes;

    for (const auto& event : rtguard::events())
    {
        if (event.kind == rtguard::Kind::lock)
            mutexes.insert (event.object);
        else
            offences.push_back (rtguard::describe (event));
    }

    EXPECT_EQ (offences, std::vector<std::string>());
    EXPECT_LE (mutexes.size(), 3u);
    rtguard::reset();

    // Monitoring on: the input passes to the output bit for bit.
    player.setMonitoring (true);
    blocks.next();
    player.audioDeviceIOCallbackWithContext (blocks.inputs, channelCount, blocks.outputs, channelCount, blockSize,
                                             context);
    EXPECT_EQ (blocks.out, blocks.in);

    player.audioDeviceStopped();
    player.setProcessor (nullptr);
}

/** A pass-through processor that looks at the device's output buffers while
    it runs, when another JACK client may be reading them. */
class OutputWatcher final : public juce::AudioProcessor
{
public:
    explicit OutputWatcher (const Blocks& blocksToWatch)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo())
                                    .withOutput ("Out", juce::AudioChannelSet::stereo())),
          blocks (blocksToWatch)
    {
    }

    bool sawSoundAtTheOutputs = false;
    int blocksProcessed = 0;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        ++blocksProcessed;

        for (const auto& channel : blocks.out)
            for (const float x : channel)
                sawSoundAtTheOutputs = sawSoundAtTheOutputs || x != 0.0f;
    }

    const juce::String getName() const override { return "watcher"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const Blocks& blocks;
};

// Under JACK a client that listens to the app's outputs can run while the
// app's callback still runs: the outputs must hold silence all through the
// callback, not only at its end. Blocks twice and half the device's size
// reach the processor too.
TEST (MonitoredPlayer, TheOutputsHoldNoSoundEvenWhileTheProcessorRuns)
{
    juce::ScopedJuceInitialiser_GUI framework;
    TestDevice device;
    Blocks blocks;
    OutputWatcher watcher (blocks);
    standalone::MonitoredPlayer player;
    player.setProcessor (&watcher);
    player.audioDeviceAboutToStart (&device);
    const juce::AudioIODeviceCallbackContext context {};

    for (int block = 0; block < 8; ++block)
    {
        blocks.next();
        player.audioDeviceIOCallbackWithContext (blocks.inputs, channelCount, blocks.outputs, channelCount, blockSize,
                                                 context);
    }

    EXPECT_EQ (watcher.blocksProcessed, 8);
    EXPECT_FALSE (watcher.sawSoundAtTheOutputs);

    std::vector<float> longIn (2 * blockSize, 0.25f), longOut (2 * blockSize, 1.0f);
    const float* longInputs[] { longIn.data() };
    float* longOutputs[] { longOut.data() };
    player.audioDeviceIOCallbackWithContext (longInputs, 1, longOutputs, 1, 2 * blockSize, context);
    player.audioDeviceIOCallbackWithContext (longInputs, 1, longOutputs, 1, blockSize / 2, context);
    EXPECT_EQ (watcher.blocksProcessed, 8 + 2 + 1);
    EXPECT_EQ (longOut, std::vector<float> (2 * blockSize, 0.0f));

    player.audioDeviceStopped();
    player.setProcessor (nullptr);
}

TEST (PreferredJackClient, SystemThenTheFirstThatIsNoMidiBridge)
{
    struct Case
    {
        juce::StringArray names;
        juce::String expected;
    };

    const Case cases[] = {
        { { "system" }, "system" },
        { { "orvintal-tone", "system" }, "system" },
        { { "Midi-Bridge", "Built-in Audio Analog Stereo" }, "Built-in Audio Analog Stereo" },
        { { "Midi-Bridge" }, "Midi-Bridge" },
        { { "ardour", "Built-in Audio" }, "ardour" },
        { {}, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (standalone::preferredJackClient (c.names), c.expected) << c.names.joinIntoString (", ");
}
} // namespace
