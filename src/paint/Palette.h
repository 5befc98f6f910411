// The colour palette and the small drawing helpers shared by the window, the
// look and feel and the REAPER view, so that all of them look and format
// numbers alike.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "model/NumberText.h"
#include "paint/PaintLock.h"

namespace ui::palette
{
inline const juce::Colour background { 0xff0c1112 }; // window background
inline const juce::Colour panel { 0xff131a1b };      // top strip, panels, menus, alert windows
inline const juce::Colour control { 0xff1f2a2b };    // buttons, fields, tooltips, grid lines, bar tracks
inline const juce::Colour turquoise { 0xff3cc8b4 };  // accent: in tune, stable, highlights, carets
inline const juce::Colour sand { 0xffd9c9a3 };       // warm accent: off pitch or unstable
inline const juce::Colour text { 0xffe9e4d8 };
inline const juce::Colour textDim { 0xff82908f }; // secondary text, held values, ticks, arrows

// Lighter shades of control. Each is spelled out from control's value rather
// than from the constant above, so that it never depends on the order in
// which translation units initialise their globals.
inline const juce::Colour buttonHighlight = juce::Colour (0xff1f2a2b).brighter (0.12f); // hovered or pressed button
inline const juce::Colour scrollThumb = juce::Colour (0xff1f2a2b).brighter (0.2f);
inline const juce::Colour gridCentreLine = juce::Colour (0xff1f2a2b).brighter (0.25f); // history graph centre
inline const juce::Colour dotOff = juce::Colour (0xff1f2a2b).brighter (0.35f); // no-pitch status dot, toggle off
} // namespace ui::palette

/** The default typeface, bold, at the given height in pixels (kept within
    0.1 to 10000 as the framework does). */
juce::Font boldFont (float height);

/** The platform's default monospaced typeface, regular, at the given height. */
juce::Font monoFont (float height);

/** [holding the paint lock] Width in pixels of text laid out on one line in
    font; 0 for empty text. */
float textWidth (const ui::PaintLock& lock, const juce::Font& font, const juce::String& text);
