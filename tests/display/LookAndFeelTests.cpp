// The look and feel, checked on pixels painted by the software renderer.
#include "paint/TurquesaLookAndFeel.h"

#include "paint/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Sized like a text button, so the checks below can sample its centre (40, 12) and its outermost
// rows and columns.
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 24;

// A filled square: one glyph that is certain to cover whole pixels, so that
// the label colour and its alpha can be read back exactly.
const juce::String solidGlyph = juce::String::fromUTF8 ("\u25a0");

// Each test gets a fresh button that the look and feel draws. The helpers render a single drawing
// call into a transparent image, so any pixel whose alpha is above zero was painted by that call.
class LookAndFeelTest : public testing::Test
{
protected:
    LookAndFeelTest()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (buttonWidth, buttonHeight);
    }

    // Detaches the look and feel before the members are destroyed, so the button is left with no
    // pointer to it.
    ~LookAndFeelTest() override { button.setLookAndFeel (nullptr); }

    // Cleared to transparent (the true argument) and painted by the software renderer, so
    // getPixelAt reads back exactly what was drawn.
    static juce::Image blankImage (int width = buttonWidth, int height = buttonHeight)
    {
        return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    }

    // Red is passed as the button colour; the first test expects it to be ignored.
    juce::Image backgroundOnly (bool highlighted, bool down)
    {
        auto image = blankImage();
        juce::Graphics g (image);
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, highlighted, down);
        return image;
    }

    // Draws the label alone, never in the down state (the final false).
    juce::Image textOnly (bool highlighted)
    {
        auto image = blankImage();
        juce::Graphics g (image);
        lookAndFeel.drawButtonText (g, button, highlighted, false);
        return image;
    }

    // The most opaque pixel within the given columns: for a solid glyph, a
    // fully covered pixel, which shows the label colour unblended.
    static juce::Colour strongestPixel (const juce::Image& image, int fromX = 0, int toX = buttonWidth)
    {
        // Starts fully transparent and only takes a pixel that is strictly more opaque. Ties keep
        // the first pixel found row by row, and an image with no ink yields transparent black.
        juce::Colour strongest (0x00000000);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = fromX; x < toX; ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        return strongest;
    }

    // getPixelAt un-premultiplies: below full alpha a channel can be off by
    // up to two steps.
    static void expectColourNear (juce::Colour actual, juce::uint32 expected, const std::string& where)
    {
        const juce::Colour e (expected);
        EXPECT_EQ (actual.getAlpha(), e.getAlpha()) << where << ": " << actual.toString();
        // For example, an expected 0xd9e9e4d8 has alpha 0xd9, so its red may read anywhere from
        // 0xe7 to 0xeb; a fully opaque expectation must match exactly.
        const int tolerance = e.getAlpha() == 0xff ? 0 : 2;
        EXPECT_NEAR (actual.getRed(), e.getRed(), tolerance) << where << ": " << actual.toString();
        EXPECT_NEAR (actual.getGreen(), e.getGreen(), tolerance) << where << ": " << actual.toString();
        EXPECT_NEAR (actual.getBlue(), e.getBlue(), tolerance) << where << ": " << actual.toString();
    }

    // Declared before the button, so it is destroyed after it.
    ui::TurquesaLookAndFeel lookAndFeel;
    juce::TextButton button;
};

TEST_F (LookAndFeelTest, ButtonBackgroundLightensWhenHighlightedOrDownAndKeepsAMargin)
{
    struct Case
    {
        bool highlighted, down;
        juce::uint32 colour;
    };

    // Plain is palette::control (0xff1f2a2b). Highlighted, down or both share one shade,
    // 0xff374041, which the palette tests show is control brightened by 0.12.
    for (const auto& c : { Case { false, false, 0xff1f2a2b }, Case { true, false, 0xff374041 },
                           Case { false, true, 0xff374041 }, Case { true, true, 0xff374041 } })
    {
        // Only the background call, so the label cannot touch the sampled pixels.
        const auto image = backgroundOnly (c.highlighted, c.down);
        const auto where = "highlighted " + std::to_string (c.highlighted) + ", down " + std::to_string (c.down);

        // Inside, the background colour (the red argument is ignored); along
        // every edge, one untouched pixel.
        for (auto [x, y] : { std::pair { 40, 12 }, { 1, 12 }, { 78, 12 }, { 40, 1 }, { 40, 22 }, { 5, 5 } })
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), c.colour) << where << " at " << x << ", " << y;

        // The pixel at 1, 1 stays empty while 5, 5 is filled, so the corners are cut back beyond
        // the 1 px margin along the edges.
        for (auto [x, y] : { std::pair { 0, 12 }, { 79, 12 }, { 40, 0 }, { 40, 23 }, { 1, 1 } })
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << where << " at " << x << ", " << y;
    }

    // The component reaches the same drawing: not hovered, plain control.
    button.setButtonText ({});
    // An empty label leaves only the background to compare.
    auto image = blankImage();
    {
        juce::Graphics g (image);
        button.paintEntireComponent (g, false);
    }
    // A button that is neither hovered nor pressed gets the plain control colour, as
    // drawButtonBackground did above.
    EXPECT_EQ (image.getPixelAt (40, 12).getARGB(), 0xff1f2a2bu);
    EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0);
}

TEST_F (LookAndFeelTest, SingleSymbolsGetTheLargerBoldFont)
{
    struct Case
    {
        const char* text;
        float height;
    };

    // Single symbols and digits get 15; a single letter such as "A", the empty label and any
    // longer label get 11; every case is bold.
    const Case cases[] = {
        { "?", 15.0f },          { "+", 15.0f },         { "\u2212", 15.0f }, { "4", 15.0f },
        { "EN", 11.0f },         { "ES", 11.0f },        { "A", 11.0f },      { "", 11.0f },
        { "LA4 440 Hz", 11.0f }, { "A4 466 Hz", 11.0f }, { "--", 11.0f },
    };

    for (const auto& c : cases)
    {
        button.setButtonText (juce::String::fromUTF8 (c.text));
        // A height of 300 is passed, yet the expected sizes stay at 15 and 11.
        const auto font = lookAndFeel.getTextButtonFont (button, 300);
        EXPECT_EQ (font.getHeight(), c.height) << c.text;
        EXPECT_TRUE (font.isBold()) << c.text;
    }

    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_TRUE (lookAndFeel.getPopupMenuFont().isBold());
}

TEST_F (LookAndFeelTest, PlainLabelAlphaAndColourProperty)
{
    button.setButtonText (solidGlyph);

    struct Case
    {
        const char* colourProperty; // null: no property
        bool highlighted;
        juce::uint32 label;
    };

    // An unhighlighted label has alpha 0xd9 and a highlighted one full alpha. A colour property
    // replaces the RGB, and the last case shows that the property's own alpha (0x80) survives
    // highlighting.
    const Case
        cases
            [] = {
                { nullptr, false, 0xd9e9e4d8 },       { nullptr, true, 0xffe9e4d8 },
                { "ff3cc8b4", false, 0xd93cc8b4 },    { "ff3cc8b4", true, 0xff3cc8b4 },
                { "#ff-3c-c8-b4", true, 0xff3cc8b4 }, // non-hexadecimal characters are skipped
                { "803cc8b4", true, 0x803cc8b4 },
            };

    for (const auto& c : cases)
    {
        // Properties persist on the button between iterations, so a case without a colour has to
        // remove the previous one.
        if (c.colourProperty != nullptr)
            button.getProperties().set ("colour", c.colourProperty);
        else
            button.getProperties().remove ("colour");

        const auto where = std::string (c.colourProperty != nullptr ? c.colourProperty : "no colour")
                         + (c.highlighted ? ", highlighted" : "");
        expectColourNear (strongestPixel (textOnly (c.highlighted)), c.label, where);
    }
}

TEST_F (LookAndFeelTest, TogglesShowADotLeftOfTheirLabel)
{
    button.setButtonText (solidGlyph);

    struct Case
    {
        bool clickingToggles, dotProperty, on, highlighted;
        juce::uint32 dot, label;
    };

    // A dot appears when clicking toggles the state or the dot property is set. It is 0xff3cc8b4
    // when on and 0xff596161 (palette::dotOff) when off. An off, unhighlighted label has alpha
    // 0xcc; an on or highlighted label has full alpha.
    const Case cases[] = {
        { true, false, true, false, 0xff3cc8b4, 0xffe9e4d8 },  { true, false, false, false, 0xff596161, 0xcce9e4d8 },
        { true, false, false, true, 0xff596161, 0xffe9e4d8 },  { false, true, true, false, 0xff3cc8b4, 0xffe9e4d8 },
        { false, true, false, false, 0xff596161, 0xcce9e4d8 },
    };

    for (const auto& c : cases)
    {
        // All three settings carry over between iterations, so every case sets each of them.
        button.setClickingTogglesState (c.clickingToggles);
        button.getProperties().set ("dot", c.dotProperty);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto where = std::string (c.clickingToggles ? "toggle" : "dot property") + (c.on ? ", on" : ", off")
                         + (c.highlighted ? ", highlighted" : "");
        const auto image = textOnly (c.highlighted);

        // The 6 px dot and the label are centred together, 6 px apart.
        const auto labelFont = lookAndFeel.getTextButtonFont (button, buttonHeight);
        const float labelWidth = textWidth (ui::PaintLock(), labelFont, solidGlyph);
        // The 6 px dot and 6 px gap add 12 to the label's width. With a label 10 px wide the group
        // spans 22 px, so dotX = 40 - 11 = 29.
        const float dotX = (float) (buttonWidth / 2) - (labelWidth + 12.0f) * 0.5f;
        // dotX + 3 is the dot's centre: with dotX = 29, pixel 32 shows the dot, while 28 and 36,
        // just outside it, stay empty.
        EXPECT_EQ (image.getPixelAt ((int) (dotX + 3.0f), buttonHeight / 2).getARGB(), c.dot) << where;
        EXPECT_EQ (image.getPixelAt ((int) dotX - 1, buttonHeight / 2).getAlpha(), 0) << where;
        EXPECT_EQ (image.getPixelAt ((int) dotX + 7, buttonHeight / 2).getAlpha(), 0) << where;

        // Searching only from the label's start keeps the dot's opaque pixels from being taken for
        // the label.
        const int textX = (int) (dotX + 12.0f);
        expectColourNear (strongestPixel (image, textX, buttonWidth), c.label, where);
    }

    // Neither a toggle nor marked: the plain style, without a dot.
    button.setClickingTogglesState (false);
    button.getProperties().set ("dot", false);
    button.setToggleState (true, juce::dontSendNotification);
    // Toggle state on does not matter here; the label keeps the plain alpha 0xd9 seen in the
    // previous test.
    expectColourNear (strongestPixel (textOnly (false)), 0xd9e9e4d8, "plain");
}

TEST_F (LookAndFeelTest, PopupMenuItemsUseThePaletteAndTheBoldFont)
{
    auto image = blankImage (120, 24);
    {
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuBackground (g, 120, 24);
    }
    // The menu background is a darker shade of its own, not control.
    EXPECT_EQ (image.getPixelAt (60, 12).getARGB(), 0xff131a1bu);

    for (const bool highlighted : { false, true })
    {
        auto item = blankImage (120, 24);
        {
            juce::Graphics g (item);
            // An active item that is not a separator, not ticked and has no submenu.
            lookAndFeel.drawPopupMenuItem (g, { 0, 0, 120, 24 }, false, true, highlighted, false, false, solidGlyph, {},
                                           nullptr, nullptr);
        }

        const auto where = highlighted ? "highlighted item" : "item";
        // Column 110 lies away from the glyph: the highlight fills the whole item rectangle, while
        // an unhighlighted item leaves it empty.
        EXPECT_EQ (item.getPixelAt (110, 2).getAlpha(), highlighted ? 0xff : 0) << where;

        if (highlighted)
        {
            EXPECT_EQ (item.getPixelAt (110, 2).getARGB(), 0xff1f2a2bu) << where;
        }

        // Whole pixels of the glyph in the item's text colour.
        const juce::uint32 textColour = highlighted ? 0xff3cc8b4 : 0xffe9e4d8;
        // Only exact matches count, so the fully covered pixels of the square must carry the
        // opaque text colour; a highlighted item switches it to 0xff3cc8b4.
        int textPixels = 0;

        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 120; ++x)
                textPixels += item.getPixelAt (x, y).getARGB() == textColour ? 1 : 0;

        EXPECT_GT (textPixels, 10) << where;
    }
}

TEST_F (LookAndFeelTest, ComboBoxAndTooltipDrawing)
{
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setSize (120, 24);

    auto image = blankImage (120, 24);
    {
        juce::Graphics g (image);
        // Not pressed, with an all-zero button rectangle; the arrow still appears near the right
        // edge.
        lookAndFeel.drawComboBox (g, 120, 24, false, 0, 0, 0, 0, box);
    }
    EXPECT_EQ (image.getPixelAt (20, 12).getARGB(), 0xff1f2a2bu);
    EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0);
    // Like buttons, the box keeps a transparent 1 px margin at column 0; column 108 crosses the
    // arrow, whose colour differs from the background.
    EXPECT_EQ (image.getPixelAt (108, 11).getARGB(), 0xff82908fu); // inside the arrow
    EXPECT_EQ (image.getPixelAt (108, 6).getARGB(), 0xff1f2a2bu);  // above it

    juce::Label label;
    lookAndFeel.positionComboBoxText (box, label);
    // The text area leaves 6 px on the left and 120 - 6 - 96 = 18 px on the right for the arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 0, 96, 24));
    EXPECT_EQ (label.getFont().getHeight(), 12.0f);
    EXPECT_TRUE (label.getFont().isBold());
    // Detached before the box goes out of scope, just as the fixture does for its button.
    box.setLookAndFeel (nullptr);

    // A long tooltip fills its background and keeps its text 8 px from the
    // sides and 4 px from the top and bottom.
    const int width = 160, height = 70;
    auto tip = blankImage (width, height);
    {
        juce::Graphics g (tip);
        // Twelve repetitions make a text far longer than one line of a 160 px tip, so the margins
        // are tested against wrapped text.
        lookAndFeel.drawTooltip (g, juce::String::repeatedString ("Calibration of the reference pitch. ", 12), width,
                                 height);
    }

    int textPixels = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = tip.getPixelAt (x, y).getARGB();
            const bool insideText = x >= 8 && x < width - 8 && y >= 4 && y < height - 4;

            // ASSERT ends the test at the first wrong margin pixel rather than reporting thousands
            // of them.
            if (! insideText)
                ASSERT_EQ (pixel, 0xff1f2a2bu) << x << ", " << y;
            else if (pixel != 0xff1f2a2bu)
                ++textPixels;
        }
    }

    // More than 200 interior pixels that differ from the background show that text was drawn at
    // all.
    EXPECT_GT (textPixels, 200);
}

TEST_F (LookAndFeelTest, ResizableFrameMatchesTheFrameworksUnderAnyClip)
{
    // The window's background, the frame over it, each paint clipped as the
    // window system clips a repaint: the whole window, its corner pixel with
    // a part inside, parts across the border.
    const int width = 90, height = 60;
    // The framework's own look and feel is the reference that every pixel must match.
    juce::LookAndFeel_V4 framework;

    using Border = juce::BorderSize<int>;
    // Uniform, thin, uneven, one side zero and all-zero borders.
    const Border borders[] = { Border (4),          Border (1),          Border (6, 2, 5, 3),
                               Border (0, 4, 4, 4), Border (3, 0, 0, 2), Border (0) };
    // Each set of rectangles is merged into one clip region; the 1 by 1 rectangle at the origin is
    // the corner pixel.
    const std::vector<juce::Rectangle<int>> clips[] = {
        { { 0, 0, width, height } },
        { { 0, 0, 1, 1 }, { 20, 15, 30, 20 } },
        { { 0, 0, 1, 1 }, { 2, 40, 50, 20 }, { 70, 3, 20, 30 } },
    };

    for (const auto& border : borders)
    {
        for (const auto& clip : clips)
        {
            const auto paint = [&] (juce::LookAndFeel& lf)
            {
                // Not cleared, but fillAll covers the whole image before any clip is set, so both
                // paints start from the same pixels.
                juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xff1f2a2b));
                juce::RectangleList<int> region;

                for (const auto& r : clip)
                    region.add (r);

                // Set after the fill, so the clip limits only the frame drawing.
                g.reduceClipRegion (region);
                lf.drawResizableFrame (g, width, height, border);
                return image;
            };

            const auto expected = paint (framework);
            const auto actual = paint (lookAndFeel);
            int differing = 0;

            // Whole colours are compared, so a single differing pixel fails the case.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    differing += expected.getPixelAt (x, y) != actual.getPixelAt (x, y) ? 1 : 0;

            EXPECT_EQ (differing, 0) << "border " << border.getTop() << " " << border.getLeft() << " "
                                     << border.getBottom() << " " << border.getRight() << ", " << clip.size()
                                     << " clip rectangles";
        }
    }
}
} // namespace
