#include "paint/TurquesaLookAndFeel.h"

#include "paint/PaintLock.h"
#include "paint/Palette.h"

#include <mutex>

namespace ui
{
namespace
{
// Backgrounds leave a 1 px margin on every side; corners in px.
constexpr float backgroundInset = 1.0f;
constexpr float cornerSize = 4.0f;

// Label alphas: a plain button's label is slightly dimmed until the mouse is
// over it; a toggle's label is dimmed further while it is off.
constexpr juce::uint8 plainLabelAlpha = 0xd9;
constexpr juce::uint8 toggleOffLabelAlpha = 0xcc;

// Dot style, in px: a 6 px dot, then a 6 px gap, then the label.
constexpr float dotSize = 6.0f;
constexpr float dotGap = 6.0f;

juce::Font regularFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}

void fillInsetBackground (juce::Graphics& g, int width, int height)
{
    g.fillRoundedRectangle (backgroundInset, backgroundInset, (float) juce::jmax (0, width - 2),
                            (float) juce::jmax (0, height - 2), cornerSize);
}

bool isSingleSymbol (const juce::String& text)
{
    return text.length() == 1 && ! juce::CharacterFunctions::isLetter (text[0]);
}
} // namespace

TurquesaLookAndFeel::TurquesaLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, palette::background);
    setColour (juce::TextButton::buttonColourId, palette::control);
    setColour (juce::TextButton::textColourOffId, palette::text);
    setColour (juce::TextButton::textColourOnId, palette::text);
    setColour (juce::ComboBox::backgroundColourId, palette::control);
    setColour (juce::ComboBox::textColourId, palette::text);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::arrowColourId, palette::textDim);
    setColour (juce::PopupMenu::backgroundColourId, palette::panel);
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette::control);
    setColour (juce::PopupMenu::highlightedTextColourId, palette::turquoise);
    setColour (juce::TextEditor::backgroundColourId, palette::control);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, palette::turquoise);
    setColour (juce::CaretComponent::caretColourId, palette::turquoise);
    setColour (juce::ScrollBar::thumbColourId, palette::scrollThumb);
    setColour (juce::TooltipWindow::backgroundColourId, palette::control);
    setColour (juce::TooltipWindow::textColourId, palette::text);
    setColour (juce::AlertWindow::backgroundColourId, palette::panel);
    setColour (juce::AlertWindow::textColourId, palette::text);
    setColour (juce::AlertWindow::outlineColourId, palette::control);
    setColour (juce::Label::textColourId, palette::text);
}

void TurquesaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool lit = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;
    g.setColour (lit ? palette::buttonHighlight : palette::control);
    fillInsetBackground (g, button.getWidth(), button.getHeight());
}

juce::Font TurquesaLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // Single symbols such as "-", "+" and "?" are drawn larger than words.
    return boldFont (isSingleSymbol (button.getButtonText()) ? 15.0f : 11.0f);
}

void TurquesaLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool)
{
    // A window's buttons paint after the window's own paint has let go of
    // the lock, and their text reaches the same font caches as the REAPER
    // view does on REAPER's thread.
    const PaintLock lock;

    const int w = button.getWidth();
    const int h = button.getHeight();
    const auto text = button.getButtonText();

    g.setFont (getTextButtonFont (button, h));

    if (button.getClickingTogglesState() || (bool) button.getProperties().getWithDefault ("dot", false))
    {
        // The dot and the label are centred together as one group.
        const float labelWidth = juce::jmin (textWidth (lock, g.getCurrentFont(), text), (float) (w - 20));
        const float dotX = (float) (w / 2) - (labelWidth + dotSize + dotGap) * 0.5f;

        g.setColour (button.getToggleState() ? palette::turquoise : palette::dotOff);
        g.fillEllipse (dotX, (float) (h / 2) - dotSize * 0.5f, dotSize, dotSize);

        const int textX = juce::jmin (w, (int) (dotX + dotSize + dotGap));
        const bool bright = shouldDrawButtonAsHighlighted || button.getToggleState();
        g.setColour (bright ? palette::text : palette::text.withAlpha (toggleOffLabelAlpha));
        g.drawFittedText (text, juce::Rectangle<int> (textX, 0, juce::jmax (0, w - textX - 4), h),
                          juce::Justification::centredLeft, 1, 0.7f);
        return;
    }

    auto labelColour = juce::Colour::fromString (
        button.getProperties().getWithDefault ("colour", palette::text.toString()).toString());

    if (! shouldDrawButtonAsHighlighted)
        labelColour = labelColour.withAlpha (plainLabelAlpha);

    g.setColour (labelColour);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), juce::Justification::centred, false);
}

juce::Font TurquesaLookAndFeel::getPopupMenuFont()
{
    return boldFont (13.0f);
}

void TurquesaLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox&)
{
    g.setColour (palette::control);
    fillInsetBackground (g, width, height);

    // A small down-pointing arrow, 8 px wide and 5 px tall, 8 px from the right.
    const float right = (float) width;
    const float middle = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (right - 16.0f, middle - 2.0f, right - 8.0f, middle - 2.0f, right - 12.0f, middle + 3.0f);
    g.setColour (palette::textDim);
    g.fillPath (arrow);
}

juce::Font TurquesaLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return boldFont (12.0f);
}

void TurquesaLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Room on the right for the arrow.
    label.setBounds (6, 0, box.getWidth() - 24, box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void TurquesaLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // A window of its own, painted outside the editor's paint.
    const PaintLock lock;

    g.fillAll (palette::control);
    g.setColour (palette::text);
    g.setFont (regularFont (13.0f));
    g.drawFittedText (text, juce::Rectangle<int> (width, height).reduced (8, 4), juce::Justification::centredLeft, 4,
                      0.0f);
}

void TurquesaLookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    // The framework draws two faint one-pixel outlines, clipped to leave out
    // what the border surrounds, as lists of rectangles: each list becomes
    // an edge table as tall as the window, cut by every rectangle the clip
    // leaves out, on every paint that touches the border (any paint from the
    // window's corner). With a border of a pixel or more on every side
    // neither outline reaches inside it, and its four sides filled one by
    // one, each clipped rectangle by rectangle, are the same pixels. A
    // thinner side keeps the framework's own drawing.
    if (border.getTop() < 1 || border.getLeft() < 1 || border.getBottom() < 1 || border.getRight() < 1)
    {
        juce::LookAndFeel_V4::drawResizableFrame (g, w, h, border);
        return;
    }

    const auto outline = [&g] (juce::Rectangle<int> r)
    {
        g.fillRect (r.removeFromTop (1));
        g.fillRect (r.removeFromBottom (1));
        g.fillRect (r.removeFromLeft (1));
        g.fillRect (r.removeFromRight (1));
    };

    const juce::Rectangle<int> fullSize (0, 0, w, h);
    g.setColour (juce::Colour (0x50000000));
    outline (fullSize);
    g.setColour (juce::Colour (0x19000000));
    outline (border.subtractedFrom (fullSize).expanded (1, 1));
}

juce::Rectangle<int> TurquesaLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int> parentArea)
{
    // Measuring loads glyphs into the same shared typefaces.
    const PaintLock lock;
    return LookAndFeel_V4::getTooltipBounds (tipText, screenPos, parentArea);
}

void TurquesaLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const PaintLock lock;
    LookAndFeel_V4::drawLabel (g, label);
}

void TurquesaLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    const PaintLock lock;
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                       shortcutKeyText, icon, textColour);
}

void TurquesaLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // Measuring loads glyphs into the same shared typefaces.
    const PaintLock lock;
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

void TurquesaLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window,
                                        const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const PaintLock lock;
    LookAndFeel_V4::drawAlertBox (g, window, textArea, layout);
}
} // namespace ui
