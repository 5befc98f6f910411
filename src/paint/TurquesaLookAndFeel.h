// The plug-in's look and feel: LookAndFeel_V4's dark scheme recoloured from
// the palette, with flat rounded buttons and combo boxes, a dot style for
// toggles, bold fonts and plain tooltips.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
/** Set on the editor and inherited by its children. A text button may carry
    two properties that drawButtonText reads: "dot" (true: draw it as a
    toggle with a dot left of its label) and "colour" (hexadecimal ARGB
    digits, as juce::Colour::toString writes them: the label colour). */
class TurquesaLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TurquesaLookAndFeel();
    ~TurquesaLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The framework's resizable frame, pixel for pixel, without the clip it
        costs the window's every paint (see the definition). */
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // The framework's own drawing and measuring of text in tooltips, labels,
    // pop-up menus and alert boxes, each holding the paint lock.
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TurquesaLookAndFeel)
};
} // namespace ui
