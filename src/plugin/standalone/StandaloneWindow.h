// The standalone app's window: the plug-in's editor under a title bar that
// holds the audio settings button and the monitor switch.
#pragma once

#include "model/Texts.h"
#include "paint/TurquesaLookAndFeel.h"
#include "plugin/WindowVisibility.h"
#include "plugin/standalone/StandaloneAudio.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace standalone
{
/** [message thread] Sized by the editor within the editor's own limits;
    closing it quits the app. */
class StandaloneWindow final : public juce::DocumentWindow
{
public:
    explicit StandaloneWindow (StandaloneAudio& audio);
    ~StandaloneWindow() override;

    void closeButtonPressed() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void tellWindowManagerTheLimits();
    void vBlank();
    void poll();
    void applyLanguage();
    void showSettings();

    StandaloneAudio& audio;
    ui::TurquesaLookAndFeel lookAndFeel;
    juce::TextButton settingsButton;
    juce::TextButton monitorButton;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Component::SafePointer<juce::DialogWindow> settingsWindow;

    juce::Rectangle<int> naturalSize;      // the window's first size: the editor's and the title bar
    PaintAfterPause paintsAfterPause;      // when the window system has written over the size hints
    std::optional<Language> shownLanguage; // none until applied
    int shownInput = -1;                   // 1 an input is open, 0 none, -1 not yet shown
    int pollsWithoutInput = 0;

    // The title bar's poll rides on the window's vertical blank, which wakes
    // the message thread anyway. Last: it calls into everything above.
    double nextPollDue = 0.0; // [ms] on the high-resolution counter
    juce::VBlankAttachment vBlankAttachment { this, [this] { vBlank(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace standalone
