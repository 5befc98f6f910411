// The standalone app's audio settings: the audio system, input and output
// devices, sample rate and buffer size, in the interface language. No MIDI:
// the tuner has none.
#pragma once

#include "model/Texts.h"
#include "plugin/standalone/StandaloneAudio.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace standalone
{
/** [message thread] The content of the settings dialog. Every choice is
    applied at once and remembered for the next start. */
class AudioSettingsPanel final : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    explicit AudioSettingsPanel (StandaloneAudio& audio);
    ~AudioSettingsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void applyLanguage();
    void refresh();
    void chooseType();
    void chooseDevice (bool input);
    void chooseRate();
    void chooseBufferSize();
    void apply (juce::AudioDeviceManager::AudioDeviceSetup setup);

    StandaloneAudio& audio;
    juce::AudioDeviceManager& deviceManager;

    juce::Label typeLabel, inputLabel, outputLabel, rateLabel, bufferLabel, problemLabel;
    juce::ComboBox typeBox, inputBox, outputBox, rateBox, bufferBox;

    std::optional<Language> shownLanguage; // none until applied

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsPanel)
};
} // namespace standalone
