// The standalone app's audio: the processor played by the system's audio
// device, its input live from the start, its output silent unless the user
// asks to monitor, JACK preferred whenever a server runs.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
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

/** Of the JACK clients offered as input or output devices, the one a first
    start opens: jackd's "system" (the sound card's ports) when listed, else
    the first that is not a MIDI bridge (PipeWire lists one among them, and
    the framework's JACK device would take its MIDI ports for audio
    channels), else the first; empty for none. */
juce::String preferredJackClient (const juce::StringArray& names);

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

/** The device callback: the framework's player runs the processor on the
    device's audio. Unless monitoring is on, the processor writes into buffers
    of the callback's own and the device's outputs only ever hold silence:
    under JACK another client may read them while this callback still runs,
    so the input must never pass through them, not even for a moment. It
    allocates and locks nothing of its own on the audio thread. */
class MonitoredPlayer final : public juce::AudioIODeviceCallback
{
public:
    /** [message thread] The processor to play, or nullptr; it must outlive
        its use here. */
    void setProcessor (juce::AudioProcessor* processor) { player.setProcessor (processor); }

    /** [any thread] Takes effect from the next block. */
    void setMonitoring (bool shouldMonitor) noexcept { monitoring = shouldMonitor; }
    bool isMonitoring() const noexcept { return monitoring.load(); }

    /** [audio thread] */
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    /** Prepares the processor for the device's own rate and block size. */
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    // Channels the scratch output passes to the player; the processor uses
    // two at most, and further device channels are only silenced.
    static constexpr int maxScratchChannels = 32;

    /** [audio thread] Runs the player on the input with the scratch buffer as
        its output, in pieces when the block is longer than the scratch. */
    void processIntoScratch (const float* const* inputChannelData, int numInputChannels, int numOutputChannels,
                             int numSamples, const juce::AudioIODeviceCallbackContext& context);

    juce::AudioProcessorPlayer player;
    std::atomic<bool> monitoring { false };
    juce::AudioBuffer<float> scratch; // [message thread] sized before the device starts
    std::array<float*, maxScratchChannels> scratchOutputs {};
    std::array<const float*, maxScratchChannels> pieceInputs {};
};

/** [message thread] Owns the processor, the device manager and the player
    between them. */
class StandaloneAudio final
{
public:
    /** Creates the processor, restores its state and the monitor choice from
        settings, and opens the remembered device, or on a first start the
        default input and output of the preferred device type. */
    explicit StandaloneAudio (juce::PropertiesFile& settings);
    ~StandaloneAudio();

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    /** [message thread] Turns monitoring on or off at once and remembers it. */
    void setMonitoring (bool shouldMonitor);
    bool isMonitoring() const noexcept { return player.isMonitoring(); }

    /** [message thread] Remembers the device as it is now set up: called
        when the user picks something in the settings. Until then every
        start takes the default device of the preferred type. */
    void rememberDeviceChoice();

    /** [message thread] Stores the processor's state (A4) in the settings,
        to be saved with them. */
    void saveProcessorState();

    /** [message thread] While no input is open, looks again: rescans the
        device types and opens, as on a first start, the default input of
        the preferred type (JACK when a server now runs), or, once the user
        has chosen a device, that device alone when it is listed again,
        never another. True when it tried to open a device; false when an
        input is open or nothing fit. */
    bool retryInput();

private:
    /** Opens the remembered device, or the first start's default when none
        is remembered. With fallBack, a remembered device that fails gives
        way to the default; without it, the remembered device is opened
        only when its type lists it. True when it tried to open one. */
    bool openDevice (bool fallBack);
    juce::AudioIODeviceType* findTypeNamed (const juce::String& name);

    juce::PropertiesFile& settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    TunerDeviceManager deviceManager;
    MonitoredPlayer player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneAudio)
};
} // namespace standalone
