#include "paint/HistoryCanvas.h"

#include "paint/Palette.h"

#include <cstring>

namespace
{
bool drawsPixelsOneToOne (juce::Graphics& g)
{
    auto& context = g.getInternalContext();
    return dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr
        && context.getPhysicalPixelScaleFactor() == 1.0f;
}

// RGB: the window's own image may be ARGB or RGB, and an RGB image is
// copied into either without blending (into RGB a row at a time); the
// renderer blends each colour channel alike in both formats.
juce::Image opaqueImage (int width, int height)
{
    return juce::Image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
}

void copyPixels (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData source (from, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const juce::Image::BitmapData dest (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                        juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < source.height; ++y)
        std::memcpy (dest.getLinePointer (y), source.getLinePointer (y), (size_t) (source.width * source.pixelStride));
}
} // namespace

const HistoryTrace& HistoryCanvas::traceOf (juce::Rectangle<int> historyArea, const HistoryReadings& readings,
                                            const HistoryZoom& zoom)
{
    const TraceKey key { readings.generation(), historyArea, zoom.centre, zoom.wide };

    if (key.readings == 0 || ! (key == traceKey))
    {
        trace.assign (historyLayout (historyArea), readings, zoom);
        traceKey = key;
    }

    return trace;
}

void HistoryCanvas::paint (const ui::LockedGraphics& locked, juce::Rectangle<int> historyArea,
                           juce::Point<int> deviceOrigin, const HistoryReadings& readings, int noteIndex, bool english)
{
    auto& g = locked.graphics();

    // One pixel more each side than the area: a path's edge table is cut at
    // its limits, and one cut at the panel's own edge would leave the
    // panel's last column a step darker than the window shows it.
    const auto imageArea = historyArea.expanded (1) + deviceOrigin;

    if (historyArea.isEmpty() || imageArea.getX() < 0 || imageArea.getY() < 0 || ! drawsPixelsOneToOne (g))
    {
        backdropKey.reset();
        paintHistory (locked, historyArea, readings, noteIndex, english);
        return;
    }

    const auto zoom = historyZoom (readings, noteIndex);
    const BackdropKey key { historyArea, deviceOrigin, noteIndex, english, zoom.wide };

    if (! (backdropKey && *backdropKey == key))
    {
        // Images of the device's pixels from its (0, 0), so that every point
        // drawn moves there as the renderer moves it when it paints the
        // window; only the area is ever painted or copied. The window's
        // background goes under the panel's rounded corners, as the frame
        // paints it there.
        backdrop = opaqueImage (imageArea.getRight(), imageArea.getBottom());
        juce::Graphics graphics (backdrop);
        graphics.reduceClipRegion (imageArea);
        graphics.setOrigin (deviceOrigin);
        graphics.fillAll (ui::palette::background);
        paintHistoryBackdrop (ui::LockedGraphics (graphics, locked), historyArea, zoom, noteIndex, english);
        canvas = opaqueImage (imageArea.getRight(), imageArea.getBottom());
        copyPixels (backdrop, canvas, imageArea);
        backdropKey = key;
        paintedTrace = owedTrace = {};
    }
    else if (! paintedTrace.isEmpty())
    {
        // The canvas is the backdrop but where the last trace was blended.
        copyPixels (backdrop, canvas, paintedTrace + deviceOrigin);
    }

    const auto& now = traceOf (historyArea, readings, zoom);
    blendHistoryTrace (juce::Image::BitmapData (canvas, juce::Image::BitmapData::readWrite), deviceOrigin, now);

    // Where the window's pixels change: the trace as it was, as it is now,
    // and whatever an earlier clip kept from the window. What this paint's
    // clip leaves out is owed to the next.
    const auto changed = paintedTrace.getUnion (now.bounds).getUnion (owedTrace);
    owedTrace = g.getClipBounds().contains (changed) ? juce::Rectangle<int>() : changed;
    paintedTrace = now.bounds;

    // The image whole, none of its opacity taken from the colour last set.
    g.setOpacity (1.0f);
    g.drawImageAt (canvas.getClippedImage (historyArea + deviceOrigin), historyArea.getX(), historyArea.getY());
}

juce::Rectangle<int> HistoryCanvas::changedArea (juce::Rectangle<int> historyArea, juce::Point<int> deviceOrigin,
                                                 const HistoryReadings& readings, int noteIndex, bool english)
{
    const auto zoom = historyZoom (readings, noteIndex);

    if (! (backdropKey && *backdropKey == BackdropKey { historyArea, deviceOrigin, noteIndex, english, zoom.wide }))
        return historyArea.expanded (1);

    return traceOf (historyArea, readings, zoom).bounds.getUnion (paintedTrace).getUnion (owedTrace);
}
