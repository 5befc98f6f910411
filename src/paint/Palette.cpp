#include "paint/Palette.h"

#include <cmath>
#include <locale>
#include <sstream>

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

float textWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    return arrangement.getBoundingBox (0, -1, true).getWidth();
}

juce::String formatDecimal (double value, int decimals)
{
    decimals = juce::jmax (0, decimals);

    // Anything smaller than half of the last digit prints as zero, unsigned.
    const double half = 0.5 * std::pow (10.0, -decimals);
    double magnitude = std::abs (value);

    if (magnitude < half)
        magnitude = 0.0;

    // Fixed notation in the classic locale: a host that changed the global
    // C++ locale must not bring its own separators or digit grouping.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios_base::fixed);
    stream.precision (decimals);
    stream << magnitude;

    auto digits = juce::String (stream.str()).replaceCharacter ('.', ',');

    if (value < 0.0 && half <= std::abs (value))
        return juce::String::fromUTF8 ("\u2212") + digits;

    return digits;
}
