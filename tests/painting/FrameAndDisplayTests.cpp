// The window frame and the main display, probed at the pixels that the
// layout fixes: the needle, the marker, the status dot and bar, and the boxes
// that hold each text.
#include "painting/PaintingTestSupport.h"

#include "paint/Palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <vector>

namespace
{
namespace colours = ui::palette;

// Text is painted only through a LockedGraphics, which holds the paint lock:
// a plain graphics context does not convert to one, so a painter called
// without the lock does not compile, and the lock cannot be copied away.
static_assert (! std::is_convertible_v<juce::Graphics&, ui::LockedGraphics>);
static_assert (
    ! std::is_invocable_v<decltype (&paintMainDisplay), juce::Graphics&, juce::Rectangle<int>, const ViewState&>);
static_assert (! std::is_copy_constructible_v<ui::PaintLock> && ! std::is_move_constructible_v<ui::PaintLock>);

ViewState shownNote (int note, double cents, StabilityState stability, float confidence = 0.9f)
{
    ViewState shown;
    shown.noteIndex = note;
    shown.shownFrequency = 440.0 * std::pow (2.0, (note - 69 + cents / 100.0) / 12.0);
    shown.shownCents = cents;
    shown.smoothedConfidence = confidence;
    shown.stability = stability;
    return shown;
}

juce::Image paintDefault (const ViewState& shown, bool english = true)
{
    static const auto analyser = analyserAt48k(); // empty history
    return paintWindow (defaultWindow, shown, *analyser, 440, english, nullptr);
}

// Boxes of the default window's display area (616 x 159 at (12, 58)).
const juce::Rectangle<int> noteBox { 30, 72, 220, 85 };
const juce::Rectangle<int> otherNotationBox { 30, 157, 220, 22 };
const juce::Rectangle<int> frequencyBox { 30, 179, 220, 20 };
const juce::Rectangle<int> centsBox { 266, 72, 344, 39 };
const juce::Rectangle<int> statusWordBox { 329, 183, 82, 20 };
const juce::Rectangle<int> zeroLabelBox { 418, 161, 40, 16 };
const int statusDotX = 317, statusDotY = 193; // centre pixel of the 8 px dot at (313, 189)
const int barY = 192;                         // a middle row of the bar (411, 191, 152, 4)

// Pixels of one row that carry exactly the given colour, left to right.
std::vector<int> columnsOfColour (const juce::Image& image, int y, int fromX, int toX, juce::Colour colour)
{
    std::vector<int> columns;

    for (int x = fromX; x < toX; ++x)
        if (image.getPixelAt (x, y) == colour)
            columns.push_back (x);

    return columns;
}

TEST (CentsText, SignOnlyWhereTheRoundedValueHasOne)
{
    struct Case
    {
        int note;
        double cents;
        const char* expected;
    };

    const Case cases[] = {
        { 69, 2.0, "+2,0 ct" },         { 69, -0.04, "0,0 ct" },       { 69, 0.04, "0,0 ct" },
        { 69, 0.05, "+0,1 ct" },        { 69, -7.86, "\u22127,9 ct" }, { 69, 12.34, "+12,3 ct" },
        { 69, -50.0, "\u221250,0 ct" }, { 69, 50.0, "+50,0 ct" },      { -1, 12.0, "\u2014 ct" },
    };

    for (const auto& c : cases)
    {
        ViewState shown;
        shown.noteIndex = c.note;
        shown.shownCents = c.cents;
        EXPECT_EQ (shown.centsText(), juce::String::fromUTF8 (c.expected)) << c.cents;
    }

    ViewState none;
    EXPECT_EQ (none.centsText().length(), 4); // the em dash is one character
}

TEST (WindowFrame, StripTitleAndEmblemWhereTheLayoutPutsThem)
{
    const auto emblem = loadEmblem();
    ASSERT_TRUE (emblem != nullptr);

    for (const bool withEmblem : { true, false })
    {
        auto image = blankImage (640, 400);
        {
            juce::Graphics g (image);
            paintWindowFrame (ui::LockedGraphics (g), { 0, 0, 640, 400 }, withEmblem ? emblem.get() : nullptr, 386);
        }

        expectPixel (image, 5, 100, colours::background, "below the strip");
        expectPixel (image, 639, 48, colours::background, "first row below the strip");
        expectPixel (image, 639, 47, colours::panel, "last row of the strip");
        expectPixel (image, 382, 24, colours::panel, "between the title's box and the first button");

        const auto title = inkIn (image, { 52, 0, 326, 48 }, colours::panel, colours::text);
        expectOnlyInk (image, { 52, 0, 326, 48 }, colours::panel, colours::text, "title");
        EXPECT_GE (title.extent.getX(), 52);
        EXPECT_LE (title.extent.getX(), 56) << "the title is left-aligned in its box";
        EXPECT_EQ (inkIn (image, { 38, 0, 14, 48 }, colours::panel, colours::text).pixels, 0) << "left of the title";
        EXPECT_LE (title.extent.getRight(), 378) << "the title's box ends 8 px before the first button";

        const auto emblemInk = inkIn (image, { 10, 10, 28, 28 }, colours::panel, colours::text);
        EXPECT_EQ (emblemInk.pixels > 0, withEmblem);
        EXPECT_EQ (inkIn (image, { 0, 0, 10, 48 }, colours::panel, colours::text).pixels, 0);
        EXPECT_EQ (inkIn (image, { 10, 0, 28, 10 }, colours::panel, colours::text).pixels, 0);
        EXPECT_EQ (inkIn (image, { 10, 38, 28, 10 }, colours::panel, colours::text).pixels, 0);
    }
}

TEST (WindowFrame, TitleIsShortenedToEndBeforeANarrowStripsFirstButton)
{
    auto image = blankImage (200, 100);
    {
        juce::Graphics g (image);
        paintWindowFrame (ui::LockedGraphics (g), { 0, 0, 200, 100 }, nullptr, 110);
    }

    const auto title = inkIn (image, { 0, 0, 200, 48 }, colours::panel, colours::text);
    ASSERT_GT (title.pixels, 0);
    EXPECT_GE (title.extent.getX(), 52);
    EXPECT_LE (title.extent.getRight(), 102) << "box from x 52, 50 px wide";
}

// The frame's background leaves out what the panels painted next cover
// whole: the pixels must be those of a background under the whole window,
// for every part of the window that the editor repaints and in both formats
// the window system paints into.
TEST (WindowFrame, BackgroundLeftOutUnderThePanelsChangesNoPixel)
{
    for (const auto* window : { &smallestWindow, &defaultWindow, &largestWindow })
    {
        const auto display = window->displayArea, history = window->historyArea;
        juce::RectangleList<int> bothAreas (display.expanded (1));
        bothAreas.addWithoutMerging (history.expanded (1));

        const std::pair<const char*, juce::RectangleList<int>> clips[] = {
            { "whole window", juce::Rectangle<int> (window->width, window->height) },
            { "main display's repaint", display.expanded (1) },
            { "history's repaint", history.expanded (1) },
            { "both areas at once", bothAreas },
            { "the top strip only", juce::Rectangle<int> (window->width, 48) },
        };

        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            for (const auto& namedClip : clips)
            {
                const auto& clip = namedClip.second;

                auto paint = [&] (std::initializer_list<juce::Rectangle<int>> leftOut)
                {
                    juce::Image image (format, window->width, window->height, true, juce::SoftwareImageType());
                    juce::Graphics g (image);
                    g.reduceClipRegion (clip);
                    paintWindowFrame (ui::LockedGraphics (g), { window->width, window->height }, nullptr,
                                      window->firstButtonX, leftOut);
                    g.setColour (colours::panel);
                    g.fillRoundedRectangle (display.toFloat(), 6.0f);
                    g.fillRoundedRectangle (history.toFloat(), 6.0f);
                    return image;
                };

                EXPECT_TRUE (samePixels (paint ({}), paint ({ display, history })))
                    << window->name << " window, " << (format == juce::Image::RGB ? "RGB" : "ARGB") << ", "
                    << namedClip.first;
            }
        }
    }

    // A panel too small for a solid inside leaves nothing out.
    EXPECT_TRUE (panelSolidInside ({ 3, 4, 12, 40 }).isEmpty());
    EXPECT_TRUE (panelSolidInside ({ 3, 4, 40, 12 }).isEmpty());
    EXPECT_EQ (panelSolidInside ({ 3, 4, 13, 13 }).getBounds(), juce::Rectangle<int> (3, 4, 13, 13));
}

// From one view to the next the editor paints only the parts of the main
// display that differ. Played as the window plays it (a window image kept
// from paint to paint, each paint cleared first and clipped to the parts,
// the frame's background and the display painted there, from an origin
// inside a larger window), the window must hold the picture of painting the
// whole display after each step, byte for byte, at every size and in both
// image formats; and parts there must be few for small changes.
TEST (MainDisplay, PaintingOnlyThePartsThatDifferShowsTheWholePicture)
{
    auto withConfidence = [] (ViewState v, float confidence)
    {
        v.smoothedConfidence = confidence;
        return v;
    };
    auto withFrequency = [] (ViewState v, double hz)
    {
        v.shownFrequency = hz;
        return v;
    };

    struct Step
    {
        const char* name;
        ViewState shown;
        bool small; // only a part of the display is painted
    };

    const auto settled = shownNote (69, 2.0, StabilityState::Stable, 0.93f);
    const Step steps[] = {
        { "a settled A4", settled, false },
        { "the confidence creeps up", withConfidence (settled, 0.95f), true },
        { "the needle moves within the same text", shownNote (69, 2.04, StabilityState::Stable, 0.95f), true },
        { "the cents text changes", shownNote (69, 2.4, StabilityState::Stable, 0.95f), true },
        { "the frequency's text changes", withFrequency (shownNote (69, 2.4, StabilityState::Stable, 0.95f), 441.23),
          true },
        { "far flat, low confidence", shownNote (69, -2.9, StabilityState::Stable, 0.2f), true },
        { "sharp past the meter's end, full confidence", shownNote (69, 2.95, StabilityState::Stable, 1.0f), true },
        { "out of tune: another colour", shownNote (69, 3.5, StabilityState::Stable, 1.0f), false },
        { "no confidence", shownNote (69, 3.5, StabilityState::Stable, 0.0f), true },
        { "unstable", shownNote (69, 3.5, StabilityState::Unstable, 0.4f), false },
        { "needle across the meter", shownNote (69, 48.0, StabilityState::Unstable, 0.5f), true },
        { "past the end", shownNote (69, 70.0, StabilityState::Unstable, 0.5f), true },
        { "another note", shownNote (70, -10.0, StabilityState::Unstable, 0.5f), false },
        { "cents that are not a number",
          shownNote (70, std::numeric_limits<double>::quiet_NaN(), StabilityState::Unstable, 0.5f), false },
        { "held", shownNote (70, -10.0, StabilityState::NoPitch, 0.0f), false },
    };

    const juce::Point<int> origin (5, 7);

    for (const auto* window : { &smallestWindow, &defaultWindow, &largestWindow })
    {
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto whole = juce::Rectangle<int> (window->width, window->height);
            auto paintInto = [&] (juce::Image& image, const juce::RectangleList<int>& clip, const ViewState& shown)
            {
                for (const auto& part : clip)
                    image.clear (part + origin);

                juce::Graphics g (image);
                g.setOrigin (origin);
                g.reduceClipRegion (clip);
                paintWindowFrame (ui::LockedGraphics (g), whole, nullptr, window->firstButtonX,
                                  { window->displayArea, window->historyArea });
                paintMainDisplay (ui::LockedGraphics (g), window->displayArea, shown);
            };
            auto windowImage = [&]
            { return juce::Image (format, window->width + 10, window->height + 10, true, juce::SoftwareImageType()); };

            auto shownWindow = windowImage();
            paintInto (shownWindow, whole, steps[0].shown);

            for (size_t k = 1; k < std::size (steps); ++k)
            {
                const auto where = std::string (window->name) + " window, "
                                 + (format == juce::Image::RGB ? "RGB" : "ARGB") + ": " + steps[k].name;
                const auto parts = mainDisplayChanges (window->displayArea, steps[k - 1].shown, steps[k].shown);
                paintInto (shownWindow, parts, steps[k].shown);

                auto expected = windowImage();
                paintInto (expected, whole, steps[k].shown);
                EXPECT_TRUE (samePixels (expected, shownWindow)) << where;

                int paintedPixels = 0;
                for (const auto& part : parts)
                    paintedPixels += part.getWidth() * part.getHeight();

                if (steps[k].small)
                    EXPECT_LT (paintedPixels, window->displayArea.getWidth() * window->displayArea.getHeight() / 2)
                        << where;
                else
                    EXPECT_EQ (parts.getBounds(), window->displayArea.expanded (1)) << where;
            }

            EXPECT_TRUE (mainDisplayChanges (window->displayArea, settled, settled).isEmpty());
        }
    }
}

TEST (MainDisplay, NeedleMarkerAndColoursFollowTheReading)
{
    struct Case
    {
        const char* name;
        ViewState shown;
        int needleLeft;       // two whole pixels under the 3 px needle
        juce::Colour state;   // cents text, needle, marker
        juce::Colour noteInk; // name and octave
        juce::Colour status;  // dot and bar
        juce::Colour word;
    };

    // The meter of the default window: 0 cents at x 438, +-50 cents 172 px away.
    const Case cases[] = {
        { "stable +2 ct", shownNote (69, 2.0, StabilityState::Stable), 444, colours::turquoise, colours::text,
          colours::turquoise, colours::text }, // needle at 438 + 0.04 x 172
        { "stable +3 ct, the limit", shownNote (69, 3.0, StabilityState::Stable), 447, colours::turquoise,
          colours::text, colours::turquoise, colours::text },
        { "stable -3 ct", shownNote (69, -3.0, StabilityState::Stable), 427, colours::turquoise, colours::text,
          colours::turquoise, colours::text },
        { "stable +3.5 ct", shownNote (69, 3.5, StabilityState::Stable), 449, colours::sand, colours::text,
          colours::turquoise, colours::text },
        { "unstable 0 ct", shownNote (69, 0.0, StabilityState::Unstable, 0.4f), 437, colours::sand, colours::text,
          colours::sand, colours::text },
        { "held +2 ct", shownNote (69, 2.0, StabilityState::NoPitch, 0.0f), 444, colours::textDim, colours::textDim,
          colours::dotOff, colours::textDim },
        { "stable -50 ct, the left edge", shownNote (70, -50.0, StabilityState::Stable), 265, colours::sand,
          colours::text, colours::turquoise, colours::text },
        { "stable +50 ct, the right edge", shownNote (69, 50.0, StabilityState::Stable), 609, colours::sand,
          colours::text, colours::turquoise, colours::text },
        { "-80 ct pinned to the left edge", shownNote (69, -80.0, StabilityState::Stable), 265, colours::sand,
          colours::text, colours::turquoise, colours::text },
        { "+80 ct pinned to the right edge", shownNote (69, 80.0, StabilityState::Stable), 609, colours::sand,
          colours::text, colours::turquoise, colours::text },
    };

    for (const auto& c : cases)
    {
        const auto image = paintDefault (c.shown);

        // Row 120 lies in the meter above every tick but the centre one.
        EXPECT_EQ (columnsOfColour (image, 120, 250, 628, c.state),
                   (std::vector<int> { c.needleLeft, c.needleLeft + 1 }))
            << c.name;
        expectPixel (image, c.needleLeft, 158, c.state, std::string (c.name) + ": needle down to the meter's bottom");
        expectPixel (image, c.needleLeft + 1, 104, c.state, std::string (c.name) + ": marker above the needle");

        expectOnlyInk (image, centsBox, colours::panel, c.state, std::string (c.name) + ": cents");
        expectOnlyInk (image, noteBox, colours::panel, c.noteInk, std::string (c.name) + ": note name and octave");
        expectOnlyInk (image, otherNotationBox, colours::panel, colours::textDim,
                       std::string (c.name) + ": other notation");
        expectOnlyInk (image, frequencyBox, colours::panel, colours::textDim, std::string (c.name) + ": frequency");
        expectOnlyInk (image, zeroLabelBox, colours::panel, colours::textDim, std::string (c.name) + ": scale label");
        expectPixel (image, statusDotX, statusDotY, c.status, std::string (c.name) + ": status dot");
        expectOnlyInk (image, statusWordBox, colours::panel, c.word, std::string (c.name) + ": status word");
    }
}

TEST (MainDisplay, BeforeAnyNoteADashNoNeedleAndTheDimDot)
{
    for (const bool english : { true, false })
    {
        ViewState none;         // as the editor starts: no note, NoPitch, confidence 0
        none.shownCents = 20.0; // ignored without a note
        const auto image = paintDefault (none, english);

        // The dash sits in the note box lifted by 0.2 x the note font (16 px).
        expectOnlyInk (image, { 30, 72, 220, 69 }, colours::panel, colours::textDim, "dash");
        EXPECT_EQ (inkIn (image, { 30, 141, 220, 58 }, colours::panel, colours::textDim).pixels, 0)
            << "nothing under the dash's box";
        expectOnlyInk (image, centsBox, colours::panel, colours::textDim, "cents placeholder");

        // No needle and no marker: above the tall ticks only the in-tune band
        // (x 427.68 to 448.32) and the centre tick are drawn.
        EXPECT_EQ (inkIn (image, { 266, 103, 160, 28 }, colours::panel, colours::text).pixels, 0);
        EXPECT_EQ (inkIn (image, { 450, 103, 160, 28 }, colours::panel, colours::text).pixels, 0);
        EXPECT_EQ (inkIn (image, { 426, 103, 24, 8 }, colours::panel, colours::text).pixels, 0);

        expectPixel (image, statusDotX, statusDotY, juce::Colour (0xff596161), "status dot");
        expectOnlyInk (image, statusWordBox, colours::panel, colours::textDim, "status word");
        expectPixel (image, 413, barY, colours::control, "empty bar");
        expectPixel (image, 560, barY, colours::control, "empty bar");
    }
}

TEST (MainDisplay, ConfidenceBarFillsItsShareOfTheTrack)
{
    struct Case
    {
        float confidence;
        int lastFilled, firstEmpty; // whole pixels at the fill's rounded end
    };

    // Track from x 411, 152 px wide; corners of 2 px.
    const Case cases[] = {
        { 0.5f, 485, 489 },  // fill ends at 487
        { 0.25f, 447, 451 }, // at 449
        { 1.2f, 560, 563 },  // the whole track
        { 1.0f, 560, 563 },
        { -0.3f, 0, 413 }, // nothing
        { std::numeric_limits<float>::quiet_NaN(), 0, 413 },
    };

    for (const auto& c : cases)
    {
        const auto image = paintDefault (shownNote (69, 0.0, StabilityState::Stable, c.confidence));

        if (c.lastFilled > 0)
            expectPixel (image, c.lastFilled, barY, colours::turquoise, "fill at " + std::to_string (c.confidence));

        if (c.firstEmpty < 563)
            expectPixel (image, c.firstEmpty, barY, colours::control, "track at " + std::to_string (c.confidence));
    }
}

TEST (MainDisplay, NeedleSpansTheColumnAndNothingLeavesTheAreaAtEverySize)
{
    struct Case
    {
        const WindowSize& window;
        int leftEdge, rightEdge; // x of -50 and +50 cents
        int meterTop, meterH;
        int dotX, dotY; // centre pixel of the status dot
    };

    const Case cases[] = {
        { defaultWindow, 266, 610, 111, 50, 317, 193 },
        { smallestWindow, 230, 490, 108, 44, 239, 184 },
        { largestWindow, 266, 1370, 116, 285, 697, 433 },
    };

    // A glide from A3 to A5 with a jump in the middle and a gap: a wide graph
    // and a trace across the whole plot.
    const auto analyser = analyserAt48k();

    for (int i = 0; i < 1024; ++i)
        analyser->history.append (i == 600 ? 0.0f : frequencyAt (-1200.0 + 2400.0 * i / 1023 + (i > 500 ? 100.0 : 0.0)),
                                  (float) (i % 10) / 9.0f);

    for (const auto& c : cases)
    {
        for (const double cents : { -50.0, 50.0 })
        {
            const auto shown = shownNote (69, cents, StabilityState::Unstable, 0.5f);
            const auto image = paintWindow (c.window, shown, *analyser, 440, true, nullptr);
            const int edge = cents < 0.0 ? c.leftEdge : c.rightEdge;
            const int y = c.meterTop + c.meterH / 4; // above every tick but the centre one

            EXPECT_EQ (columnsOfColour (image, y, 0, c.window.width, colours::sand),
                       (std::vector<int> { edge - 1, edge }))
                << c.window.name << " at " << cents;
            expectPixel (image, edge, c.meterTop + c.meterH - 3, colours::sand, c.window.name);
            expectPixel (image, c.dotX, c.dotY, colours::sand, std::string (c.window.name) + ": status dot");
        }

        // Each painter stays inside its own area, whatever it shows.
        for (const auto& shown : { ViewState {}, shownNote (11, -50.0, StabilityState::Stable, 1.0f),
                                   shownNote (96, 50.0, StabilityState::NoPitch, 2.0f) })
        {
            for (const bool english : { true, false })
            {
                auto display = blankImage (c.window.width, c.window.height);
                auto history = blankImage (c.window.width, c.window.height);
                {
                    juce::Graphics g (display);
                    auto inLanguage = shown;
                    inLanguage.english = english;
                    paintMainDisplay (ui::LockedGraphics (g), c.window.displayArea, inLanguage);
                }
                {
                    juce::Graphics g (history);
                    paintHistory (ui::LockedGraphics (g), c.window.historyArea, *analyser, 440, shown.noteIndex,
                                  english);
                }

                const auto drawnOutside = [] (const juce::Image& image, juce::Rectangle<int> area)
                {
                    int count = 0;

                    for (int y = 0; y < image.getHeight(); ++y)
                        for (int x = 0; x < image.getWidth(); ++x)
                            if (! area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                                ++count;

                    return count;
                };

                EXPECT_EQ (drawnOutside (display, c.window.displayArea), 0) << c.window.name;
                EXPECT_EQ (drawnOutside (history, c.window.historyArea), 0) << c.window.name;
            }
        }
    }
}
} // namespace
