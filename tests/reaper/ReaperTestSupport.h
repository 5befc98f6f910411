// Helpers of the REAPER view tests: images drawn the way the view draws
// them, and comparisons that name the first pixel that differs.
#pragma once

#include "model/ViewState.h"
#include "paint/CompactView.h"
#include "paint/Palette.h"
#include "plugin/ReaperEmbed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "FakeReaper.h"
#include "support/Cents.h"

namespace reapertest
{
/** An image of w x h pixels on the background, with `draw` run at the given
    scale, as the view's paint does. */
inline juce::Image render (int w, int h, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (ui::palette::background);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

/** What the view shows after one look at a live reading of the given
    stability whose frequency to show is displayFrequency (0: nothing). */
inline ViewState viewOf (StabilityState state, float displayFrequency, int a4, bool english)
{
    TunerReading now;
    now.frequency = displayFrequency;
    now.confidence = state == StabilityState::Stable ? 0.9f : (state == StabilityState::Unstable ? 0.5f : 0.0f);
    now.displayFrequency = displayFrequency;
    now.a4 = a4;
    now.english = english;
    return nextViewState (now, ViewState {});
}

/** The view of shown at a pixel size and scale, drawn in process. */
inline juce::Image renderView (int w, int h, float scale, const ViewState& shown)
{
    return render (w, h, scale,
                   [&] (juce::Graphics& g)
                   {
                       paintCompactView (ui::LockedGraphics (g),
                                         { juce::roundToInt ((float) w / scale), juce::roundToInt ((float) h / scale) },
                                         shown);
                   });
}

inline unsigned int pixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    unsigned int value;
    std::memcpy (&value, data.getPixelPointer (x, y), sizeof (value));
    return value;
}

/** Largest difference of one colour channel between two equal-sized images. */
inline testing::AssertionResult imagesMatch (const juce::Image& actual, const juce::Image& expected, int tolerance = 0)
{
    if (actual.getBounds() != expected.getBounds())
        return testing::AssertionFailure() << "sizes differ";

    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = pixel (actual, x, y), e = pixel (expected, x, y);

            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((e >> shift) & 0xff)) > tolerance)
                    return testing::AssertionFailure()
                        << "pixel (" << x << ", " << y << ") is " << std::hex << a << ", expected " << e;
        }

    return testing::AssertionSuccess();
}

/** REAPER's bitmap, read upright, against an image of the same size. */
inline testing::AssertionResult bitmapMatches (const fakereaper::Bitmap& bitmap, const juce::Image& expected)
{
    if (bitmap.width != expected.getWidth() || bitmap.height != expected.getHeight())
        return testing::AssertionFailure() << "sizes differ";

    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x)
            if (bitmap.at (x, y) != pixel (expected, x, y))
                return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                   << bitmap.at (x, y) << ", expected " << pixel (expected, x, y);

    return testing::AssertionSuccess();
}

inline const juce::String minus { juce::CharPointer_UTF8 ("\xe2\x88\x92") };
inline const juce::String sharp { juce::CharPointer_UTF8 ("\xe2\x99\xaf") };
} // namespace reapertest
