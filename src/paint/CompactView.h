// The compact tuner: the note, its cents and a small meter in whatever space
// a host gives inside its own window (REAPER's track panel and mixer strip).
// A function of (graphics, area, what the model says), like the window's
// painters.
#pragma once

#include "model/ViewState.h"
#include "paint/PaintLock.h"

#include <juce_graphics/juce_graphics.h>

/** Draws the view over area, in the graphics'
    logical units: the background, then a dash while shown has no note, or
    the note in the compact, wide or tall layout that the area's size calls
    for, dimmed while it is held, its cents and the bar coloured by whether it
    is in tune. */
void paintCompactView (const ui::LockedGraphics& g, juce::Rectangle<int> area, const ViewState& shown);
