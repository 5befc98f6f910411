/*
 * Builds the texts the analysis tool writes: CSV rows and one JSON object per file in C notation
 * through snprintf, and the report for people, made of a heading, warnings, aligned note lines and
 * a summary. The report's numbers go through report::formatNumber, which takes formatDecimal's
 * text and turns its comma into a point for English. Times, cents and in-tune judgements pass
 * through formatTime, formatCents and isInTune, so the heading, note lines, summary and JSON
 * agree. toAscii works on finished text of any kind.
 */
#include "ReportText.h"

#include "ToolTexts.h"
#include "model/NoteLogic.h"
#include "model/Utf8.h"
#include "paint/Palette.h"

#include <cmath>
#include <cstdio>

namespace
{
/** printf in the C notation whatever the locale: the tool never calls
    setlocale for LC_NUMERIC, so "%g" writes a decimal point. */
juce::String printed (const char* format, double value)
{
    // snprintf stops at the buffer's end and always terminates, so the result holds at most 63
    // characters.
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}

juce::String channelsText (const AudioFileDescription& file, bool english)
{
    // A non-negative channel means one channel was analysed alone; it is shown 1-based, so channel
    // 0 of a stereo file reads with "1" and "2".
    if (file.channel >= 0)
        return toolText (ToolText::channelOf, english,
                         { juce::String (file.channel + 1), juce::String (file.numChannels) });

    // "mono" reads the same in both languages, so it needs no text lookup.
    if (file.numChannels == 1)
        return "mono";

    if (file.numChannels == 2)
        return toolText (ToolText::stereo, english);

    // Any other count, above two or zero, is written as a number.
    return toolText (ToolText::channelCount, english, { juce::String (file.numChannels) });
}

/** The tolerance as written in the summary: no decimals when whole. */
juce::String toleranceText (double cents, bool english)
{
    // The 1e-9 margin absorbs rounding error, so 5.0 prints "5" while 2.5 prints "2,5" in Spanish.
    const bool whole = std::abs (cents - std::round (cents)) < 1.0e-9;
    return report::formatNumber (cents, whole ? 0 : 1, english);
}
} // namespace

namespace csv
{
juce::String header()
{
    return "time_s,frequency_hz,confidence,state,note,cents";
}

juce::String row (const AnalysedReading& reading)
{
    // The stability value cast to int indexes this array, so the order must follow the
    // enumeration's values.
    static const char* const stateNames[] = { "NoPitch", "Unstable", "Stable" };
    const auto state = stabilityOf (reading.frequency, reading.confidence);

    // Six decimals of time resolve microseconds; %.9g gives back a float exactly.
    auto text = printed ("%.6f", reading.timeSeconds) + "," + printed ("%.9g", (double) reading.frequency) + ","
              + printed ("%.9g", (double) reading.confidence) + "," + stateNames[(int) state] + ",";

    // Without a pitch the note and cents columns stay empty: the text already ends in a comma, and
    // one more comma closes the empty note column.
    if (reading.frequency > 0.0f)
    {
        const auto [note, cents] = noteFromFrequency ((double) reading.frequency, reading.a4);
        // CSV always uses English note names, whatever the report's language.
        text << noteName (note, true) << "," << printed ("%.4f", cents);
    }
    else
    {
        text << ",";
    }

    return text;
}
} // namespace csv

namespace report
{
juce::String formatNumber (double value, int decimals, bool english)
{
    const auto text = formatDecimal (value, decimals);
    return english ? text.replaceCharacter (',', '.') : text;
}

juce::String formatCents (double cents, bool english)
{
    // The same threshold as the display: a value that shows as 0,0 gets no sign.
    return centsSign (cents) + formatNumber (cents, 1, english) + " ct";
}

juce::String formatTime (double seconds, bool english, bool inMinutes)
{
    // The threshold is 59.995 s because anything above it would round to 60.00 with two decimals;
    // 59.996 s instead reads 1:00.0.
    if (seconds < 60.0 - 0.005 && ! inMinutes)
        return formatNumber (seconds, 2, english);

    // Rounded to tenths first, so that 119.96 s reads 2:00.0 and not 1:60.0.
    const auto tenths = (juce::int64) std::llround (seconds * 10.0);
    // 600 tenths make a minute; 65.3 s gives 653 tenths, so 1 minute and a remainder of 5.3.
    const auto minutes = tenths / 600;
    const double rest = (double) (tenths - minutes * 600) / 10.0;
    // Remainders below ten get a leading zero, so 65.3 s reads 1:05.3.
    return juce::String (minutes) + ":" + (rest < 10.0 ? "0" : "") + formatNumber (rest, 1, english);
}

juce::String timeUnit (double seconds)
{
    // The same threshold as formatTime, so the unit always matches the form the time took.
    return seconds < 60.0 - 0.005 ? " s" : " min";
}

bool isInTune (double cents, double toleranceCents)
{
    // Judged on the value shown, with one decimal.
    return std::round (std::abs (cents) * 10.0) / 10.0 <= toleranceCents + 1.0e-9;
}

juce::String heading (const AudioFileDescription& file, const ReportStyle& style)
{
    const bool english = style.english;
    // The sample rate is rounded to whole hertz, so 44100.0 reads 44100 or 44,100 depending on
    // formatNumber.
    auto text = file.name + " (" + file.formatName + ", " + formatNumber (std::round (file.sampleRate), 0, english)
              + " Hz, " + channelsText (file, english) + ", " + formatTime (file.durationSeconds, english)
              + timeUnit (file.durationSeconds) + ", ";

    // The analysed part is named only when it is not the whole file; the 1e-9 margin keeps an end
    // equal to the duration from counting as a cut.
    if (file.startSeconds > 0.0 || file.endSeconds < file.durationSeconds - 1.0e-9)
    {
        // Both ends take the minutes form once the end reaches a minute, so 30 s to 90 s reads
        // 0:30.0 to 1:30.0 min.
        const bool minutes = file.endSeconds >= 60.0 - 0.005;
        text << toolText (ToolText::analysedPart, english,
                          { formatTime (file.startSeconds, english, minutes),
                            formatTime (file.endSeconds, english, minutes), timeUnit (file.endSeconds) });
    }

    // Note 69 is A4, named in the report's language.
    return text + noteName (69, english) + " = " + juce::String (style.a4) + " Hz)";
}

juce::String coarsePeriodWarning (const AudioFileDescription& file, bool english)
{
    if (! file.coarsePeriod)
        return {};

    return toolText (ToolText::coarsePeriod, english);
}

juce::String lowRateWarning (const AudioFileDescription& file, bool english)
{
    // Measured with harmonic tones 5 cents sharp on every semitone from A1
    // to C7, at the lowest rate of each band (from 32 kHz: within 0.4 ct).
    struct Band
    {
        double below;
        ToolText text;
    };

    static const Band bands[] = {
        { 10000.0, ToolText::lowRateBelow10k },
        { 14000.0, ToolText::lowRateBelow14k },
        { 20000.0, ToolText::lowRateBelow20k },
        { 32000.0, ToolText::lowRateBelow32k },
    };

    // The bands rise, and the first one the rate falls under wins: 8 kHz gets the below-10k text,
    // and from 32 kHz on no warning is given.
    for (const auto& band : bands)
        if (file.sampleRate < band.below)
            return toolText (ToolText::lowRate, english,
                             { formatNumber (file.sampleRate, 0, english), toolText (band.text, english) });

    return {};
}

juce::StringArray noteLines (const std::vector<HeldNote>& notes, const ReportStyle& style)
{
    const bool english = style.english;
    // The last note's end decides whether every row uses m:ss.s, so all time columns read alike.
    const bool anyMinutes = ! notes.empty() && notes.back().endSeconds >= 60.0 - 0.005;

    struct Columns
    {
        juce::String times, name, cents, frequency, range, drift, stable;
    };

    std::vector<Columns> rows;
    // Six widths cover the padded columns; the stable share comes last and needs none.
    int widths[6] = {};

    for (const auto& note : notes)
    {
        Columns c;
        c.times = formatTime (note.startSeconds, english, anyMinutes) + utf8 (u8"\u2013")
                + formatTime (note.endSeconds, english, anyMinutes) + (anyMinutes ? " min" : " s");
        c.name = noteName (note.note, english);
        c.cents = formatCents (note.centreCents, english);
        c.frequency = formatNumber (note.frequency, 2, english) + " Hz";
        // A plus sign appears only from 0.5 on, the point where the whole number is at least 1;
        // 2.6 reads +3 and 0.4 reads 0.
        auto signedWhole = [english] (double cents)
        { return (cents >= 0.5 ? "+" : "") + formatNumber (cents, 0, english); };
        c.range = signedWhole (note.lowestCents) + ".." + signedWhole (note.highestCents);
        c.drift = toolText (ToolText::drift, english, { signedWhole (note.driftCents) });
        c.stable = toolText (ToolText::stableShare, english,
                             { formatNumber (std::round (100.0 * note.stableShare), 0, english) });

        // Widths count characters, not bytes, so the columns line up with
        // the multi-byte sharps and minus signs.
        const juce::String* fields[] = { &c.times, &c.name, &c.cents, &c.frequency, &c.range, &c.drift };

        for (int i = 0; i < 6; ++i)
            widths[i] = juce::jmax (widths[i], fields[i]->length());

        // Rows are kept so that padding can wait until every width is known.
        rows.push_back (c);
    }

    juce::StringArray lines;

    // Times and names are padded on the right, the numeric columns on the left, so the numbers
    // line up at their ends.
    for (const auto& c : rows)
        lines.add ("  " + c.times.paddedRight (' ', widths[0]) + "   " + c.name.paddedRight (' ', widths[1]) + "  "
                   + c.cents.paddedLeft (' ', widths[2]) + "   " + c.frequency.paddedLeft (' ', widths[3]) + "   "
                   + c.range.paddedLeft (' ', widths[4]) + " ct   " + c.drift.paddedRight (' ', widths[5]) + "   "
                   + c.stable);

    return lines;
}

juce::String summary (const std::vector<HeldNote>& notes, const ReportStyle& style)
{
    const bool english = style.english;

    // An empty list returns a single line before the mean below could divide by zero.
    if (notes.empty())
        return "  " + toolText (ToolText::noHeldNotes, english);

    int inTune = 0;
    double absoluteSum = 0.0;

    for (const auto& note : notes)
    {
        inTune += isInTune (note.centreCents, style.toleranceCents) ? 1 : 0;
        absoluteSum += std::abs (note.centreCents);
    }

    const auto count = (int) notes.size();
    // The mean of absolute deviations: notes at +3 and -5 cents give 4.0.
    const auto meanDeviation = formatNumber (absoluteSum / count, 1, english);
    const auto tolerance = toleranceText (style.toleranceCents, english);

    // A separate text is used for a single note.
    return "  "
         + toolText (count == 1 ? ToolText::summaryOneNote : ToolText::summaryNotes, english,
                     { juce::String (count), juce::String (inTune), tolerance, meanDeviation });
}
} // namespace report

namespace json
{
juce::String quote (const juce::String& text)
{
    juce::String out ("\"");

    // The loop walks code points, not bytes, so multi-byte characters pass through whole.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '"' || c == '\\')
            out << "\\" << juce::String::charToString (c);
        else if (c < 0x20)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }

    return out + "\"";
}

juce::String fileObject (const AudioFileDescription& file, const std::vector<HeldNote>& notes,
                         const juce::StringArray& warnings, const ReportStyle& style)
{
    // %.9g gives back a float's value exactly; the fixed formats keep times and cents to set
    // decimals.
    auto number = [] (double value) { return printed ("%.9g", value); };
    auto fixed = [] (double value, const char* format) { return printed (format, value); };

    juce::String text;
    // The channel is written 1-based, or null when the mix was analysed.
    text << "{\"file\":" << quote (file.name) << ",\"format\":" << quote (file.formatName)
         << ",\"sample_rate_hz\":" << number (file.sampleRate) << ",\"channels\":" << file.numChannels
         << ",\"channel\":" << (file.channel >= 0 ? juce::String (file.channel + 1) : juce::String ("null"))
         << ",\"duration_s\":" << number (file.durationSeconds) << ",\"start_s\":" << number (file.startSeconds)
         << ",\"end_s\":" << number (file.endSeconds) << ",\"a4_hz\":" << style.a4
         << ",\"tolerance_cents\":" << number (style.toleranceCents) << ",\"notes\":[";

    int inTune = 0;
    double absoluteSum = 0.0;

    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        // The same isInTune as the text report, so both give the same in-tune count.
        const bool tuned = report::isInTune (n.centreCents, style.toleranceCents);
        inTune += tuned ? 1 : 0;
        absoluteSum += std::abs (n.centreCents);

        text << (i > 0 ? "," : "") << "{\"start_s\":" << fixed (n.startSeconds, "%.6f")
             << ",\"end_s\":" << fixed (n.endSeconds, "%.6f") << ",\"note\":" << n.note
             << ",\"name\":" << quote (noteName (n.note, true)) << ",\"frequency_hz\":" << number (n.frequency)
             << ",\"cents\":" << fixed (n.centreCents, "%.4f") << ",\"lowest_cents\":" << fixed (n.lowestCents, "%.4f")
             << ",\"highest_cents\":" << fixed (n.highestCents, "%.4f")
             << ",\"drift_cents\":" << fixed (n.driftCents, "%.4f")
             << ",\"stable_share\":" << fixed (n.stableShare, "%.4f") << ",\"readings\":" << n.readingCount
             << ",\"in_tune\":" << (tuned ? "true" : "false") << "}";
    }

    // With no notes the mean is null rather than a division by zero.
    text << "],\"summary\":{\"notes\":" << (int) notes.size() << ",\"in_tune\":" << inTune
         << ",\"mean_absolute_cents\":"
         << (notes.empty() ? juce::String ("null") : fixed (absoluteSum / (double) notes.size(), "%.4f"))
         << "},\"warnings\":[";

    for (int i = 0; i < warnings.size(); ++i)
        text << (i > 0 ? "," : "") << quote (warnings[i]);

    return text + "]}";
}

// A failed file carries only its name and the reason.
juce::String failedFileObject (const juce::String& name, const juce::String& error)
{
    return "{\"file\":" + quote (name) + ",\"error\":" + quote (error) + "}";
}
} // namespace json

juce::String toAscii (const juce::String& text)
{
    struct Replacement
    {
        juce::juce_wchar from;
        const char* to;
    };

    // Characters outside this table and outside ASCII become "?".
    static const Replacement replacements[] = {
        { 0x266f, "#" }, { 0x2212, "-" }, { 0x2013, "-" }, { 0x2014, "-" }, { 0x00b1, "+/-" },
        { 0x00e1, "a" }, { 0x00e9, "e" }, { 0x00ed, "i" }, { 0x00f3, "o" }, { 0x00fa, "u" },
        { 0x00f1, "n" }, { 0x00fc, "u" }, { 0x00c1, "A" }, { 0x00c9, "E" }, { 0x00cd, "I" },
        { 0x00d3, "O" }, { 0x00da, "U" }, { 0x00d1, "N" }, { 0x00bf, "?" }, { 0x00a1, "!" },
    };

    juce::String out;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // ASCII characters are copied unchanged.
        if (c < 0x80)
        {
            out << juce::String::charToString (c);
            continue;
        }

        const char* replacement = "?";

        for (const auto& r : replacements)
            if (r.from == c)
                replacement = r.to;

        out << replacement;
    }

    return out;
}
