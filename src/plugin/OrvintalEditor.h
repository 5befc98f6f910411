// The plug-in's window: five buttons along the top edge, the two areas the
// painting fills, and a 30 Hz timer that turns the tuner's state into what
// the window shows.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/TunerState.h"
#include "model/ViewState.h"
#include "paint/HistoryCanvas.h"
#include "paint/TurquesaLookAndFeel.h"
#include "paint/ViewChanges.h"
#include "plugin/WindowVisibility.h"

#include <memory>

/** [message thread] The only way the window changes A4: clamps hz to the
    parameter's lowestA4..highestA4 Hz and makes the change one gesture of its own. The
    gesture is begun and ended even when the value stays the same. */
void setA4 (juce::AudioParameterInt& a4, int hz);

/** The list of common reference pitches, each item's ID the frequency in Hz,
    with the item equal to currentA4 ticked (none when it is not listed). */
juce::PopupMenu buildA4Menu (int currentA4);

class OrvintalEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    /** A window on the tuner of owner, whose state is tuner; a4 is the
        parameter through which the window changes the calibration. */
    OrvintalEditor (juce::AudioProcessor& owner, const TunerState& tuner, juce::AudioParameterInt& a4);
    ~OrvintalEditor() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;
    void timerCallback() override;

    /** What the window shows, as the last tick decided it. */
    const ViewState& getViewState() const noexcept { return shown; }

    /** What the window has done since it opened: paints, and updates of the
        display state (the timer's display work). */
    struct Activity
    {
        int paints = 0;
        int displayUpdates = 0;
    };

    Activity getActivity() const noexcept { return activity; }
    /** Where the window is laid out: its bounds held within the size limits,
        at its top left. A host that forces a size outside them gets this,
        and the rest in the background colour. */
    juce::Rectangle<int> getLayoutBounds() const noexcept { return layoutBounds; }
    juce::Rectangle<int> getDisplayArea() const noexcept { return displayArea; }
    juce::Rectangle<int> getHistoryArea() const noexcept { return historyArea; }

private:
    void vBlank();
    bool nothingCanChange();
    void updateDisplayState();
    void keepPaintOriginAtWindowCorner();
    juce::Point<int> originInWindow() const; // where the window paints the editor's (0, 0)
    void tellHostTheSizeLimits();
    void applyLanguage();
    void showA4Menu();
    void showAboutBox();

    const TunerState& tuner;
    juce::AudioParameterInt& a4Parameter;
    ui::TurquesaLookAndFeel turquesaLookAndFeel;

    // The framework's tooltip window asks the window system where the mouse
    // is 8 times a second for as long as it lives: it lives only while the
    // mouse is over the window (or one of its children).
    struct Tooltips : juce::MouseListener, juce::AsyncUpdater
    {
        explicit Tooltips (OrvintalEditor& e) : editor (e) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override { triggerAsyncUpdate(); }
        void handleAsyncUpdate() override;
        OrvintalEditor& editor;
        std::unique_ptr<juce::TooltipWindow> window;
    };

    Tooltips tooltips { *this };
    std::unique_ptr<juce::Drawable> emblem;

    juce::TextButton a4DownButton;
    juce::TextButton a4ValueButton;
    juce::TextButton a4UpButton;
    juce::TextButton languageButton;
    juce::TextButton infoButton;

    juce::Rectangle<int> layoutBounds;
    juce::Rectangle<int> displayArea;
    juce::Rectangle<int> historyArea;

    ViewState shown;
    int shownA4 = 0;       // for which the A4 button's text was built; 0: build it on the next tick
    TunerReading lookedAt; // what the last update saw of the tuner
    bool settled = false;  // the last update left the view as it found it
    ReadingFreshness freshness;
    bool readingFresh = true; // at this tick: a reading that stands still is no live one

    Activity activity;
    ViewChanges viewChanges; // what the two areas showed when last asked to paint

    // A button repaints itself alone when hovered, pressed or released.
    struct ButtonRepaints : juce::Button::Listener
    {
        explicit ButtonRepaints (OrvintalEditor& e) : editor (e) {}
        void buttonClicked (juce::Button*) override {}
        void buttonStateChanged (juce::Button*) override { editor.keepPaintOriginAtWindowCorner(); }
        OrvintalEditor& editor;
    };

    ButtonRepaints buttonRepaints { *this };
    bool paintOriginKept = false;       // the next paint includes the window's corner
    bool paintedAwayFromOrigin = false; // to paint again whole from the window's corner

    // The background behind the window in a host's wrapper that is larger
    // than the window may grow (the framework's wrappers paint black there).
    struct Backdrop : juce::Component
    {
        Backdrop();
        void paint (juce::Graphics&) override;
    };

    Backdrop backdrop;
    HistoryCanvas historyCanvas;
    HistoryReadings historyReadings;  // as the last tick read them: what the graph shows
    PaintAfterPause paintsAfterPause; // when the window system has written over the size hints

    // The about box belongs to the window: it wears the window's look and
    // feel and goes when the window goes, instead of outliving it.
    std::unique_ptr<juce::AlertWindow> aboutBox;

    // The framework checks a menu's target only when the mouse moves over
    // the menu: an A4 list left open would float on after its window closed.
    bool a4MenuShowing = false;

    // Whether the window manager has the window minimised, as last asked.
    static constexpr int ticksPerMinimisedQuestion = 8;
    bool minimised = false;
    int ticksUntilMinimisedAsked = 0;

    // Once the window's vertical blank arrives, it drives the ticks in place
    // of the timer (see vBlank). Last: it calls into everything above.
    bool ticksOnVBlank = false;
    double nextTickDue = 0.0; // [ms] on the high-resolution counter
    juce::VBlankAttachment vBlankAttachment { this, [this] { vBlank(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvintalEditor)
};
