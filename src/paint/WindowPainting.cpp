#include "paint/WindowPainting.h"

#include "paint/Palette.h"

#include <cmath>

namespace
{
namespace colours = ui::palette;

const juce::String minusSign = juce::String::fromUTF8 ("\u2212");
const juce::String emDash = juce::String::fromUTF8 ("\u2014");

juce::Rectangle<float> box (float x, float y, float width, float height)
{
    return { x, y, width, height };
}

juce::Rectangle<float> box (int x, int y, int width, int height)
{
    return juce::Rectangle<int> (x, y, width, height).toFloat();
}

constexpr float panelRadius = 6.0f;

/** The main display's panel: the rounded rectangle's pixels, its solid
    inside filled as rectangles and only its corners as a path. A path's edge
    table is cut where the clip ends, and the renderer leaves the last column
    of a cut fill a step darker; rectangles are exact under any clip, so that
    a part of the display painted alone shows what the whole shows. */
void fillPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (colours::panel);
    const auto inside = panelSolidInside (area);
    g.fillRectList (inside);

    const juce::Graphics::ScopedSaveState savedState (g);

    for (const auto& solid : inside)
        g.excludeClipRegion (solid);

    g.fillRoundedRectangle (area.toFloat(), panelRadius);
}

//==============================================================================
/** Where each element of the main display goes. Integer values are whole
    pixels as the layout rounds them; the meter's scale is fractional. */
struct MainLayout
{
    int x0 = 0, y0 = 0, innerW = 0, innerH = 0;
    float noteFont = 40.0f; // px, height of the big note name
    int noteW = 0, noteBoxH = 0;
    int colX = 0, colW = 0; // right column: cents, meter, status
    int centsH = 0;
    int meterTop = 0, meterH = 0, meterBottom = 0;
    int statusY = 0, statusH = 0;
    float halfW = 0.0f, cx = 0.0f; // meter: 0 cents at cx, +-50 cents at cx +- halfW
};

MainLayout mainLayout (juce::Rectangle<int> area) noexcept
{
    MainLayout l;
    l.x0 = area.getX() + 18;
    l.y0 = area.getY() + 14;
    l.innerW = juce::jmax (0, area.getWidth() - 36);
    l.innerH = juce::jmax (0, area.getHeight() - 28);

    l.noteFont = juce::jlimit (40.0f, 96.0f, 0.62f * (float) l.innerH);
    l.noteW = juce::jmin (220, (2 * l.innerW) / 5);
    l.noteBoxH = juce::jmin (l.innerH, (int) (1.05f * l.noteFont));

    const int gap = juce::jmin (16, l.innerW - l.noteW);
    l.colX = l.x0 + l.noteW + gap;
    l.colW = l.innerW - l.noteW - gap;

    l.centsH = juce::jmin (l.innerH, (int) juce::jlimit (28.0f, 44.0f, 0.3f * (float) l.innerH));

    // Below the cents: meter, scale labels (16 px), gap (6 px), status row
    // (20 px); the status row, gap and labels take what they can first.
    l.statusH = juce::jmin (l.innerH - l.centsH, 20);
    int rest = l.innerH - l.centsH - l.statusH;
    rest -= juce::jmin (rest, 6);
    const int labelsH = juce::jmin (rest, 16);
    l.meterH = rest - labelsH;
    l.meterTop = l.y0 + l.centsH;
    l.meterBottom = l.meterTop + l.meterH;
    l.statusY = l.y0 + l.innerH - l.statusH;

    l.halfW = (float) l.colW * 0.5f;
    l.cx = (float) l.colX + l.halfW;
    return l;
}

/** Colour of the cents text and the needle. */
juce::Colour stateColourOf (const ViewState& shown) noexcept
{
    switch (shown.stability)
    {
        case StabilityState::Stable: return shown.isInTune() ? colours::turquoise : colours::sand;
        case StabilityState::Unstable: return colours::sand;
        case StabilityState::NoPitch: break;
    }

    return colours::textDim;
}

/** Colour of the status dot and of the confidence bar's fill. */
juce::Colour statusColourOf (StabilityState stability) noexcept
{
    switch (stability)
    {
        case StabilityState::Stable: return colours::turquoise;
        case StabilityState::Unstable: return colours::sand;
        case StabilityState::NoPitch: break;
    }

    return colours::dotOff;
}

juce::String statusWord (StabilityState stability, bool english)
{
    switch (stability)
    {
        case StabilityState::Stable: return Language (english).text (TextId::stable);
        case StabilityState::Unstable: return Language (english).text (TextId::unstable);
        case StabilityState::NoPitch: break;
    }

    return Language (english).text (TextId::noPitch);
}

void paintNoteBlock (const ui::LockedGraphics& locked, const MainLayout& l, const ViewState& shown, bool english)
{
    auto& g = locked.graphics();

    if (! shown.hasNote())
    {
        g.setColour (colours::textDim);
        g.setFont (boldFont (0.5f * l.noteFont));
        g.drawText (emDash, box (l.x0, l.y0, l.noteW, juce::jmax (0, l.noteBoxH - (int) (0.2f * l.noteFont))),
                    juce::Justification::bottomLeft, true);
        return;
    }

    const auto name = pitchClassName (shown.noteIndex, english);
    const auto octave = juce::String (shown.octave()); // ASCII hyphen below octave 0
    const auto nameFont = boldFont (l.noteFont);
    const int nameW = (int) textWidth (locked.lock(), nameFont, name);

    g.setColour (shown.isHeld() ? colours::textDim : colours::text);
    g.setFont (nameFont);
    g.drawText (name, box (l.x0, l.y0, nameW + 4, l.noteBoxH), juce::Justification::bottomLeft, false);

    // The octave sits raised above the name's baseline, like an exponent.
    g.setFont (boldFont (0.4f * l.noteFont));
    g.drawText (octave,
                box (l.x0 + nameW + 6, l.y0, juce::jmax (0, l.noteW - nameW - 6),
                     juce::jmax (0, l.noteBoxH - (int) (0.12f * l.noteFont))),
                juce::Justification::bottomLeft, false);

    g.setColour (colours::textDim);
    g.setFont (boldFont (14.0f));
    const int altH = juce::jmin (l.innerH - l.noteBoxH, 22);
    g.drawText (noteName (shown.noteIndex, ! english), box (l.x0, l.y0 + l.noteBoxH, l.noteW, altH),
                juce::Justification::centredLeft, true);

    g.setFont (monoFont (14.0f));
    g.drawText (formatDecimal (shown.shownFrequency, 2) + " Hz",
                box (l.x0, l.y0 + l.noteBoxH + altH, l.noteW, juce::jmin (l.innerH - l.noteBoxH - altH, 20)),
                juce::Justification::centredLeft, true);
}

void paintMeter (juce::Graphics& g, const MainLayout& l, const ViewState& shown, juce::Colour stateColour)
{
    const auto meterTop = (float) l.meterTop;
    const auto meterH = (float) l.meterH;
    const auto meterBottom = (float) l.meterBottom;

    // The in-tune band, +-inTuneLimitCents of the meter's span.
    const auto bandHalf = (float) (inTuneLimitCents / meterSpanCents) * l.halfW;
    g.setColour (colours::turquoise.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (l.cx - bandHalf, meterTop, 2.0f * bandHalf, meterH);

    // A tick every 5 cents: full height at 0, longer at multiples of 25 and 10.
    const auto centreTick = colours::text.withAlpha ((juce::uint8) 0xb2);
    const auto otherTick = colours::textDim.withAlpha ((juce::uint8) 0x99);

    for (int t = -50; t <= 50; t += 5)
    {
        const int a = std::abs (t);
        const float f = a == 0 ? 1.0f : (a % 25 == 0 ? 0.6f : (a % 10 == 0 ? 0.4f : 0.22f));
        g.setColour (t == 0 ? centreTick : otherTick);
        g.fillRect (l.cx + ((float) juce::jmin (t, 50) / 50.0f) * l.halfW - 0.75f, meterBottom - f * meterH, 1.5f,
                    f * meterH);
    }

    g.setColour (colours::textDim);
    g.setFont (monoFont (11.0f));

    for (const float k : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
    {
        const auto cents = 50.0f * k;
        const auto label = (cents > 0.0f ? "+" : "") + formatDecimal (cents, 0);
        g.drawText (label, box (l.cx + k * l.halfW - 20.0f, meterBottom, 40.0f, 16.0f), juce::Justification::centred,
                    true);
    }

    // A cents value that is not a number has no place on the meter.
    if (! shown.hasNote() || ! std::isfinite (shown.shownCents))
        return;

    const auto nx = (float) (l.cx + shown.meter() * l.halfW);

    g.setColour (stateColour);
    g.fillRoundedRectangle (nx - 1.5f, meterTop - 2.0f, 3.0f, meterH + 2.0f, 1.5f);

    juce::Path marker;
    marker.addTriangle (nx - 6.0f, meterTop - 8.0f, nx + 6.0f, meterTop - 8.0f, nx, meterTop - 1.0f);
    g.fillPath (marker);
}

/** The status row: dot, word and confidence bar, centred in the column. */
struct StatusLayout
{
    int rowX = 0, dotW = 0, textX = 0, wordW = 0, barX = 0, barW = 0, barY = 0;
};

StatusLayout statusLayout (const MainLayout& l) noexcept
{
    StatusLayout s;
    const int rowW = juce::jmin (250, l.colW);
    s.rowX = l.colX + (l.colW - rowW) / 2;
    s.dotW = juce::jmin (l.colW, 8);

    const int gap = juce::jmin (8, rowW - s.dotW);
    s.textX = s.rowX + s.dotW + gap;
    const int rest = rowW - s.dotW - gap;
    s.wordW = juce::jmin (82, rest);

    s.barX = s.textX + s.wordW;
    s.barW = rest - s.wordW;
    s.barY = l.statusY + (l.statusH - 4) / 2;
    return s;
}

float shownConfidence (const ViewState& shown) noexcept
{
    return std::isnan (shown.smoothedConfidence) ? 0.0f : juce::jlimit (0.0f, 1.0f, shown.smoothedConfidence);
}

void paintStatusRow (juce::Graphics& g, const MainLayout& l, const ViewState& shown, bool english)
{
    const auto statusColour = statusColourOf (shown.stability);
    const auto s = statusLayout (l);

    g.setColour (statusColour);
    g.fillEllipse ((float) s.rowX + (float) (s.dotW - 8) * 0.5f, (float) l.statusY + (float) (l.statusH - 8) * 0.5f,
                   8.0f, 8.0f);

    g.setColour (shown.stability == StabilityState::NoPitch ? colours::textDim : colours::text);
    g.setFont (boldFont (11.0f));
    g.drawText (statusWord (shown.stability, english), box (s.textX, l.statusY, s.wordW, l.statusH),
                juce::Justification::centredLeft, true);

    const int barX = s.barX, barW = s.barW, barY = s.barY;
    const float confidence = shownConfidence (shown);

    g.setColour (colours::control);
    g.fillRoundedRectangle ((float) barX, (float) barY, (float) barW, 4.0f, 2.0f);
    g.setColour (statusColour);
    g.fillRoundedRectangle ((float) barX, (float) barY, juce::jmax (0.0f, confidence * (float) barW), 4.0f, 2.0f);
}

//==============================================================================
constexpr float traceThickness = 2.0f;

/** Calls segment (line, colour) for each segment of the trace, newest first:
    one per pair of successive usable readings less than half a semitone
    apart (a jump of half a semitone or more is a new note: the trace
    breaks), from the newer reading's point to the older's, in the older
    reading's colour and opacity. */
template <typename Segment>
void forEachTraceSegment (const HistoryLayout& layout, const HistoryReadings& readings, const HistoryZoom& zoom,
                          Segment&& segment)
{
    bool previousUsable = false;
    double previousS = 0.0;
    float previousX = 0.0f, previousY = 0.0f;

    for (int i = 0; i < zoom.count; ++i)
    {
        const auto s = readings.pitch (i);

        if (std::isnan (s))
        {
            previousUsable = false;
            continue;
        }

        const auto confidence = readings.confidence (i);

        const auto x = (float) (layout.plotRight - layout.plotW * (zoom.secondsPerReading * i / 10.0));
        const auto y = (float) (layout.centreY - ((s - zoom.centre) / zoom.range) * layout.plotH * 0.5);

        if (previousUsable && std::abs (s - previousS) < 0.5)
        {
            const auto colour = confidence >= stableConfidence ? colours::turquoise : colours::sand;
            segment (juce::Line<float> (x, y, previousX, previousY),
                     colour.withAlpha (0.25f + 0.75f * juce::jmin (confidence, 1.0f)));
        }

        previousUsable = true;
        previousS = s;
        previousX = x;
        previousY = y;
    }
}

/** Blends one colour into an image's pixels where an edge table covers
    them, call for call as the software renderer's solid fill does (without
    replacing: the trace never does). Pixel is the image's pixel type. */
template <typename Pixel> struct SolidBlend
{
    SolidBlend (const juce::Image::BitmapData& image, juce::PixelARGB colourToBlend) noexcept
        : pixels (image), colour (colourToBlend)
    {
    }

    void setEdgeTableYPos (int y) noexcept { line = pixels.getLinePointer (y); }

    Pixel* at (int x) const noexcept { return reinterpret_cast<Pixel*> (line + x * pixels.pixelStride); }

    void handleEdgeTablePixel (int x, int alpha) const noexcept { at (x)->blend (colour, (juce::uint32) alpha); }
    void handleEdgeTablePixelFull (int x) const noexcept { at (x)->blend (colour); }

    void handleEdgeTableLine (int x, int width, int alpha) const noexcept
    {
        auto faded = colour;
        faded.multiplyAlpha (alpha);
        fillLine (at (x), faded, width);
    }

    void handleEdgeTableLineFull (int x, int width) const noexcept { fillLine (at (x), colour, width); }

    void fillLine (Pixel* dest, juce::PixelARGB source, int width) const noexcept
    {
        const bool opaque = source.getAlpha() >= 0xff;

        for (; --width >= 0; dest = juce::addBytesToPointer (dest, pixels.pixelStride))
        {
            if (opaque)
                dest->set (source);
            else
                dest->blend (source);
        }
    }

    const juce::Image::BitmapData& pixels;
    const juce::PixelARGB colour;
    juce::uint8* line = nullptr;
};

juce::Rectangle<int> plotArea (const HistoryLayout& layout) noexcept
{
    return { layout.plotX0, layout.plotTop, layout.plotW, layout.plotH };
}

/** Where a segment of the trace may touch the plot's pixels, and one pixel
    more each side: its line's box widened by half the line's thickness and
    one, within the plot. */
juce::Rectangle<int> segmentBounds (juce::Line<float> segment, juce::Rectangle<int> plot) noexcept
{
    return juce::Rectangle<float> (segment.getStart(), segment.getEnd())
        .getSmallestIntegerContainer()
        .expanded ((int) traceThickness)
        .getIntersection (plot);
}

template <typename Pixel>
void blendEdgeTable (const juce::EdgeTable& table, const juce::Image::BitmapData& pixels, juce::Colour colour)
{
    SolidBlend<Pixel> blend (pixels, colour.getPixelARGB());
    table.iterate (blend);
}
} // namespace

//==============================================================================
juce::RectangleList<int> panelSolidInside (juce::Rectangle<int> panelArea)
{
    constexpr auto corner = (int) panelRadius;
    juce::RectangleList<int> inside;

    if (panelArea.getWidth() > 2 * corner && panelArea.getHeight() > 2 * corner)
    {
        const auto between = panelArea.reduced (corner, 0);
        inside.addWithoutMerging (between.withHeight (corner));
        inside.addWithoutMerging (panelArea.reduced (0, corner));
        inside.addWithoutMerging (between.withTop (panelArea.getBottom() - corner));
    }

    return inside;
}

void paintWindowFrame (const ui::LockedGraphics& locked, juce::Rectangle<int> bounds, const juce::Drawable* emblem,
                       int firstButtonX, std::initializer_list<juce::Rectangle<int>> panelsPaintedNext)
{
    auto& g = locked.graphics();

    {
        const juce::Graphics::ScopedSaveState savedState (g);

        for (const auto& panel : panelsPaintedNext)
            for (const auto& solid : panelSolidInside (panel))
                g.excludeClipRegion (solid);

        g.fillAll (colours::background);
    }

    const int stripH = juce::jmin (bounds.getHeight(), 48);
    g.setColour (colours::panel);
    g.fillRect (0, 0, bounds.getWidth(), stripH);

    // The emblem and the title only where they are to be painted: a repaint
    // of another part of the window leaves them alone.
    const auto emblemBox = box (10.0f, 10.0f, 28.0f, (float) juce::jmax (0, stripH - 20));

    if (emblem != nullptr && g.clipRegionIntersects (emblemBox.getSmallestIntegerContainer()))
        emblem->drawWithin (g, emblemBox, juce::RectanglePlacement::centred, 1.0f);

    // From x 52 to 8 px left of the first button.
    const int titleLeft = juce::jmin (firstButtonX, 60);
    const auto titleBox = box (titleLeft - 8, 0, firstButtonX - titleLeft, stripH);

    if (! g.clipRegionIntersects (titleBox.getSmallestIntegerContainer()))
        return;

    g.setColour (colours::text);
    g.setFont (boldFont (18.0f));
    g.drawText (Language::english().text (TextId::productName), titleBox, juce::Justification::centredLeft, true);
}

void paintMainDisplay (const ui::LockedGraphics& locked, juce::Rectangle<int> displayArea, const ViewState& shown)
{
    auto& g = locked.graphics();
    const bool english = shown.english;
    fillPanel (g, displayArea);

    const auto l = mainLayout (displayArea);
    const auto stateColour = stateColourOf (shown);

    paintNoteBlock (locked, l, shown, english);

    g.setColour (stateColour);
    g.setFont (monoFont (juce::jlimit (20.0f, 34.0f, 0.22f * (float) l.innerH)));
    g.drawText (shown.centsText(), box (l.colX, l.y0, l.colW, l.centsH), juce::Justification::centred, true);

    paintMeter (g, l, shown, stateColour);
    paintStatusRow (g, l, shown, english);
}

juce::RectangleList<int> mainDisplayChanges (juce::Rectangle<int> displayArea, const ViewState& before,
                                             const ViewState& after)
{
    const auto whole = juce::RectangleList<int> (displayArea.expanded (1));

    // What colours or names the whole display, or a needle that is not drawn.
    if (before.noteIndex != after.noteIndex || before.english != after.english || before.stability != after.stability
        || stateColourOf (before) != stateColourOf (after) || ! std::isfinite (before.shownCents)
        || ! std::isfinite (after.shownCents))
        return whole;

    // Each part below is painted alone with its edges on plain panel or
    // beyond it, or across fills that are exact under any clip (the panel's
    // inside, the meter's band and ticks, text), never through another
    // path's fill.
    const auto l = mainLayout (displayArea);
    const int right = displayArea.getRight() + 1;
    juce::RectangleList<int> changes;

    if (formatDecimal (before.shownFrequency, 2) != formatDecimal (after.shownFrequency, 2))
    {
        // The frequency's line under the note, to the middle of the gap
        // before the right column.
        const int altH = juce::jmin (l.innerH - l.noteBoxH, 22);
        const int lineY = l.y0 + l.noteBoxH + altH;
        const int lineH = juce::jmin (l.innerH - l.noteBoxH - altH, 20);
        changes.add (juce::Rectangle<int>::leftTopRightBottom (displayArea.getX() - 1, lineY - 2,
                                                               (l.x0 + l.noteW + l.colX) / 2, lineY + lineH + 2));
    }

    if (before.centsText() != after.centsText())
        changes.add (juce::Rectangle<int>::leftTopRightBottom (l.colX - 2, l.y0 - 2, right, l.y0 + l.centsH + 2));

    if (before.meter() != after.meter())
    {
        // The needle and its marker, where it was and where it is.
        const auto needleX = [&l] (const ViewState& v) { return (float) (l.cx + v.meter() * l.halfW); };
        const auto x1 = juce::jmin (needleX (before), needleX (after));
        const auto x2 = juce::jmax (needleX (before), needleX (after));
        changes.add (juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (x1) - 8, l.meterTop - 9,
                                                               (int) std::ceil (x2) + 8, l.meterBottom + 1));
    }

    if (shownConfidence (before) != shownConfidence (after))
    {
        // The confidence bar from the nearer of its two ends to the row's end.
        const auto s = statusLayout (l);
        const auto fill = juce::jmin (shownConfidence (before), shownConfidence (after)) * (float) s.barW;
        changes.add (juce::Rectangle<int>::leftTopRightBottom (s.barX + (int) std::floor (fill) - 3, l.statusY - 1,
                                                               right, l.statusY + l.statusH + 1));
    }

    changes.clipTo (displayArea.expanded (1));
    return changes;
}

//==============================================================================
HistoryLayout historyLayout (juce::Rectangle<int> historyArea) noexcept
{
    HistoryLayout l;
    const int innerW = juce::jmax (0, historyArea.getWidth() - 20);
    l.labelW = juce::jmin (innerW, 52);
    l.labelX = historyArea.getX() + 10;
    l.plotX0 = historyArea.getX() + 10 + l.labelW;
    l.plotW = innerW - l.labelW;
    l.plotRight = l.plotX0 + l.plotW;
    // 8 px above the plot; below it a 16 px row of time labels and 8 px free.
    l.plotTop = historyArea.getY() + 8;
    l.plotH = juce::jmax (0, historyArea.getHeight() - 32);
    l.plotBottom = l.plotTop + l.plotH;
    l.centreY = (float) l.plotTop + 0.5f * (float) l.plotH;
    return l;
}

HistoryZoom historyZoom (const HistoryReadings& readings, int noteIndex) noexcept
{
    HistoryZoom zoom;
    zoom.secondsPerReading = readings.secondsPerReading();
    zoom.centre = noteIndex >= 0 ? noteIndex : 69;
    zoom.count = readings.count();

    for (int i = 0; i < zoom.count; ++i)
    {
        // A gap's NaN is never more than half a semitone off.
        if (std::abs (readings.pitch (i) - zoom.centre) > 0.5)
        {
            zoom.wide = true;
            break;
        }
    }

    zoom.range = zoom.wide ? 2.5 : 0.6;
    zoom.gridStep = zoom.wide ? 1.0 : 0.25;
    return zoom;
}

void paintHistoryTrace (juce::Graphics& g, const HistoryLayout& layout, const HistoryReadings& readings,
                        const HistoryZoom& zoom)
{
    if (zoom.count <= 0)
        return;

    juce::Graphics::ScopedSaveState savedState (g);
    g.reduceClipRegion (layout.plotX0, layout.plotTop, layout.plotW, layout.plotH);

    const auto drawSegment = [&g] (juce::Line<float> segment, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawLine (segment, traceThickness);
    };

    forEachTraceSegment (layout, readings, zoom, drawSegment);
}

void HistoryTrace::assign (const HistoryLayout& layout, const HistoryReadings& readings, const HistoryZoom& zoom)
{
    segments.clear();
    bounds = {};
    const auto plot = plotArea (layout);

    const auto addSegment = [&] (juce::Line<float> line, juce::Colour colour)
    {
        // A segment wholly outside the plot touches nothing.
        if (const auto pixels = segmentBounds (line, plot); ! pixels.isEmpty())
        {
            segments.push_back ({ line, colour, pixels });
            bounds = bounds.getUnion (pixels);
        }
    };

    forEachTraceSegment (layout, readings, zoom, addSegment);
}

void blendHistoryTrace (const juce::Image::BitmapData& pixels, juce::Point<int> deviceOrigin, const HistoryTrace& trace)
{
    jassert (pixels.pixelFormat == juce::Image::ARGB || pixels.pixelFormat == juce::Image::RGB);
    const auto toDevice = juce::AffineTransform::translation (deviceOrigin.toFloat());
    juce::Path path;

    for (const auto& segment : trace.segments)
    {
        // The edge table over the segment's own pixels and one more each
        // side, where the renderer's would span the whole plot: the same
        // edges, since the table's limits cut only where the segment crosses
        // the plot's edge, and there they are the plot's in both. The path
        // moves to the device's pixels as the renderer moves it.
        path.clear();
        path.addLineSegment (segment.line, traceThickness);
        const juce::EdgeTable table (segment.bounds + deviceOrigin, path, toDevice);

        if (pixels.pixelFormat == juce::Image::RGB)
            blendEdgeTable<juce::PixelRGB> (table, pixels, segment.colour);
        else
            blendEdgeTable<juce::PixelARGB> (table, pixels, segment.colour);
    }
}

void paintHistoryBackdrop (const ui::LockedGraphics& locked, juce::Rectangle<int> historyArea, const HistoryZoom& zoom,
                           int noteIndex, bool english)
{
    auto& g = locked.graphics();

    g.setColour (colours::panel);
    g.fillRoundedRectangle (historyArea.toFloat(), panelRadius);

    const auto l = historyLayout (historyArea);
    const auto centreNote = noteIndex >= 0 ? noteIndex : 69;

    // Five grid lines, bottom to top, each labelled at the left: cents in the
    // narrow mode, note names in the wide one, the centre note in both.
    g.setFont (boldFont (11.0f));

    for (int k = -2; k <= 2; ++k)
    {
        const auto fraction = (float) (((k * zoom.gridStep + zoom.centre) - zoom.centre) / zoom.range);
        const float lineY = l.centreY - fraction * (float) l.plotH * 0.5f;

        g.setColour (k == 0 ? colours::gridCentreLine : colours::control);
        g.fillRect ((float) l.plotX0, lineY - 0.5f, (float) l.plotW, 1.0f);

        juce::String label;

        if (k == 0)
            label = noteName (centreNote, english);
        else if (zoom.wide)
            label = noteName (centreNote + k, english);
        else
            label = (k > 0 ? "+" : "") + formatDecimal (25.0 * k, 0) + " ct";

        g.setColour (k == 0 && noteIndex >= 0 ? colours::text : colours::textDim);
        g.drawText (label, box (l.labelX, (int) lineY - 8, l.labelW, 16), juce::Justification::centredLeft, true);
    }

    // Time labels under the plot: 10 s back at its left edge, 5 s back in its
    // middle, now at its right edge.
    g.setColour (colours::textDim);
    g.setFont (monoFont (10.0f));
    const auto labelTop = (float) l.plotBottom;
    const auto fiveSecondsX = l.plotRight - l.plotW * (5.0 / 10.0);
    g.drawText (minusSign + "10 s", box ((float) l.plotX0, labelTop, 60.0f, 16.0f), juce::Justification::centredLeft,
                true);
    g.drawText (minusSign + "5 s", box ((float) (fiveSecondsX - 30.0), labelTop, 60.0f, 16.0f),
                juce::Justification::centred, true);
    g.drawText (Language (english).text (TextId::now), box ((float) (l.plotRight - 60), labelTop, 60.0f, 16.0f),
                juce::Justification::centredRight, true);

    if (noteIndex < 0)
    {
        g.setColour (colours::textDim);
        g.setFont (boldFont (13.0f));
        g.drawText (Language (english).text (TextId::playPrompt),
                    box ((float) l.plotX0, (float) l.plotTop + 0.55f * (float) l.plotH, (float) l.plotW,
                         juce::jmax (0.0f, 0.45f * (float) l.plotH)),
                    juce::Justification::centredTop, true);
    }
}

void paintHistory (const ui::LockedGraphics& locked, juce::Rectangle<int> historyArea, const HistoryReadings& readings,
                   int noteIndex, bool english)
{
    const auto zoom = historyZoom (readings, noteIndex);
    paintHistoryBackdrop (locked, historyArea, zoom, noteIndex, english);
    paintHistoryTrace (locked.graphics(), historyLayout (historyArea), readings, zoom);
}

void paintHistory (const ui::LockedGraphics& locked, juce::Rectangle<int> historyArea, const PitchAnalyser& analyser,
                   int a4, int noteIndex, bool english)
{
    paintHistory (locked, historyArea, HistoryReadings (analyser, a4), noteIndex, english);
}
