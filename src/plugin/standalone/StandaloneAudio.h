// The standalone app's audio: the processor played by the system's audio
// device, its input live from the start, its output silent unless the user
// asks to monitor, JACK preferred whenever a server runs.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <memory>

namespace standalone
{
/** The framework's device manager with JACK offered before ALSA: a running
    JACK server (PipeWire's included) is how most Linux musicians route
    audio, and the first type with devices becomes the default. Without a
    server JACK lists no devices and ALSA is the default. */
class TunerDeviceManager final : public juce::AudioDeviceManager
{
public:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;
};

/** [message thread] True when a device is open with at least one input
    channel: otherwise the tuner hears nothing. */
bool hasOpenInput (juce::AudioDeviceManager& deviceManager);

/** Keys of the app's settings file. The framework's own standalone app wrote
    "filterState" (the processor's state) there too, so a user's A4 carries
    over; "audioSetup" and "shouldMuteInput", which it also wrote, are not
    read. */
namespace settingsKeys
{
inline constexpr const char* processorState = "filterState";
inline constexpr const char* audioDevice = "audioDevice"; // the device manager's XML, stored on an explicit choice
inline constexpr const char* monitor = "monitor";         // true: the input is heard at the output
} // namespace settingsKeys

/** [message thread] Owns the processor, the device manager and the player
    between them. The device callback only forwards to the player and then
    silences the output unless monitoring is on: it allocates and locks
    nothing of its own. */
class StandaloneAudio final : private juce::AudioIODeviceCallback
{
public:
    /** Creates the processor, restores its state and the monitor choice from
        settings, and opens the remembered device, or on a first start the
        default input and output of the preferred device type. */
    explicit StandaloneAudio (juce::PropertiesFile& settings);
    ~StandaloneAudio() override;

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    /** [message thread] Turns monitoring on or off at once and remembers it. */
    void setMonitoring (bool shouldMonitor);
    bool isMonitoring() const noexcept { return monitoring.load(); }

    /** [message thread] Remembers the device as it is now set up: called
        when the user picks something in the settings. Until then every
        start takes the default device of the preferred type. */
    void rememberDeviceChoice();

    /** [message thread] Stores the processor's state (A4) in the settings,
        to be saved with them. */
    void saveProcessorState();

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    juce::PropertiesFile& settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    TunerDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    std::atomic<bool> monitoring { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAudio)
};
} // namespace standalone
