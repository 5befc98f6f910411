// --plot: the pitch of a whole file against time as a PNG picture, in the
// plug-in's colours: a grid of notes, the readings shaded by confidence and
// the held notes of the report drawn over them, and a lane of cents below.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "NoteTracker.h"
#include "ReportText.h"

#include <vector>

/** Where the picture's two lanes lie: the pitch against the note grid on
    top, and below it each note's readings against that note, within 50
    cents, with the in-tune band. */
namespace plotlayout
{
constexpr int width = 1400, height = 900;
constexpr float pitchBottom = 470.0f;                    // the pitch lane from the top margin to here
constexpr float centsTop = 500.0f, centsBottom = 850.0f; // the cents lane, +50 ct at the top
} // namespace plotlayout

/** The picture, plotlayout::width x plotlayout::height pixels. */
juce::Image drawPitchPlot (const AudioFileDescription& file, const std::vector<AnalysedReading>& readings,
                           const std::vector<HeldNote>& notes, const ReportStyle& style);

/** Draws the picture and writes it to `png`. Returns an empty string on
    success, otherwise the reason. */
juce::String writePitchPlot (const juce::File& png, const AudioFileDescription& file,
                             const std::vector<AnalysedReading>& readings, const std::vector<HeldNote>& notes,
                             const ReportStyle& style);
