#include "plugin/OrvintalEditor.h"

#include "BinaryData.h"
#include "model/DisplayRules.h"
#include "model/LanguageSetting.h"
#include "model/Texts.h"
#include "model/Utf8.h"
#include "paint/PaintLock.h"
#include "paint/Palette.h"
#include "paint/WindowPainting.h"
#include "plugin/WindowVisibility.h"

namespace
{
// Window size limits and the size it opens at, in px.
constexpr int minimumWidth = 520, minimumHeight = 340;
constexpr int maximumWidth = 1400, maximumHeight = 900;
constexpr int initialWidth = 640, initialHeight = 400;

constexpr int tickMilliseconds = 33; // 30 display updates per second

// A tick waits for the vertical blank nearest its time: one this much early
// is taken. [ms]
constexpr double vBlankSlackMilliseconds = 5.0;
constexpr int tooltipDelayMilliseconds = 600;

// The reference pitches the A4 list offers, in Hz, in menu order.
constexpr int listedA4Values[] = { lowestA4, 430, 432, 435, 440, 441, 442, 443, 444, highestA4 };

juce::String calibrationTooltip (Language language)
{
    return language.text (TextId::calibrationTooltip)
        .replace ("LOWEST", juce::String (lowestA4))
        .replace ("HIGHEST", juce::String (highestA4));
}

juce::String aboutTitle()
{
    return Language::english().text (TextId::productName) + " " + JucePlugin_VersionString;
}

std::unique_ptr<juce::Drawable> parseEmblem()
{
    const char* bytes = BinaryData::emblema_pequeno_svg;
    const auto text = bytes != nullptr && bytes[0] != 0
                        ? juce::String::fromUTF8 (bytes, BinaryData::emblema_pequeno_svgSize)
                        : juce::String();

    if (auto element = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*element);

    return {};
}
} // namespace

void setA4 (juce::AudioParameterInt& a4, int hz)
{
    a4.beginChangeGesture();

    const auto range = a4.getRange();
    const int value = juce::jlimit (range.getStart(), range.getEnd(), hz);

    if (value != a4.get())
        a4 = value; // setValueNotifyingHost: the host hears of it at once

    a4.endChangeGesture();
}

juce::PopupMenu buildA4Menu (int currentA4)
{
    juce::PopupMenu menu;

    for (const int hz : listedA4Values)
        menu.addItem (hz, juce::String (hz) + " Hz", true, hz == currentA4);

    return menu;
}

OrvintalEditor::OrvintalEditor (juce::AudioProcessor& owner, const TunerState& tunerToShow, juce::AudioParameterInt& a4)
    : AudioProcessorEditor (owner), tuner (tunerToShow), a4Parameter (a4), a4DownButton (utf8 ("−")), a4UpButton ("+"),
      infoButton ("?")
{
    setLookAndFeel (&turquesaLookAndFeel);
    emblem = parseEmblem();
    addMouseListener (&tooltips, true);

    a4DownButton.onClick = [this] { setA4 (a4Parameter, tuner.a4.load() - 1); };
    a4UpButton.onClick = [this] { setA4 (a4Parameter, tuner.a4.load() + 1); };
    a4ValueButton.onClick = [this] { showA4Menu(); };
    languageButton.onClick = [this]
    {
        chooseLanguage (Language::current().other());
        applyLanguage();
    };
    infoButton.onClick = [this] { showAboutBox(); };

    for (auto* button : { &a4DownButton, &a4ValueButton, &a4UpButton, &languageButton, &infoButton })
    {
        addAndMakeVisible (button);
        button->addListener (&buttonRepaints);
    }

    applyLanguage();

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (initialWidth, initialHeight);

    updateDisplayState();
    startTimer (tickMilliseconds);
}

OrvintalEditor::~OrvintalEditor()
{
    // Only this plug-in's own menus: the framework's list of open menus is
    // private to each binary. The list's callback then finds no window.
    if (a4MenuShowing)
        juce::PopupMenu::dismissAllActiveMenus();

    removeMouseListener (&tooltips);
    tooltips.window.reset();
    setLookAndFeel (nullptr);
}

void OrvintalEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The three A4 buttons and the gaps between them. Events over a child
    // button arrive here passed up by it, so the position is converted to
    // the editor's own space.
    const auto controls = a4DownButton.getBounds().getUnion (a4UpButton.getBounds());
    const auto position = e.getEventRelativeTo (this).getPosition();

    if (! controls.contains (position))
        return;

    // One hertz per event, however large the delta: a high-resolution wheel
    // sends many small ones. A purely horizontal scroll changes nothing.
    if (wheel.deltaY > 0.0f)
        setA4 (a4Parameter, tuner.a4.load() + 1);
    else if (wheel.deltaY < 0.0f)
        setA4 (a4Parameter, tuner.a4.load() - 1);
}

void OrvintalEditor::paint (juce::Graphics& g)
{
    ++activity.paints;
    reportEditorActivity (EditorActivity::paint);

    if (paintsAfterPause.paintedNow())
        tellHostTheSizeLimits();

    // A part painted at the window system's own request (uncovered, say)
    // may have been painted from another origin, and its edges may cut
    // through a panel, whose fill then steps by one at the cut: the window is
    // painted again whole, from its corner, on the next tick.
    if (! paintOriginKept)
        paintedAwayFromOrigin = true;

    paintOriginKept = false;

    const ui::LockedGraphics locked (g);

    // Only what the repaint asked for: the timer asks for one area alone
    // when only it changed.
    paintWindowFrame (locked, layoutBounds, emblem.get(), a4DownButton.getX(), { displayArea, historyArea });

    // The display's fills each build an edge table as tall as the clip's
    // bounds, which reach from the window's corner pixel to the trace: the
    // display's own parts alone keep them to the display's rows (the parts
    // are the same, and so are their pixels).
    if (g.clipRegionIntersects (displayArea))
    {
        const juce::Graphics::ScopedSaveState displayOnly (g);
        g.reduceClipRegion (displayArea.expanded (1));
        paintMainDisplay (locked, displayArea, shown);
    }

    if (g.clipRegionIntersects (historyArea))
        historyCanvas.paint (locked, historyArea, originInWindow(), historyReadings, shown.noteIndex, shown.english);
}

void OrvintalEditor::resized()
{
    layoutBounds = getLocalBounds().withSize (juce::jlimit (minimumWidth, maximumWidth, getWidth()),
                                              juce::jlimit (minimumHeight, maximumHeight, getHeight()));
    auto area = layoutBounds;

    // Buttons along the top edge, from the right: "?", the language, then
    // the A4 control ("+", the value, "-") with 2 px gaps; px.
    auto top = area.removeFromTop (48).reduced (12, 10);
    infoButton.setBounds (top.removeFromRight (28));
    top.removeFromRight (4);
    languageButton.setBounds (top.removeFromRight (34));
    top.removeFromRight (12);
    a4UpButton.setBounds (top.removeFromRight (28));
    top.removeFromRight (2);
    a4ValueButton.setBounds (top.removeFromRight (104));
    top.removeFromRight (2);
    a4DownButton.setBounds (top.removeFromRight (28));

    // The main display takes 48 % of what remains, but never less than
    // 150 px while there is room; the history graph gets the rest below a
    // 10 px gap.
    area = area.reduced (12, 10);
    const int h = area.getHeight();
    const int upper = juce::jmin (h, juce::jmax (150, (int) ((float) h * 0.48f)));
    displayArea = area.removeFromTop (upper);
    area.removeFromTop (10);
    historyArea = area;
}

void OrvintalEditor::parentHierarchyChanged()
{
    // Without a window there is no vertical blank: the timer ticks again.
    if (ticksOnVBlank && getPeer() == nullptr)
    {
        ticksOnVBlank = false;
        startTimer (tickMilliseconds);
    }

    // Only in a plug-in host's wrapper: the standalone app's window draws its
    // own title bar behind the window.
    auto* parent = getParentComponent();

    if (parent != nullptr && processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone
        && backdrop.getParentComponent() != parent)
        parent->addAndMakeVisible (backdrop, 0);

    parentSizeChanged();
}

void OrvintalEditor::parentSizeChanged()
{
    if (auto* parent = backdrop.getParentComponent())
        backdrop.setBounds (parent->getLocalBounds());

    tellHostTheSizeLimits();
}

void OrvintalEditor::tellHostTheSizeLimits()
{
    // The framework's LV2 wrapper writes only its window's current size to
    // the window (each time it is resized, and when it paints after a pause),
    // which the host then takes as the window's minimum; the true limits go
    // back after it.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        if (auto* top = getTopLevelComponent(); top != this && top->isOnDesktop())
            setWindowSizeHints (*top, { minimumWidth, minimumHeight }, { initialWidth, initialHeight },
                                { maximumWidth, maximumHeight });
}

OrvintalEditor::Backdrop::Backdrop()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

void OrvintalEditor::Backdrop::paint (juce::Graphics& g)
{
    g.fillAll (ui::palette::background);
}

void OrvintalEditor::Tooltips::mouseEnter (const juce::MouseEvent&)
{
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&editor, tooltipDelayMilliseconds);
}

void OrvintalEditor::Tooltips::handleAsyncUpdate()
{
    // After the exit, when the mouse has arrived wherever it went: from one
    // child to another the window stays.
    if (! editor.isMouseOver (true))
        window.reset();
}

void OrvintalEditor::vBlank()
{
    // The window system wakes the message thread for every vertical blank of
    // the window anyway (on Linux the framework's timer of each window, at
    // the display's rate or 100 Hz), so the ticks ride on it instead of
    // waking it 30 more times a second with a timer of their own. A timer
    // stopped before the first blank (as tests that tick by hand do) stays
    // stopped, and no blank ticks then.
    if (isTimerRunning())
    {
        stopTimer();
        ticksOnVBlank = true;
    }

    if (! ticksOnVBlank)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now < nextTickDue - vBlankSlackMilliseconds)
        return;

    // On average every tickMilliseconds, each on the blank nearest its time;
    // after a pause the count starts again from now.
    nextTickDue = now - nextTickDue > tickMilliseconds ? now + tickMilliseconds : nextTickDue + tickMilliseconds;
    timerCallback();
}

bool OrvintalEditor::nothingCanChange()
{
    // The view is a pure function of what the tuner shows and what the view
    // was: when the last update changed nothing and the tuner shows what it
    // showed then, this one would change nothing either.
    if (! (settled && ! paintedAwayFromOrigin && readTuner (tuner, readingFresh) == lookedAt))
        return false;

    historyReadings.read (tuner.analyser, shown.a4);
    return viewChanges.unchanged ({ shown, shown.english },
                                  historyViewOf (historyReadings, shown.noteIndex, shown.english));
}

void OrvintalEditor::timerCallback()
{
    // Asked at every tick, seen or not, so that a reading the host stopped
    // renewing while the window was hidden is stale when it shows again.
    readingFresh = freshness.isFresh (tuner);

    // While nothing shown can change (silence, an empty or settled history),
    // a tick asks nothing of the window system and does no display work.
    if (nothingCanChange())
        return;

    // Nothing to work out or paint while nothing can be seen (a host hides a
    // closed plug-in window and keeps its editor); the window system asks
    // for a whole repaint when the window shows again. A window manager
    // that keeps a minimised window mapped is asked about it every few
    // ticks, and at every tick while it says so: a second round trip to the
    // window system at every tick cost as much as a tenth of the window's
    // work while a note sounds.
    if (! isWindowViewable (*this))
        return;

    if (minimised || --ticksUntilMinimisedAsked <= 0)
    {
        ticksUntilMinimisedAsked = ticksPerMinimisedQuestion;
        minimised = isWindowMinimised (*this);
    }

    if (minimised)
        return;

    if (paintedAwayFromOrigin)
    {
        repaint();
        keepPaintOriginAtWindowCorner();
        paintedAwayFromOrigin = false;
    }

    updateDisplayState();
}

void OrvintalEditor::updateDisplayState()
{
    ++activity.displayUpdates;
    reportEditorActivity (EditorActivity::displayUpdate);

    lookedAt = readTuner (tuner, readingFresh);
    const auto next = nextViewState (lookedAt, shown);
    settled = next.a4 == shown.a4 && MainDisplayView { next, next.english } == MainDisplayView { shown, shown.english };
    shown = next;

    if (shownA4 != shown.a4)
    {
        settled = false;
        shownA4 = shown.a4;
        a4ValueButton.setButtonText (shown.language().text (TextId::a4Prefix) + juce::String (shown.a4) + " Hz");
        keepPaintOriginAtWindowCorner();
    }

    // The history as the graph is to show it, read once for all that this
    // tick and the paint it asks for do with it.
    historyReadings.read (tuner.analyser, shown.a4);

    // Each area is painted again only when what it shows has changed, and
    // of it only what changed: parts whose edges keep a part painted alone
    // exactly as the whole would paint it.
    const auto before = viewChanges.lastMainDisplayView();
    const auto changed = viewChanges.update ({ shown, shown.english },
                                             historyViewOf (historyReadings, shown.noteIndex, shown.english));

    // Of the main display the parts that differ (all of it and one pixel
    // beyond, on the plain background, the first time). Of the history what
    // its canvas changes: the trace's pixels, old and new, while nothing else
    // in it changes (the canvas copies them exactly, whatever the edges of
    // the part painted).
    if (changed.mainDisplay)
        for (const auto& part : before ? mainDisplayChanges (displayArea, before->shown, shown)
                                       : juce::RectangleList<int> (displayArea.expanded (1)))
            repaint (part);

    if (changed.history)
        if (const auto area = historyCanvas.changedArea (historyArea, originInWindow(), historyReadings,
                                                         shown.noteIndex, shown.english);
            ! area.isEmpty())
            repaint (area);

    if (changed.mainDisplay || changed.history)
    {
        settled = false;
        keepPaintOriginAtWindowCorner();
    }
}

juce::Point<int> OrvintalEditor::originInWindow() const
{
    return getTopLevelComponent()->getLocalPoint (this, juce::Point<int>());
}

void OrvintalEditor::keepPaintOriginAtWindowCorner()
{
    // The window system paints what was asked for into an image whose origin
    // is the top-left corner of all that was asked for, and smoothed edges
    // drawn from another origin can land on pixel values one step apart. One
    // more pixel, at the window's own corner, keeps the origin there: a part
    // painted alone then shows exactly what painting the whole window shows.
    getTopLevelComponent()->repaint (0, 0, 1, 1);
    paintOriginKept = true;
}

void OrvintalEditor::applyLanguage()
{
    shownA4 = 0; // the next update rebuilds the A4 text with the new prefix

    const auto language = Language::current();
    languageButton.setButtonText (language.text (TextId::languageButton));
    keepPaintOriginAtWindowCorner();
    languageButton.setTooltip (language.text (TextId::languageTooltip));

    const auto calibration = calibrationTooltip (language);

    for (auto* button : { &a4DownButton, &a4ValueButton, &a4UpButton })
        button->setTooltip (calibration);

    updateDisplayState();
}

void OrvintalEditor::showA4Menu()
{
    auto menu = buildA4Menu (tuner.a4.load());

    // The framework's menu window would otherwise take the default look.
    menu.setLookAndFeel (&turquesaLookAndFeel);

    // The callback runs after the menu has closed, asynchronously: by then
    // the window may have been closed too, and must not be touched.
    a4MenuShowing = true;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&a4ValueButton),
                        [editor = juce::Component::SafePointer<OrvintalEditor> (this)] (int result)
                        {
                            if (editor == nullptr)
                                return;

                            editor->a4MenuShowing = false;

                            if (result > 0)
                                setA4 (editor->a4Parameter, result);
                        });
}

void OrvintalEditor::showAboutBox()
{
    // One box at a time: a second click brings the open one to the front.
    if (aboutBox != nullptr)
    {
        aboutBox->toFront (true);
        return;
    }

    {
        // Building the box lays its text out, which loads glyphs into the
        // font caches that a REAPER view may be drawing from on its thread.
        const ui::PaintLock lock;
        const auto language = Language::current();
        aboutBox = std::make_unique<juce::AlertWindow> (aboutTitle(), language.text (TextId::about),
                                                        juce::MessageBoxIconType::NoIcon, this);
        aboutBox->setLookAndFeel (&turquesaLookAndFeel);
        aboutBox->addButton (language.text (TextId::aboutClose), 0, juce::KeyPress (juce::KeyPress::escapeKey),
                             juce::KeyPress (juce::KeyPress::returnKey));
    }

    aboutBox->enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [editor = juce::Component::SafePointer<OrvintalEditor> (this)] (int)
                                   {
                                       if (editor != nullptr)
                                           editor->aboutBox.reset();
                                   }),
                               false);
}
