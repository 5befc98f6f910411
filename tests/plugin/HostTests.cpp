// Loads the built VST3 and LV2 bundles through the framework's own plug-in
// hosting and checks what a host sees: identity, the parameter, bit-exact
// audio and the saved state.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "MessageLoop.h"
#include "PluginTestSupport.h"

#include <atomic>
#include <thread>

using plugintest::bitIdentical;
using plugintest::fillWithNoise;

namespace
{
struct FormatCase
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> createFormat;
    std::function<juce::String (juce::AudioPluginFormat&)> findIdentifier;
};

std::ostream& operator<< (std::ostream& os, const FormatCase& c)
{
    return os << c.name;
}

// The built bundles, or the ones an unpacked Debian package holds when the
// package check names them.
juce::String bundleUnderTest (const char* variable, const char* built)
{
    return juce::SystemStats::getEnvironmentVariable (variable, built);
}

const FormatCase formats[] = {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); },
      [] (juce::AudioPluginFormat&)
      { return bundleUnderTest ("ORVINTAL_HOST_TEST_VST3_BUNDLE", ORVINTAL_VST3_BUNDLE); } },
    { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); },
      [] (juce::AudioPluginFormat& format)
      {
          // Only the bundle's own folder: HOME points into the build tree,
          // so no other copy of the same URI can be found instead.
          const auto bundle = juce::File (bundleUnderTest ("ORVINTAL_HOST_TEST_LV2_BUNDLE", ORVINTAL_LV2_BUNDLE));
          format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false,
                                        false);
          return juce::String (ORVINTAL_LV2_URI);
      } },
};

juce::AudioProcessorParameter* findA4 (juce::AudioPluginInstance& instance)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == "A4 (Hz)")
            return parameter;

    return nullptr;
}

int a4Of (juce::AudioProcessorParameter& parameter)
{
    return juce::roundToInt (415.0f + 51.0f * parameter.getValue());
}

class HostedPlugin : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        format = GetParam().createFormat();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, GetParam().findIdentifier (*format));
        ASSERT_EQ (found.size(), 1) << "the built bundle was not found";
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate = 48000.0, int blockSize = 1024)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    /** Processes noise in blocks of the given sizes and expects every sample
        back unchanged. */
    void expectBitExact (juce::AudioPluginInstance& instance, int channels, double sampleRate,
                         std::initializer_list<int> blockSizes, juce::Random& random)
    {
        const auto maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
        instance.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        instance.prepareToPlay (sampleRate, maxBlock);

        juce::MidiBuffer midi;
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            for (const auto size : blockSizes)
            {
                juce::AudioBuffer<float> buffer (channels, size), original;
                fillWithNoise (buffer, random);
                original.makeCopyOf (buffer);
                instance.processBlock (buffer, midi);
                ASSERT_TRUE (bitIdentical (buffer, original)) << "block of " << size;
            }
        }

        instance.releaseResources();
    }

    void processSilence (juce::AudioPluginInstance& instance)
    {
        instance.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (instance.getTotalNumInputChannels(), 512);
        buffer.clear();
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        pumpMessages();
        instance.processBlock (buffer, midi);
        instance.releaseResources();
        pumpMessages();
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};
} // namespace

TEST_P (HostedPlugin, IsListedAsAnEffectWithoutMidi)
{
    EXPECT_EQ (description.pluginFormatName, GetParam().name);
    EXPECT_EQ (description.name, "ORVINTAL");
    EXPECT_EQ (description.manufacturerName, "Ostrevalo");
    // The framework's LV2 hosting reads no version; check-lv2info.sh checks
    // the release the bundle declares.
    if (std::string (GetParam().name) == "LV2")
        EXPECT_TRUE (description.version.isEmpty() || description.version == ORVINTAL_VERSION_TEXT)
            << description.version;
    else
        EXPECT_EQ (description.version, ORVINTAL_VERSION_TEXT);
    EXPECT_FALSE (description.isInstrument);
    // A VST3 listed from the bundle's module info, without loading it, has no
    // channel counts yet; listed from the loaded plug-in, it is stereo. The
    // instance below is stereo either way.
    const auto channels = std::pair { description.numInputChannels, description.numOutputChannels };
    EXPECT_TRUE (channels == std::pair (0, 0) || channels == std::pair (2, 2))
        << channels.first << " in, " << channels.second << " out";

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "ORVINTAL");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (instance->getMainBusNumOutputChannels(), 2);
}

TEST_P (HostedPlugin, ExposesTheA4Parameter)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The wrappers may add a host bypass of their own; besides it, A4 is the
    // only parameter.
    int others = 0;
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (100) != "A4 (Hz)" && ! parameter->getName (100).containsIgnoreCase ("bypass"))
            ++others;
    EXPECT_EQ (others, 0);

    auto* a4 = findA4 (*instance);
    ASSERT_NE (a4, nullptr);
    EXPECT_NEAR (a4->getDefaultValue(), 25.0f / 51.0f, 1.0e-6f);
    EXPECT_NEAR (a4->getValue(), 25.0f / 51.0f, 1.0e-6f);
    EXPECT_EQ (a4Of (*a4), 440);
    EXPECT_TRUE (a4->isAutomatable());
    EXPECT_EQ (a4->getText (0.0f, 100).getIntValue(), 415);
    EXPECT_EQ (a4->getText (1.0f, 100).getIntValue(), 466);
    EXPECT_EQ (a4->getText (25.0f / 51.0f, 100).getIntValue(), 440);

    // A VST3 host is told the 52 whole-hertz steps.
    if (std::string (GetParam().name) == "VST3")
    {
        EXPECT_TRUE (a4->isDiscrete());
        EXPECT_EQ (a4->getNumSteps(), 52);
    }
}

TEST_P (HostedPlugin, PassesRandomAudioThroughBitExact)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    juce::Random random (21);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        expectBitExact (*instance, 2, rate, { 1, 7, 127, 441, 1021, 2047 }, random);
    }
}

// Neither format answers mono: the LV2 wrapper declares the stereo ports of
// the default layout, and the VST3 refuses mono because hosts such as Ardour
// keep handing it the stereo buffers it declared, which the framework's VST3
// wrapper would then silence. Whatever mono arrangement a host proposes, the
// plug-in stays stereo to stereo and passes the audio.
TEST_P (HostedPlugin, StaysStereoWhateverMonoArrangementTheHostProposes)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in;
        Set out;
    };
    const Case cases[] = {
        { "mono/mono", Set::mono(), Set::mono() },
        // Ardour's proposal for a mono track with strict I/O.
        { "stereo/mono", Set::stereo(), Set::mono() },
        { "mono/stereo", Set::mono(), Set::stereo() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);

        juce::AudioProcessor::BusesLayout proposed;
        proposed.inputBuses.add (c.in);
        proposed.outputBuses.add (c.out);
        EXPECT_FALSE (instance->setBusesLayout (proposed));
        EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

        juce::Random random (22);
        expectBitExact (*instance, 2, 48000.0, { 1, 441, 2047 }, random);
    }
}

TEST_P (HostedPlugin, A4SetThroughTheHostSurvivesSaveAndRestore)
{
    juce::MemoryBlock saved;
    {
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        auto* a4 = findA4 (*instance);
        ASSERT_NE (a4, nullptr);

        a4->setValueNotifyingHost (17.0f / 51.0f); // 432 Hz
        processSilence (*instance);                // delivers the change to the plug-in
        EXPECT_EQ (a4Of (*a4), 432);
        instance->getStateInformation (saved);
        ASSERT_GT (saved.getSize(), 0u);
    }

    auto fresh = createInstance();
    ASSERT_NE (fresh, nullptr);
    auto* a4 = findA4 (*fresh);
    ASSERT_NE (a4, nullptr);
    ASSERT_EQ (a4Of (*a4), 440);

    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    processSilence (*fresh); // lets the plug-in report its restored value
    EXPECT_EQ (a4Of (*a4), 432);

    // Saved again, the fresh instance yields a state that restores 432 too.
    juce::MemoryBlock resaved;
    fresh->getStateInformation (resaved);
    auto third = createInstance();
    ASSERT_NE (third, nullptr);
    third->setStateInformation (resaved.getData(), (int) resaved.getSize());
    processSilence (*third);
    EXPECT_EQ (a4Of (*findA4 (*third)), 432);
}

TEST_P (HostedPlugin, EditorOpensAndClosesTwentyTimesWhileAudioRunsBitExact)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    // The host's audio thread: noise through the plug-in, every block
    // compared with what went in.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, alteredBlocks { 0 };
    std::thread audio (
        [&]
        {
            juce::Random random (24);
            juce::AudioBuffer<float> buffer (2, blockSize), original (2, blockSize);
            juce::MidiBuffer midi;

            while (! stop.load())
            {
                fillWithNoise (buffer, random);
                original.makeCopyOf (buffer, true);
                instance->processBlock (buffer, midi);

                if (! bitIdentical (buffer, original))
                    ++alteredBlocks;

                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });

    // The message thread opens the window, lets it run (its timer ticks
    // about every 33 ms) and closes it again.
    constexpr int blocksPerEditor = 6;
    std::vector<juce::Rectangle<int>> sizes;
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        onMessageThread (
            [&]
            {
                editor.reset (instance->createEditor());

                if (editor != nullptr)
                {
                    editor->addToDesktop (0);
                    editor->setVisible (true);
                }
            });

        if (editor == nullptr)
            break;

        // Open while the audio thread processes a few blocks, counted rather
        // than timed, and until the host's window has taken the plug-in's
        // size (the LV2 host learns it from the embedded window): a busy
        // machine can hold any of them back for longer than a fixed wait.
        const int blocksBefore = blocks.load();
        const auto hostSized = [&]
        {
            bool sized = false;
            onMessageThread ([&] { sized = editor->getLocalBounds() == juce::Rectangle<int> (640, 400); });
            return sized;
        };
        pumpMessages (60);

        for (int waits = 0; (blocks.load() - blocksBefore < blocksPerEditor || ! hostSized()) && waits < 3000; ++waits)
            pumpMessages (10);

        if (blocks.load() - blocksBefore < blocksPerEditor)
        {
            ADD_FAILURE() << "the audio thread processed " << blocks.load() - blocksBefore
                          << " blocks in over 30 s while editor " << i + 1 << " was open";
            onMessageThread ([&] { editor.reset(); });
            break;
        }

        // The framework's LV2 host answers a resize of the embedded window
        // with a message that refers to its embedding component: let those
        // run while the component still exists.
        onMessageThread (
            [&]
            {
                sizes.push_back (editor->getLocalBounds());
                editor->setVisible (false);
            });
        pumpMessages (20);
        onMessageThread ([&] { editor.reset(); });
        pumpMessages (10);
    }

    stop.store (true);
    audio.join();
    instance->releaseResources();

    ASSERT_EQ (sizes.size(), 20u) << "the host got no editor";
    // The host's window takes the size of the plug-in's own: 640 x 400.
    for (const auto& size : sizes)
        EXPECT_EQ (size, juce::Rectangle<int> (640, 400));
    EXPECT_EQ (alteredBlocks.load(), 0);
}

// An LV2 host learns a parameter's value only from the plug-in's patch:Set
// messages, which the framework writes only after a change. The plug-in
// announces A4 once after instantiation and after every state restore, also
// when the restored value equals the one it holds.
// A VST3 host reads parameter values itself.
class HostedLv2 : public HostedPlugin
{
};

TEST_P (HostedLv2, HostLearnsA4AfterInstantiationAndEveryRestore)
{
    struct Reports : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override
        {
            values.push_back (juce::roundToInt (415.0f + 51.0f * newValue));
        }
        void parameterGestureChanged (int, bool) override {}
        std::vector<int> values;
    };

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    auto* a4 = findA4 (*instance);
    ASSERT_NE (a4, nullptr);

    Reports reports;
    a4->addListener (&reports);
    processSilence (*instance);
    EXPECT_EQ (reports.values, std::vector<int> { 440 });

    // A restore that changes nothing is announced too.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    reports.values.clear();
    instance->setStateInformation (state.getData(), (int) state.getSize());
    processSilence (*instance);
    EXPECT_EQ (reports.values, std::vector<int> { 440 });

    // Once said, it is not repeated block after block.
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    reports.values.clear();
    for (int block = 0; block < 4; ++block)
        instance->processBlock (buffer, midi);
    EXPECT_TRUE (reports.values.empty());
    instance->releaseResources();
    a4->removeListener (&reports);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::ValuesIn (formats),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
INSTANTIATE_TEST_SUITE_P (Formats, HostedLv2, ::testing::Values (formats[1]),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// As in a real host, the main thread runs the framework's message loop while
// the tests, like a host's audio and worker threads, run on a thread of
// their own and leave the messages they cause to it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return runAllTestsBesideMessageLoop();
}
