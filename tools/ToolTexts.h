// Every text orvintal-analyse prints or draws (its help, usage errors,
// warnings, report and plot legend), by id, with its English and Spanish side
// by side in one table (ToolTexts.cpp). %1, %2... in a text stand for the
// values filled in by toolText; <L>, <H> and <D> for A4's range and default.
#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

/** The id of one text. The table in ToolTexts.cpp lists them in this order. */
enum class ToolText
{
    help, // rule numbers and A4 filled in by analyseHelpText

    // Usage errors; a value's name fills in needsValue's %2.
    needsValue,
    valueA4,
    valueTolerance,
    valueTime,
    valueChannel,
    valueJobs,
    valuePlot,
    valueLang,
    csvAndJson,
    badA4,
    badTolerance,
    badTime,
    badChannel,
    badJobs,
    badPlotName,
    badLang,
    unknownOption,
    endBeforeStart,
    noFile,
    standardInputTwice,
    plotOneFile,
    seeHelp,
    noPlotFolder,

    // Running.
    warningLine,
    interruptedComment,
    interrupted,

    // Decoding through FFmpeg.
    noAudioStream,
    unknownCodec,
    damaged,
    audioStreamOneOf,

    // Reading a file: why it cannot be analysed, and warnings.
    standardInputUnreadable,
    isFolder,
    noSuchFile,
    cannotOpen,
    emptyFile,
    rateRefused, // %1 the format, %2 the rate, %3 and %4 the range
    notAudio,
    cannotDecode,
    sndfileNoData, // libsndfile's reasons: its English as given (%1), or ours in Spanish
    sndfileBadEncoding,
    sndfileOther,
    notNumbers,
    noChannels,
    noSamples,
    noSuchChannelOfOne,
    noSuchChannel,
    headerUnfinished,
    headerPromisesMore,
    moreTimes,
    damagedAt,
    extraChannels,
    startAfterEnd,
    cannotReachStart,
    endsEarly,
    channelsCancel,

    // The report: the heading, warnings, note lines and summary.
    channelOf,
    stereo,
    channelCount,
    analysedPart, // %1–%2 are the times, %3 their unit
    coarsePeriod,
    lowRate, // %1 the rate, %2 one of the bands below
    lowRateBelow10k,
    lowRateBelow14k,
    lowRateBelow20k,
    lowRateBelow32k,
    drift,
    stableShare,
    noHeldNotes,
    summaryOneNote,
    summaryNotes,

    // The plot's legend and errors.
    legendStable,
    legendUnstable,
    legendInTune,
    legendOffPitch,
    legendBand,
    plotNotWritable,
    plotNotWritten,

    count
};

/** [any thread] The text in English or Spanish, decoded from UTF-8. */
juce::String toolText (ToolText id, bool english);

/** The text with %1, %2... replaced by the values in order, in one pass, so
    that a value is never read for placeholders itself. */
juce::String fillIn (const juce::String& text, std::initializer_list<juce::String> values);

/** toolText with its values filled in. */
juce::String toolText (ToolText id, bool english, std::initializer_list<juce::String> values);

/** A time in a warning or an error: seconds with two decimals and " s", with
    the language's decimal separator. */
juce::String secondsText (double seconds, bool english);
