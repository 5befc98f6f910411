#include "plugin/standalone/StandaloneWindow.h"

#include "model/LanguageSetting.h"
#include "paint/Palette.h"
#include "plugin/standalone/AudioSettingsPanel.h"
#include "plugin/standalone/StandaloneTexts.h"

namespace standalone
{
namespace
{
// Title bar and its two buttons, px.
constexpr int titleBarPixels = 30;
constexpr int buttonInset = 4, buttonGap = 6, settingsWidth = 92, monitorWidth = 96;

// The language button lives in the editor, and devices come and go: the
// title bar follows both.
constexpr double pollMilliseconds = 250.0;

// While no input is open the app looks for one again every this many polls
// (1 s): a JACK server may come up after the app, or be too busy to answer
// at its start.
constexpr int pollsPerInputRetry = 4;
} // namespace

StandaloneWindow::StandaloneWindow (StandaloneAudio& audioToUse)
    : juce::DocumentWindow (Language::english().text (TextId::productName), ui::palette::panel,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      audio (audioToUse)
{
    setLookAndFeel (&lookAndFeel);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarPixels);
    setColour (juce::DocumentWindow::textColourId, ui::palette::text);

    settingsButton.onClick = [this] { showSettings(); };
    juce::Component::addAndMakeVisible (settingsButton);

    monitorButton.setClickingTogglesState (true);
    monitorButton.setToggleState (audio.isMonitoring(), juce::dontSendNotification);
    monitorButton.onClick = [this] { audio.setMonitoring (monitorButton.getToggleState()); };
    juce::Component::addAndMakeVisible (monitorButton);

    applyLanguage();

    auto& processor = audio.getProcessor();
    editor.reset (processor.createEditorIfNeeded());
    setContentNonOwned (editor.get(), true);

    // The window's own border drag keeps the editor within its limits, as
    // the editor's corner does.
    setResizable (true, false);

    if (auto* limits = editor->getConstrainer())
    {
        const auto border = getContentComponentBorder();
        setResizeLimits (limits->getMinimumWidth() + border.getLeftAndRight(),
                         limits->getMinimumHeight() + border.getTopAndBottom(),
                         limits->getMaximumWidth() + border.getLeftAndRight(),
                         limits->getMaximumHeight() + border.getTopAndBottom());
    }

    naturalSize = { getWidth(), getHeight() };
    centreWithSize (getWidth(), getHeight());
    tellWindowManagerTheLimits();
}

StandaloneWindow::~StandaloneWindow()
{
    if (settingsWindow != nullptr)
        delete settingsWindow.getComponent();

    clearContentComponent();
    audio.getProcessor().editorBeingDeleted (editor.get());
    editor.reset();
    setLookAndFeel (nullptr);
}

void StandaloneWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();

    auto bar = getTitleBarArea().reduced (buttonInset);
    settingsButton.setBounds (bar.removeFromLeft (settingsWidth));
    bar.removeFromLeft (buttonGap);
    monitorButton.setBounds (bar.removeFromLeft (monitorWidth));
    tellWindowManagerTheLimits();
}

void StandaloneWindow::paint (juce::Graphics& g)
{
    juce::DocumentWindow::paint (g);

    if (paintsAfterPause.paintedNow())
        tellWindowManagerTheLimits();
}

void StandaloneWindow::tellWindowManagerTheLimits()
{
    // The framework writes only the window's current size and place to the
    // window manager's size hints, each time it sets the window's bounds, so
    // a window manager's own resize (a border drag, Alt and a drag) would
    // know no limits; the editor's limits, with the title bar and border, go
    // back after it.
    if (auto* limits = getConstrainer(); limits != nullptr && isOnDesktop())
        setWindowSizeHints (*this, { limits->getMinimumWidth(), limits->getMinimumHeight() }, naturalSize,
                            { limits->getMaximumWidth(), limits->getMaximumHeight() });
}

void StandaloneWindow::vBlank()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now >= nextPollDue)
    {
        nextPollDue = now + pollMilliseconds;
        poll();
    }
}

void StandaloneWindow::poll()
{
    if (hasOpenInput (audio.getDeviceManager()))
        pollsWithoutInput = 0;
    else if (++pollsWithoutInput % pollsPerInputRetry == 0)
        audio.retryInput();

    if (shownLanguage != Language::current() || (hasOpenInput (audio.getDeviceManager()) ? 1 : 0) != shownInput)
        applyLanguage();
}

void StandaloneWindow::applyLanguage()
{
    const auto language = Language::current();
    shownLanguage = language;

    // Without an input the tuner hears nothing: the settings button says so,
    // in the off-pitch colour.
    const bool input = hasOpenInput (audio.getDeviceManager());
    shownInput = input ? 1 : 0;
    settingsButton.setButtonText (language.text (input ? TextId::settingsButton : TextId::noInputButton));
    settingsButton.getProperties().set ("colour", (input ? ui::palette::text : ui::palette::sand).toString());
    settingsButton.repaint();
    settingsButton.setTooltip (language.text (TextId::settingsTooltip));
    monitorButton.setButtonText (language.text (TextId::monitorButton));
    monitorButton.setTooltip (language.text (TextId::monitorTooltip));
}

void StandaloneWindow::showSettings()
{
    if (settingsWindow != nullptr)
    {
        settingsWindow->toFront (true);
        return;
    }

    auto panel = std::make_unique<AudioSettingsPanel> (audio);
    panel->setLookAndFeel (&lookAndFeel);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = Language::current().text (TextId::settingsTitle);
    options.dialogBackgroundColour = ui::palette::panel;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = this;
    options.content.setOwned (panel.release());

    settingsWindow = options.launchAsync();

    if (settingsWindow != nullptr)
    {
        settingsWindow->setLookAndFeel (&lookAndFeel);
        settingsWindow->setColour (juce::DocumentWindow::textColourId, ui::palette::text);
    }
}
} // namespace standalone
