/*
 * Builds the settings dialog's content as five label and combo-box rows fed from the
 * StandaloneAudio's device manager, plus a hidden line shown while no input is open. A user choice
 * flows from a box's onChange to a choose method, then apply, which writes an AudioDeviceSetup to
 * the manager, has StandaloneAudio remember it, and repopulates every box through refresh. refresh
 * also runs when the manager broadcasts a change, and through applyLanguage when the timer sees
 * the language switch. Boxes are always refilled without notification, so repopulating never
 * re-enters the onChange handlers. Item IDs are list index plus one throughout.
 */
#include "plugin/standalone/AudioSettingsPanel.h"

#include "model/LanguageSetting.h"
#include "paint/Palette.h"
#include "plugin/standalone/StandaloneTexts.h"

namespace standalone
{
namespace
{
// Layout, px: rows of a label and a list, with a line for a problem below.
constexpr int panelWidth = 480, margin = 16, rowHeight = 26, rowGap = 8, labelWidth = 170;
// The panel height works out as 2 × 16 + 5 × (26 + 8) + 36 = 238 px.
constexpr int rowCount = 5, problemHeight = 36;

// The language is polled four times a second.
constexpr int languagePollMilliseconds = 250;

/** Fills box with texts, item IDs from 1, selecting the one at selected
    (none when it is negative), without notifying. */
void fill (juce::ComboBox& box, const juce::StringArray& items, int selected)
{
    // Clearing and reselecting without notification keeps a refill from firing onChange, which
    // would otherwise apply the same setup again.
    box.clear (juce::dontSendNotification);

    // IDs start at 1 because a ComboBox treats ID 0 as no item. The choose methods therefore
    // subtract 1 to get back the index.
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);

    // A value of -1, which is what indexOf gives for a name not listed, leaves the box with
    // nothing selected.
    if (selected >= 0)
        box.setSelectedId (selected + 1, juce::dontSendNotification);

    // A list of zero or one items offers no choice, so the box is disabled.
    box.setEnabled (items.size() > 1);
}
} // namespace

AudioSettingsPanel::AudioSettingsPanel (StandaloneAudio& audioToUse)
    : audio (audioToUse), deviceManager (audioToUse.getDeviceManager())
{
    // paint fills the whole panel, so it can be drawn opaque.
    setOpaque (true);

    for (auto* label : { &typeLabel, &inputLabel, &outputLabel, &rateLabel, &bufferLabel })
        addAndMakeVisible (label);

    problemLabel.setColour (juce::Label::textColourId, ui::palette::sand);
    // The problem line stays hidden until refresh finds no open input.
    addChildComponent (problemLabel);

    for (auto* box : { &typeBox, &inputBox, &outputBox, &rateBox, &bufferBox })
        addAndMakeVisible (box);

    typeBox.onChange = [this] { chooseType(); };
    inputBox.onChange = [this] { chooseDevice (true); };
    outputBox.onChange = [this] { chooseDevice (false); };
    rateBox.onChange = [this] { chooseRate(); };
    bufferBox.onChange = [this] { chooseBufferSize(); };

    setSize (panelWidth, 2 * margin + rowCount * (rowHeight + rowGap) + problemHeight);

    // The labels are set and the boxes first filled here, before change broadcasts and the timer
    // can call in.
    applyLanguage();
    deviceManager.addChangeListener (this);
    startTimer (languagePollMilliseconds);
}

AudioSettingsPanel::~AudioSettingsPanel()
{
    // deviceManager belongs to the StandaloneAudio. Without this removal, a later broadcast would
    // call into a destroyed panel.
    deviceManager.removeChangeListener (this);
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (ui::palette::background);
}

void AudioSettingsPanel::resized()
{
    auto area = getLocalBounds().reduced (margin);

    for (auto [label, box] : { std::pair { &typeLabel, &typeBox }, std::pair { &inputLabel, &inputBox },
                               std::pair { &outputLabel, &outputBox }, std::pair { &rateLabel, &rateBox },
                               std::pair { &bufferLabel, &bufferBox } })
    {
        auto row = area.removeFromTop (rowHeight);
        label->setBounds (row.removeFromLeft (labelWidth));
        // The rows follow the constructor's order from the top. The remaining 36 px go to the
        // problem line.
        box->setBounds (row);
        area.removeFromTop (rowGap);
    }

    problemLabel.setBounds (area);
}

void AudioSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void AudioSettingsPanel::timerCallback()
{
    // The window's language button may switch the language at any time.
    if (shownLanguage != Language::current())
        applyLanguage();
}

void AudioSettingsPanel::applyLanguage()
{
    const auto language = Language::current();
    // This is recorded before refresh so that the buffer texts use the language just applied.
    shownLanguage = language;

    typeLabel.setText (language.text (TextId::audioSystem), juce::dontSendNotification);
    inputLabel.setText (language.text (TextId::input), juce::dontSendNotification);
    outputLabel.setText (language.text (TextId::output), juce::dontSendNotification);
    rateLabel.setText (language.text (TextId::sampleRate), juce::dontSendNotification);
    bufferLabel.setText (language.text (TextId::bufferSize), juce::dontSendNotification);
    problemLabel.setText (language.text (TextId::noInput), juce::dontSendNotification);

    // The framework's own placeholder, "(no choices)", would be English.
    for (auto* box : { &typeBox, &inputBox, &outputBox, &rateBox, &bufferBox })
        box->setTextWhenNoChoicesAvailable (language.text (TextId::noDevice));

    // Inside the constructor the panel has no parent yet. Only later language changes therefore
    // rename the dialog.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setName (language.text (TextId::settingsTitle));

    refresh();
}

void AudioSettingsPanel::refresh()
{
    // Falls back to the current language if none has been recorded yet.
    const auto language = shownLanguage.value_or (Language::current());
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    auto* device = deviceManager.getCurrentAudioDevice();

    juce::StringArray typeNames;

    for (auto* available : deviceManager.getAvailableDeviceTypes())
        typeNames.add (available->getTypeName());

    fill (typeBox, typeNames, typeNames.indexOf (deviceManager.getCurrentAudioDeviceType()));

    const auto setup = deviceManager.getAudioDeviceSetup();

    for (const bool input : { true, false })
    {
        // Without a current device type, both device lists are empty.
        auto names = type != nullptr ? type->getDeviceNames (input) : juce::StringArray();
        const auto& current = input ? setup.inputDeviceName : setup.outputDeviceName;
        int selected = names.indexOf (current);

        // An output is optional: nothing is heard unless monitoring is on.
        if (! input)
        {
            names.insert (0, language.text (TextId::noDevice));
            // The leading "none" item shifts every index by one. For example, with outputs [A, B]
            // and current B, indexOf gives 1 and the selection becomes 2, which is ID 3. An output
            // name that is no longer listed gives -1 + 1 = 0 and shows as "none".
            selected = current.isEmpty() ? 0 : selected + 1;
        }

        fill (input ? inputBox : outputBox, names, selected);
    }

    juce::StringArray rates, sizes;
    int rateIndex = -1, sizeIndex = -1;

    if (device != nullptr)
    {
        const auto rate = device->getCurrentSampleRate();

        for (const auto available : device->getAvailableSampleRates())
        {
            // Rates are doubles, so the current one is matched approximately rather than exactly.
            if (juce::approximatelyEqual (available, rate))
                rateIndex = rates.size();

            rates.add (texts::rateItem (available));
        }

        for (const auto available : device->getAvailableBufferSizes())
        {
            if (available == device->getCurrentBufferSizeSamples())
                sizeIndex = sizes.size();

            // Each buffer item's text is given the current rate and the language as well as the
            // size.
            sizes.add (texts::bufferItem (available, rate, language));
        }
    }

    // With no device, both boxes are emptied and disabled.
    fill (rateBox, rates, rateIndex);
    fill (bufferBox, sizes, sizeIndex);

    problemLabel.setVisible (! hasOpenInput (deviceManager));
}

void AudioSettingsPanel::chooseType()
{
    const auto name = typeBox.getText();

    // An empty selection, or the type already in use, changes nothing.
    if (name.isEmpty() || name == deviceManager.getCurrentAudioDeviceType())
        return;

    // The type's default devices, as on a first start.
    deviceManager.setCurrentAudioDeviceType (name, true);
    // The type change is stored at once, and the boxes are repopulated for the new type's devices.
    audio.rememberDeviceChoice();
    refresh();
}

void AudioSettingsPanel::chooseDevice (bool input)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    auto& box = input ? inputBox : outputBox;
    // Only the output box has the "none" item at ID 1. An empty output name then means no output
    // device.
    const bool none = ! input && box.getSelectedId() == 1;
    (input ? setup.inputDeviceName : setup.outputDeviceName) = none ? juce::String() : box.getText();
    apply (setup);
}

void AudioSettingsPanel::chooseRate()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // The ID maps back to an index into the device's rate list, which refresh listed in the same
    // order.
    const int index = rateBox.getSelectedId() - 1;

    if (device == nullptr || index < 0)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    // This assumes the device's rate list is unchanged since refresh filled the box.
    setup.sampleRate = device->getAvailableSampleRates()[index];
    apply (setup);
}

void AudioSettingsPanel::chooseBufferSize()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const int index = bufferBox.getSelectedId() - 1;

    if (device == nullptr || index < 0)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.bufferSize = device->getAvailableBufferSizes()[index];
    apply (setup);
}

void AudioSettingsPanel::apply (juce::AudioDeviceManager::AudioDeviceSetup setup)
{
    // The first channels of each device, as many as the tuner takes.
    setup.useDefaultInputChannels = true;
    // The defaults are set on every apply, so a changed device never keeps channel choices from
    // the previous one.
    setup.useDefaultOutputChannels = true;

    deviceManager.setAudioDeviceSetup (setup, true); // a failure shows as no open input
    // The setup is stored for the next start, and refresh then shows what the manager actually
    // opened.
    audio.rememberDeviceChoice();
    refresh();
}
} // namespace standalone
