/*
 * Builds the bold and monospaced fonts used in painting, picking the constructor by the
 * framework's major version, and measures the width of one line of text from its laid-out glyphs.
 */
#include "paint/Palette.h"

juce::Font boldFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height).withStyle ("Bold"));
#else
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", height);
#endif
}

juce::Font monoFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), "Regular", height));
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), "Regular", height);
#endif
}

float textWidth (const ui::PaintLock&, const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    // Glyph 0 with a count of -1 spans every glyph, and true counts whitespace, so trailing spaces
    // add to the width.
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}
