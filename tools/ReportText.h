// The texts orvintal-analyse prints: CSV rows for machines (C notation) and
// the tuning report for people (the plug-in's number formatting and note
// names in the chosen language).
#pragma once

#include <juce_core/juce_core.h>

#include "NoteTracker.h"

#include <vector>

/** What the report heading says about a file. */
struct AudioFileDescription
{
    juce::String name;          // as given on the command line
    juce::String formatName;    // "WAV", "AIFF", "FLAC", "Ogg Vorbis", "MP3"...
    double sampleRate = 0.0;    // Hz
    int numChannels = 0;
    int channel = -1;           // 0-based channel analysed alone, -1 for the processor's mix
    double durationSeconds = 0.0;
    double startSeconds = 0.0, endSeconds = 0.0;   // the part analysed
    bool coarsePeriod = false;  // the analyser keeps its coarse period at this rate
};

namespace csv
{
juce::String header();
juce::String row (const AnalysedReading& reading);
} // namespace csv

namespace report
{
/** The deviation as the plug-in writes it: "+" when sharp, decimal comma,
    U+2212 when flat, then " ct". */
juce::String formatCents (double cents);

/** A note counts as in tune when its centre, as shown with one decimal, lies
    within +-toleranceCents (the plug-in's band is inTuneLimitCents). */
bool isInTune (double cents, double toleranceCents);

juce::String heading (const AudioFileDescription& file, int a4, bool english);
juce::String noteLine (const HeldNote& note, bool english);
juce::String summary (const std::vector<HeldNote>& notes, bool english);
} // namespace report
