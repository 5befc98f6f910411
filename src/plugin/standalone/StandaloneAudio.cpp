#include "plugin/standalone/StandaloneAudio.h"

#include "plugin/standalone/FrameworkVersion.h"

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace standalone
{
namespace
{
// On a first start with ALSA the framework would pick 44.1 kHz wherever a
// device offers it; PipeWire and most sound cards run at 48 kHz, and a rate
// that matches the device spares a resampler. JACK always runs at the
// server's rate. [Hz]
constexpr double preferredSampleRate = 48000.0;

/** Silences the JACK library's messages, as the framework's JACK device does
    once it opens: without a server each of the app's rescans would print
    five lines. Does nothing while the library is not loaded. */
void quietJackMessages()
{
#if JUCE_LINUX || JUCE_BSD
    for (auto* library : { "libjack.so.0", "libjack.so" })
    {
        if (auto* jack = dlopen (library, RTLD_LAZY | RTLD_NOLOAD))
        {
            using Setter = void (*) (void (*) (const char*));

            for (auto* name : { "jack_set_error_function", "jack_set_info_function" })
                if (auto setter = reinterpret_cast<Setter> (dlsym (jack, name)))
                    setter ([] (const char*) {});

            dlclose (jack);
            return;
        }
    }
#endif
}
} // namespace

void TunerDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
#if JUCE_LINUX || JUCE_BSD
    for (auto* type : { juce::AudioIODeviceType::createAudioIODeviceType_JACK(),
                        juce::AudioIODeviceType::createAudioIODeviceType_ALSA() })
        if (type != nullptr)
            types.add (type);
#else
    juce::AudioDeviceManager::createAudioDeviceTypes (types);
#endif
}

juce::String preferredJackClient (const juce::StringArray& names)
{
    if (names.contains ("system"))
        return "system";

    for (const auto& name : names)
        if (! name.containsIgnoreCase ("midi"))
            return name;

    return names[0];
}

bool hasOpenInput (juce::AudioDeviceManager& deviceManager)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && ! device->getActiveInputChannels().isZero();
}

StandaloneAudio::StandaloneAudio (juce::PropertiesFile& settingsToUse)
    : settings (settingsToUse), processor (createStandaloneProcessor())
{
    processor->disableNonMainBuses();

    juce::MemoryBlock state;

    if (state.fromBase64Encoding (settings.getValue (settingsKeys::processorState)) && state.getSize() > 0)
        processor->setStateInformation (state.getData(), (int) state.getSize());

    player.setMonitoring (settings.getBoolValue (settingsKeys::monitor, false));
    player.setProcessor (processor.get());
    deviceManager.addAudioCallback (&player);

    // A remembered device that has gone falls back to the default one.
    openDevice (true);
}

bool StandaloneAudio::openDevice (bool fallBack)
{
    const auto remembered = settings.getXmlValue (settingsKeys::audioDevice);
    juce::AudioDeviceManager::AudioDeviceSetup firstStart;
    firstStart.sampleRate = preferredSampleRate;
    juce::String preferredType;

    // The first type with devices becomes the default: JACK when a server
    // runs. Names left empty get the type's defaults.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type->getDeviceNames (true).isEmpty() && type->getDeviceNames (false).isEmpty())
            continue;

        preferredType = type->getTypeName();

        if (type->getTypeName() == "JACK")
        {
            firstStart.inputDeviceName = preferredJackClient (type->getDeviceNames (true));
            firstStart.outputDeviceName = preferredJackClient (type->getDeviceNames (false));
        }

        break;
    }

    if (remembered != nullptr && ! fallBack)
    {
        // Only the user's own choice, and only once it is listed again. A
        // choice of a device type alone (no input named) is that type's
        // default input.
        auto* type = findTypeNamed (remembered->getStringAttribute ("deviceType"));
        const auto input = remembered->getStringAttribute ("audioInputDeviceName");

        if (type == nullptr || type->getDeviceNames (true).isEmpty())
            return false;

        if (input.isEmpty())
        {
            deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
            return true;
        }

        if (! type->getDeviceNames (true).contains (input))
            return false;
    }
    else if (remembered == nullptr)
    {
        if (preferredType.isEmpty())
            return false;

        // The manager keeps a type that still lists devices (ALSA with only
        // an output, say) when JACK has come up since.
        if (deviceManager.getCurrentAudioDeviceType() != preferredType)
            deviceManager.setCurrentAudioDeviceType (preferredType, false);
    }

    deviceManager.initialise (processor->getMainBusNumInputChannels(), processor->getMainBusNumOutputChannels(),
                              remembered.get(), fallBack, {}, remembered != nullptr ? nullptr : &firstStart);
    return true;
}

juce::AudioIODeviceType* StandaloneAudio::findTypeNamed (const juce::String& name)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type->getTypeName() == name)
            return type;

    return nullptr;
}

bool StandaloneAudio::retryInput()
{
    if (hasOpenInput (deviceManager))
        return false;

    // A JACK server that was starting, or busy, when the app looked may be
    // answering now; a sound card may have been plugged in.
    quietJackMessages();

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();

    return openDevice (false);
}

StandaloneAudio::~StandaloneAudio()
{
    deviceManager.removeAudioCallback (&player);
    deviceManager.closeAudioDevice();
    player.setProcessor (nullptr);
}

void StandaloneAudio::setMonitoring (bool shouldMonitor)
{
    player.setMonitoring (shouldMonitor);
    settings.setValue (settingsKeys::monitor, shouldMonitor);
    settings.saveIfNeeded();
}

void StandaloneAudio::rememberDeviceChoice()
{
    if (auto xml = deviceManager.createStateXml())
        settings.setValue (settingsKeys::audioDevice, xml.get());

    settings.saveIfNeeded();
}

void StandaloneAudio::saveProcessorState()
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    settings.setValue (settingsKeys::processorState, state.toBase64Encoding());
}

void MonitoredPlayer::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                        float* const* outputChannelData, int numOutputChannels,
                                                        int numSamples,
                                                        const juce::AudioIODeviceCallbackContext& context)
{
    if (monitoring.load (std::memory_order_relaxed))
    {
        player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData,
                                                 numOutputChannels, numSamples, context);
        return;
    }

    // A tuner must not feed the microphone back to the speakers.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    processIntoScratch (inputChannelData, numInputChannels, numOutputChannels, numSamples, context);
}

void MonitoredPlayer::processIntoScratch (const float* const* inputChannelData, int numInputChannels,
                                          int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context)
{
    const int capacity = scratch.getNumSamples();
    const int outputs = juce::jmin (numOutputChannels, scratch.getNumChannels());
    const int inputs = juce::jmin (numInputChannels, maxScratchChannels);

    if (capacity == 0)
        return;

    for (int offset = 0; offset < numSamples; offset += capacity)
    {
        const int length = juce::jmin (capacity, numSamples - offset);

        for (int channel = 0; channel < outputs; ++channel)
            scratchOutputs[(size_t) channel] = scratch.getWritePointer (channel);

        for (int channel = 0; channel < inputs; ++channel)
            pieceInputs[(size_t) channel] = inputChannelData[channel] != nullptr ? inputChannelData[channel] + offset
                                                                                 : nullptr;

        player.audioDeviceIOCallbackWithContext (pieceInputs.data(), inputs, scratchOutputs.data(), outputs, length,
                                                 context);
    }
}

void MonitoredPlayer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const int outputs = device->getActiveOutputChannels().countNumberOfSetBits();
    scratch.setSize (juce::jlimit (2, (int) maxScratchChannels, outputs),
                     juce::jmax (1, device->getCurrentBufferSizeSamples()));
    player.audioDeviceAboutToStart (device);
}

void MonitoredPlayer::audioDeviceStopped()
{
    player.audioDeviceStopped();
}
} // namespace standalone
