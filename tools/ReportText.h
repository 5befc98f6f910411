// The texts orvintal-analyse prints: CSV rows and JSON for machines (C
// notation, full float precision) and the tuning report for people (the
// plug-in's note names and signs, the language's decimal separator).
#pragma once

#include <juce_core/juce_core.h>

#include "NoteTracker.h"
#include "model/NoteLogic.h"

#include <vector>

/** What the report heading says about a file. */
struct AudioFileDescription
{
    juce::String name;       // as given on the command line
    juce::String formatName; // "WAV", "AIFF", "FLAC", "Ogg Vorbis", "MP3"...
    double sampleRate = 0.0; // Hz
    int numChannels = 0;
    int channel = -1; // 0-based channel analysed alone, -1 for the processor's mix
    double durationSeconds = 0.0;
    double startSeconds = 0.0, endSeconds = 0.0; // the part analysed
    bool coarsePeriod = false;                   // the analyser keeps its coarse period at this rate
};

/** How the report is written. */
struct ReportStyle
{
    bool english = true; // also: decimal point (English) or comma (Spanish)
    int a4 = 440;        // Hz
    double toleranceCents = inTuneLimitCents;
};

namespace csv
{
juce::String header();

/** One reading. Frequency and confidence carry 9 significant digits, enough
    to give back the analyser's float exactly. */
juce::String row (const AnalysedReading& reading);
} // namespace csv

namespace report
{
/** A number with `decimals` digits, U+2212 for minus, and the language's
    decimal separator. */
juce::String formatNumber (double value, int decimals, bool english);

/** The deviation as the plug-in writes it: "+" when sharp, U+2212 when flat,
    then " ct". */
juce::String formatCents (double cents, bool english);

/** A time in the report: seconds with two decimals below one minute, from
    one minute on m:ss.s (also below a minute when `minutes` asks for it, so
    that the two ends of a range read alike). */
juce::String formatTime (double seconds, bool english, bool minutes = false);

/** The unit after a time or a range that ends at `seconds`: " s", or from
    one minute on " min" for the m:ss.s form. */
juce::String timeUnit (double seconds);

/** A note counts as in tune when its centre, as shown with one decimal, lies
    within +-toleranceCents (the plug-in's band is inTuneLimitCents). */
bool isInTune (double cents, double toleranceCents);

juce::String heading (const AudioFileDescription& file, const ReportStyle& style);

/** One line per note, the columns aligned over all of them. */
juce::StringArray noteLines (const std::vector<HeldNote>& notes, const ReportStyle& style);

juce::String summary (const std::vector<HeldNote>& notes, const ReportStyle& style);

/** The warning the heading carries at rates where the analyser keeps its
    coarse period, or empty. */
juce::String coarsePeriodWarning (const AudioFileDescription& file, bool english);

/** The warning the heading carries below 32 kHz, with the errors measured on
    steady tones at such rates, or empty. */
juce::String lowRateWarning (const AudioFileDescription& file, bool english);
} // namespace report

namespace json
{
/** A text as a JSON string, quotes included. */
juce::String quote (const juce::String& text);

/** One file's object: its description, notes, summary and warnings. */
juce::String fileObject (const AudioFileDescription& file, const std::vector<HeldNote>& notes,
                         const juce::StringArray& warnings, const ReportStyle& style);

/** The object of a file that could not be analysed. */
juce::String failedFileObject (const juce::String& name, const juce::String& error);
} // namespace json

/** The text with ASCII in place of the signs a terminal without UTF-8 cannot
    show: # for U+266F, - for U+2212 and U+2013, +/- for U+00B1, and the
    Spanish letters without their accents. */
juce::String toAscii (const juce::String& text);
