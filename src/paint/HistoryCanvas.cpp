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
juce::Image opaqueImage (juce::Rectangle<int> area)
{
    return juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
}

void copyPixels (const juce::Image& from, const juce::Image& to)
{
    const juce::Image::BitmapData source (from, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (to, juce::Image::BitmapData::writeOnly);
    jassert (source.width == dest.width && source.height == dest.height && source.pixelStride == dest.pixelStride);

    for (int y = 0; y < source.height; ++y)
        std::memcpy (dest.getLinePointer (y), source.getLinePointer (y), (size_t) (source.width * source.pixelStride));
}
} // namespace

void HistoryCanvas::paint (const ui::LockedGraphics& locked, juce::Rectangle<int> historyArea,
                           const PitchAnalyser& analyser, int a4, int noteIndex, bool english)
{
    auto& g = locked.graphics();

    if (historyArea.isEmpty() || ! drawsPixelsOneToOne (g))
    {
        backdropKey.reset();
        paintHistory (locked, historyArea, analyser, a4, noteIndex, english);
        return;
    }

    const auto zoom = historyZoom (analyser, a4, noteIndex);
    const BackdropKey key { historyArea, noteIndex, english, zoom.wide };

    // One pixel more each side than the area: a path's edge table is cut at
    // its limits, and one cut at the panel's own edge would leave the
    // panel's last column a step darker than the window shows it.
    const auto imageArea = historyArea.expanded (1);

    if (! (backdropKey && *backdropKey == key))
    {
        // The window's background goes under the panel's rounded corners,
        // as the frame paints it there.
        backdrop = opaqueImage (imageArea);
        juce::Graphics graphics (backdrop);
        graphics.setOrigin (-imageArea.getPosition());
        graphics.fillAll (ui::palette::background);
        paintHistoryBackdrop (ui::LockedGraphics (graphics, locked), historyArea, zoom, noteIndex, english);
        canvas = opaqueImage (imageArea);
        backdropKey = key;
    }

    copyPixels (backdrop, canvas);
    blendHistoryTrace (juce::Image::BitmapData (canvas, juce::Image::BitmapData::readWrite),
                       imageArea.getPosition(), historyLayout (historyArea), analyser, a4, zoom);

    // The image whole, none of its opacity taken from the colour last set.
    g.setOpacity (1.0f);
    g.drawImageAt (canvas.getClippedImage (historyArea - imageArea.getPosition()), historyArea.getX(),
                   historyArea.getY());
}
