#include "plugin/OrvintalEditor.h"

#include "BinaryData.h"
#include "model/DisplayRules.h"
#include "model/LanguageSetting.h"
#include "model/Texts.h"
#include "model/Utf8.h"
#include "paint/PaintLock.h"
#include "paint/WindowPainting.h"

namespace
{
// Window size limits and the size it opens at, in px.
constexpr int minimumWidth = 520, minimumHeight = 340;
constexpr int maximumWidth = 1400, maximumHeight = 900;
constexpr int initialWidth = 640, initialHeight = 400;

constexpr int tickMilliseconds = 33; // 30 display updates per second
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
    : AudioProcessorEditor (owner), tuner (tunerToShow), a4Parameter (a4),
      tooltipWindow (this, tooltipDelayMilliseconds), a4DownButton (utf8 ("−")), a4UpButton ("+"), infoButton ("?")
{
    setLookAndFeel (&turquesaLookAndFeel);
    emblem = parseEmblem();

    a4DownButton.onClick = [this] { setA4 (a4Parameter, tuner.a4.load() - 1); };
    a4UpButton.onClick = [this] { setA4 (a4Parameter, tuner.a4.load() + 1); };
    a4ValueButton.onClick = [this] { showA4Menu(); };
    languageButton.onClick = [this]
    {
        chooseLanguage (! Language::current().isEnglish());
        applyLanguage();
    };
    infoButton.onClick = [this] { showAboutBox(); };

    for (auto* button : { &a4DownButton, &a4ValueButton, &a4UpButton, &languageButton, &infoButton })
        addAndMakeVisible (button);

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
    const ui::LockedGraphics locked (g);

    paintWindowFrame (locked, getLocalBounds(), emblem.get(), a4DownButton.getX());
    paintMainDisplay (locked, displayArea, shown);
    paintHistory (locked, historyArea, tuner.analyser, shown.a4, shown.noteIndex, shown.english);
}

void OrvintalEditor::resized()
{
    auto area = getLocalBounds();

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

void OrvintalEditor::timerCallback()
{
    updateDisplayState();
}

void OrvintalEditor::updateDisplayState()
{
    shown = nextViewState (tuner, shown);

    if (shownA4 != shown.a4)
    {
        shownA4 = shown.a4;
        a4ValueButton.setButtonText (shown.language().text (TextId::a4Prefix) + juce::String (shown.a4) + " Hz");
    }

    repaint();
}

void OrvintalEditor::applyLanguage()
{
    shownA4 = 0; // the next update rebuilds the A4 text with the new prefix

    const auto language = Language::current();
    languageButton.setButtonText (language.text (TextId::languageButton));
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
