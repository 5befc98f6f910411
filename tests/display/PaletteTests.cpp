// Palette shades, fonts, text widths and number formatting.
#include "paint/Palette.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
const juce::String minus = juce::String::fromUTF8 ("\u2212");

TEST (FormatDecimal, ExamplesUseACommaAndATrueMinus)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };

    const Case cases[] = {
        { 3.04, 1, "3,0" },        { -7.86, 1, "\u22127,9" },  { -0.04, 1, "0,0" },   { 440.0, 2, "440,00" },
        { -50.0, 0, "\u221250" },  { 25.0, 0, "25" },          { -0.049, 1, "0,0" },  { -0.06, 1, "\u22120,1" },
        { 0.0, 1, "0,0" },         { -0.0, 2, "0,00" },        { 0.0, 0, "0" },       { 12.345, 3, "12,345" },
        { -3.5, 2, "\u22123,50" }, { 1999.996, 2, "2000,00" }, { -0.004, 2, "0,00" }, { -0.006, 2, "\u22120,01" },
        { 7.0, 0, "7" },           { -0.4, 0, "0" },
    };

    for (const auto& c : cases)
    {
        const auto result = formatDecimal (c.value, c.decimals);
        EXPECT_EQ (result, juce::String::fromUTF8 (c.expected)) << c.value << " with " << c.decimals;
    }

    EXPECT_EQ (formatDecimal (-7.86, 1).length(), 4); // one code point for the minus
}

TEST (FormatDecimal, NeverAHyphenNorAPointAndNoSignedZero)
{
    for (int decimals = 0; decimals <= 3; ++decimals)
    {
        for (double value = -1200.0; value <= 1200.0; value += 0.0371)
        {
            const auto result = formatDecimal (value, decimals);
            ASSERT_FALSE (result.containsChar ('-')) << value;
            ASSERT_FALSE (result.containsChar ('.')) << value;
            ASSERT_EQ (result.containsChar (',') ? 1 : 0, decimals > 0 ? 1 : 0) << value;
            ASSERT_EQ (result.fromLastOccurrenceOf (",", false, false).length(),
                       decimals > 0 ? decimals : result.length());

            const bool allZero = result.retainCharacters ("123456789").isEmpty();
            ASSERT_EQ (result.startsWith (minus), value < 0.0 && ! allZero) << value << " -> " << result;

            // Reading the text back gives the value to within half a digit.
            const double readBack = result.replace (minus, "-").replaceCharacter (',', '.').getDoubleValue();
            ASSERT_NEAR (readBack, value, 0.5 * std::pow (10.0, -decimals) + 1.0e-9) << value;
        }
    }
}

// A locale with a comma and digit grouping, as a host might install globally.
struct GroupingPunctuation : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST (FormatDecimal, IgnoresTheGlobalCppLocale)
{
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new GroupingPunctuation));
    const auto result = formatDecimal (-12345.25, 2);
    std::locale::global (previous);

    EXPECT_EQ (result, minus + "12345,25");
}

TEST (Palette, DerivedShadesOfControl)
{
    struct Case
    {
        juce::Colour colour;
        float amount;
        juce::uint32 argb;
    };

    const Case cases[] = {
        { ui::palette::buttonHighlight, 0.12f, 0xff374041 },
        { ui::palette::scrollThumb, 0.2f, 0xff444d4e },
        { ui::palette::gridCentreLine, 0.25f, 0xff4b5455 },
        { ui::palette::dotOff, 0.35f, 0xff596161 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.amount;
        EXPECT_EQ (ui::palette::control.brighter (c.amount).getARGB(), c.argb) << c.amount;
    }

    EXPECT_EQ (ui::palette::control.getARGB(), 0xff1f2a2bu);
    EXPECT_EQ (ui::palette::text.toString(), "ffe9e4d8");
}

TEST (Fonts, BoldAndMonospacedHelpers)
{
    const ui::PaintLock lock;
    const auto bold = boldFont (15.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    EXPECT_EQ (bold.getHeight(), 15.0f);
    EXPECT_EQ (bold.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");

    EXPECT_EQ (boldFont (0.05f).getHeight(), 0.1f);
    EXPECT_EQ (boldFont (-3.0f).getHeight(), 0.1f);
    EXPECT_EQ (boldFont (20000.0f).getHeight(), 10000.0f);

    const auto mono = monoFont (12.0f);
    EXPECT_FALSE (mono.isBold());
    EXPECT_EQ (mono.getHeight(), 12.0f);
    EXPECT_EQ (mono.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (mono.getTypefaceStyle(), "Regular");

    // Digits of a monospaced font all have the same width.
    EXPECT_NEAR (textWidth (lock, mono, "1111"), textWidth (lock, mono, "8888"), 0.01f);
}

// Columns from the first to the last one that drawText inks, with the text
// placed at x = 10 in a box wide enough for it; {} when nothing is inked.
juce::Range<int> inkedColumns (const juce::Font& font, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 400, 60, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (10.0f, 0.0f, 380.0f, 60.0f), juce::Justification::centredLeft, false);
    }

    int first = image.getWidth(), last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                first = juce::jmin (first, x);
                last = x;
                break;
            }

    return last < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

TEST (Fonts, TextWidthMeasuresOneLine)
{
    const ui::PaintLock lock;
    const auto font = boldFont (20.0f);
    EXPECT_EQ (textWidth (lock, font, {}), 0.0f);

    const float one = textWidth (lock, font, "EN");
    EXPECT_GT (one, 10.0f);
    EXPECT_NEAR (textWidth (lock, font, "ENEN"), 2.0f * one, 0.5f);
    EXPECT_NEAR (textWidth (lock, boldFont (40.0f), "EN"), 2.0f * one, 1.0f);

    // Layouts reserve textWidth for what drawText paints on one line: the ink
    // stays within it (a pixel of antialiasing aside) and fills it but for
    // the last glyph's side bearing and at most a space's width (a line
    // break's own advance). That holds for a text with a line break too,
    // which is never measured shorter than its first line, whether the
    // framework paints the break as a space or ends the line there.
    EXPECT_GE (textWidth (lock, font, "EN\nEN"), one);

    for (const auto* text : { "EN", "EN\nEN", "LA4 440 Hz", "\u22123,0 ct", "C\u266f4" })
    {
        const auto utf8 = juce::String::fromUTF8 (text);
        const float width = textWidth (lock, font, utf8);
        const auto ink = inkedColumns (font, utf8);
        EXPECT_GE (ink.getStart(), 9) << text;
        EXPECT_LE ((float) ink.getEnd(), 10.0f + width + 1.0f) << text;
        EXPECT_GE ((float) ink.getEnd(), 10.0f + width - 0.3f * one) << text;
    }

    // The typographic characters of the texts are present in the font.
    EXPECT_GT (textWidth (lock, font, juce::String::fromUTF8 ("\u266f")), 3.0f);
    EXPECT_GT (textWidth (lock, font, juce::String::fromUTF8 ("\u2212")), 3.0f);
}
} // namespace
