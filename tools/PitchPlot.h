// --plot: the pitch of a whole file against time as a PNG picture, in the
// plug-in's colours: a grid of notes, the readings shaded by confidence and
// the held notes of the report drawn over them.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "NoteTracker.h"
#include "ReportText.h"

#include <vector>

/** The picture, `width` x `height` pixels. */
juce::Image drawPitchPlot (const AudioFileDescription& file, const std::vector<AnalysedReading>& readings,
                           const std::vector<HeldNote>& notes, const ReportStyle& style, int width = 1400,
                           int height = 640);

/** Draws the picture and writes it to `png`. Returns an empty string on
    success, otherwise the reason. */
juce::String writePitchPlot (const juce::File& png, const AudioFileDescription& file,
                             const std::vector<AnalysedReading>& readings, const std::vector<HeldNote>& notes,
                             const ReportStyle& style);
