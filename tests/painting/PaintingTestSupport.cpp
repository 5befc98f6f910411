/*
 * Paints the editor's window and its areas into software images as the editor lays them out, and
 * reads colours back from those images for the painting tests. blendOf is the measure behind both
 * inkIn and traceInColumn: it treats a changed pixel as a mix of a base colour and an ink colour,
 * and reports how far along that mix it lies and how far off it. expectOnlyInk turns inkIn's
 * figures into expectations. samePixels compares raw bytes rather than colours. The analyser
 * helpers fill an analyser before paintWindow, which only reads it.
 */
#include "painting/PaintingTestSupport.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// The areas of the editor's layout at its default, smallest and largest size.
const WindowSize defaultWindow { "default", 640, 400, { 12, 58, 616, 159 }, { 12, 227, 616, 163 }, 386 };
// Fields in order are name, width, height, display area, history area and the x of the first
// button. In all three sizes both areas start 12 pixels in, are 24 pixels narrower than the
// window, and the history area ends 10 pixels above the bottom: 227 + 163 = 390 for the 400-pixel
// window.
const WindowSize smallestWindow { "minimum", 520, 340, { 12, 58, 496, 150 }, { 12, 218, 496, 112 }, 266 };
const WindowSize largestWindow { "maximum", 1400, 900, { 12, 58, 1376, 399 }, { 12, 467, 1376, 423 }, 1146 };

juce::Image blankImage (int width, int height)
{
    // The true argument clears the image, so any pixel that no painting touches reads as zero
    // ARGB.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

std::unique_ptr<juce::Drawable> loadEmblem()
{
    const auto svg = juce::String::fromUTF8 (BinaryData::emblema_pequeno_svg, BinaryData::emblema_pequeno_svgSize);

    // When the SVG text does not parse as XML, an empty pointer is returned, and a caller passing
    // get() then passes null.
    if (auto xml = juce::parseXML (svg))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

std::unique_ptr<PitchAnalyser> analyserAt48k()
{
    auto analyser = std::make_unique<PitchAnalyser>();
    analyser->prepare (48000.0);
    analyser->resetPublication();
    return analyser;
}

void appendReadings (PitchAnalyser& analyser, float frequencyHz, float confidence, int count)
{
    // Writes straight into the history without any analysis; the tests write silence as frequency
    // 0 with confidence 0.
    for (int i = 0; i < count; ++i)
        analyser.history.append (frequencyHz, confidence);
}

juce::Image paintWindow (const WindowSize& window, const ViewState& shown, const PitchAnalyser& analyser, int a4,
                         bool english, const juce::Drawable* emblem)
{
    auto image = blankImage (window.width, window.height);
    juce::Graphics g (image);
    // The frame is painted first with the whole window's bounds and both areas, and the display
    // and the history are then painted over it, each through its own LockedGraphics on the same
    // Graphics.
    paintWindowFrame (ui::LockedGraphics (g), { 0, 0, window.width, window.height }, emblem, window.firstButtonX,
                      { window.displayArea, window.historyArea });
    // The copy carries the language flag, so the caller's ViewState need not set it; the history
    // takes the language as a separate argument.
    auto inLanguage = shown;
    inLanguage.english = english;
    paintMainDisplay (ui::LockedGraphics (g), window.displayArea, inLanguage);
    // The history is centred on the note index of the shown view.
    paintHistory (ui::LockedGraphics (g), window.historyArea, analyser, a4, shown.noteIndex, english);
    return image;
}

namespace
{
// amount is where a pixel lies on the line from the base colour (0) to the ink (1), with values
// past 1 beyond the ink; offLine is the largest per-channel distance, in 0..255 units, from that
// point on the line.
struct Blend
{
    float amount = 0.0f;
    float offLine = 0.0f;
};

// Least-squares position of p on the line from b to c, and how far p lies
// from that line, channel by channel.
Blend blendOf (juce::Colour p, juce::Colour b, juce::Colour c)
{
    // Only red, green and blue enter the blend; alpha plays no part.
    const float v[] = { (float) p.getRed() - b.getRed(), (float) p.getGreen() - b.getGreen(),
                        (float) p.getBlue() - b.getBlue() };
    const float d[] = { (float) c.getRed() - b.getRed(), (float) c.getGreen() - b.getGreen(),
                        (float) c.getBlue() - b.getBlue() };
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];

    Blend blend;
    // amount is the projection v·d / d·d. Example: base black, ink (200, 100, 0) and pixel (100,
    // 50, 0) give 25000 / 50000 = 0.5, with offLine 0. When base and ink are equal, dd is 0 and
    // amount stays 0, so offLine becomes the pixel's largest channel difference from the base.
    blend.amount = dd > 0.0f ? (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd : 0.0f;

    for (int i = 0; i < 3; ++i)
        blend.offLine = std::max (blend.offLine, std::abs (v[i] - blend.amount * d[i]));

    return blend;
}
} // namespace

Ink inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, juce::Colour ink)
{
    Ink result;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            // Colour equality compares the whole ARGB value, so any other pixel is counted,
            // however close it is to the background.
            if (p == background)
                continue;

            const auto blend = blendOf (p, background, ink);
            result.strongest = std::max (result.strongest, blend.amount);
            result.worstOffLine = std::max (result.worstOffLine, blend.offLine);
            // The first counted pixel starts the extent, and each later one grows it by union.
            result.extent = result.pixels == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                               : result.extent.getUnion ({ x, y, 1, 1 });
            ++result.pixels;
        }
    }

    // With no differing pixel, pixels is 0, strongest and worstOffLine are 0, and extent stays
    // empty.
    return result;
}

void expectOnlyInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, juce::Colour ink,
                    const std::string& where)
{
    const auto found = inkIn (image, area, background, ink);
    EXPECT_GT (found.pixels, 0) << where << ": nothing drawn in " << area.toString();
    // 0.7 requires some pixel to be at least 70% ink; 1.02 lets rounding carry a pixel only
    // slightly past the ink.
    EXPECT_GE (found.strongest, 0.7f) << where;
    EXPECT_LE (found.strongest, 1.02f) << where << ": a colour beyond " << ink.toString();
    EXPECT_LE (found.worstOffLine, 2.5f) << where << ": a colour other than " << ink.toString();
}

void expectPixel (const juce::Image& image, int x, int y, juce::Colour expected, const std::string& where)
{
    const auto actual = image.getPixelAt (x, y);
    // Comparing the ARGB integers makes alpha count as well.
    EXPECT_EQ (actual.getARGB(), expected.getARGB())
        << where << " at (" << x << ", " << y << "): " << actual.toString() << " instead of " << expected.toString();
}

ColumnTrace traceInColumn (const juce::Image& withTrace, const juce::Image& withoutTrace, int x, int fromY, int toY,
                           juce::Colour ink)
{
    ColumnTrace trace;
    float moment = 0.0f;

    // Rows from fromY up to but not including toY.
    for (int y = fromY; y < toY; ++y)
    {
        const auto p = withTrace.getPixelAt (x, y);
        const auto b = withoutTrace.getPixelAt (x, y);

        // Only pixels that the trace changed contribute. Each one is measured from the picture
        // without the trace, so the trace is judged against whatever lay beneath it.
        if (p == b)
            continue;

        const auto blend = blendOf (p, b, ink);
        trace.weight += blend.amount;
        // Adding 0.5 takes each row's centre: a trace that fully covers row 100 alone has centreY
        // 100.5.
        moment += blend.amount * ((float) y + 0.5f);
        trace.worstOffLine = std::max (trace.worstOffLine, blend.offLine);
    }

    // With no changed pixel, the weight is 0 and centreY is 0 instead of a division by zero.
    trace.centreY = trace.weight > 0.0f ? moment / trace.weight : 0.0f;
    return trace;
}

::testing::AssertionResult samePixels (const juce::Image& expected, const juce::Image& actual)
{
    // Checked first because the byte loop below reads both images with one width, height and pixel
    // stride.
    if (expected.getBounds() != actual.getBounds() || expected.getFormat() != actual.getFormat())
        return ::testing::AssertionFailure() << "images of different sizes or formats";

    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp (a.getPixelPointer (x, y), b.getPixelPointer (x, y), (size_t) a.pixelStride) != 0)
                return ::testing::AssertionFailure()
                    << "first difference at (" << x << ", " << y
                    << "): " << a.getPixelColour (x, y).toDisplayString (true) << " expected, "
                    << b.getPixelColour (x, y).toDisplayString (true) << " painted";

    return ::testing::AssertionSuccess();
}
