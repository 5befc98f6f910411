#include "ReportText.h"

#include "editor/NoteLogic.h"
#include "look/Palette.h"

#include <cmath>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String pick (bool english, const char* englishText, const char* spanishText)
{
    return utf8 (english ? englishText : spanishText);
}

juce::String channelsText (int numChannels, bool english)
{
    if (numChannels == 1)
        return "mono";

    if (numChannels == 2)
        return pick (english, "stereo", u8"est\u00e9reo");

    return juce::String (numChannels) + pick (english, " channels", " canales");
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
    static const char* const stateNames[] = { "NoPitch", "Unstable", "Stable" };
    const auto state = stabilityOf (reading.frequency, reading.confidence);

    // juce::String (double, places) writes C notation whatever the locale.
    auto text = juce::String (reading.timeSeconds, 6) + ","
              + juce::String ((double) reading.frequency, 3) + ","
              + juce::String ((double) reading.confidence, 4) + ","
              + stateNames[(int) state] + ",";

    if (reading.frequency > 0.0f)
    {
        const auto [note, cents] = noteFromFrequency ((double) reading.frequency, reading.a4);
        text << noteName (note, true) << "," << juce::String (cents, 2);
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
juce::String formatCents (double cents)
{
    // The same threshold as the display: a value that shows as 0,0 gets no sign.
    return (cents >= 0.05 ? "+" : "") + formatDecimal (cents, 1) + " ct";
}

bool isInTune (double cents, double toleranceCents)
{
    // Judged on the value shown, with one decimal.
    return std::round (std::abs (cents) * 10.0) / 10.0 <= toleranceCents + 1.0e-9;
}

juce::String heading (const AudioFileDescription& file, int a4, bool english)
{
    return file.name + " (" + file.formatName + ", "
         + formatDecimal (std::round (file.sampleRate), 0) + " Hz, "
         + channelsText (file.numChannels, english) + ", "
         + formatDecimal (file.durationSeconds, 2) + " s, "
         + noteName (69, english) + " = " + juce::String (a4) + " Hz)";
}

juce::String noteLine (const HeldNote& note, bool english)
{
    const auto times = formatDecimal (note.startSeconds, 2) + utf8 (u8"\u2013")
                     + formatDecimal (note.endSeconds, 2) + " s";
    const auto stable = pick (english, "stable ", "estable ")
                      + formatDecimal (std::round (100.0 * note.stableShare), 0) + " %";

    // Padding counts characters, not bytes, so the columns line up with the
    // multi-byte sharps and minus signs.
    return "  " + times.paddedRight (' ', 16)
         + noteName (note.note, english).paddedRight (' ', 6)
         + formatCents (note.centreCents).paddedLeft (' ', 10)
         + "   " + stable;
}

juce::String summary (const std::vector<HeldNote>& notes, bool english)
{
    if (notes.empty())
        return "  " + pick (english, "no held notes found", "no se ha encontrado ninguna nota sostenida");

    int inTune = 0;
    double absoluteSum = 0.0;

    for (const auto& note : notes)
    {
        inTune += isInTune (note.centreCents, inTuneLimitCents) ? 1 : 0;
        absoluteSum += std::abs (note.centreCents);
    }

    const auto count = (int) notes.size();
    const auto meanDeviation = formatDecimal (absoluteSum / count, 1);

    if (english)
        return "  " + juce::String (count) + (count == 1 ? " note, " : " notes, ")
             + juce::String (inTune) + utf8 (u8" within \u00b13 ct, mean absolute deviation ")
             + meanDeviation + " ct";

    return "  " + juce::String (count) + (count == 1 ? " nota, " : " notas, ")
         + juce::String (inTune) + utf8 (u8" dentro de \u00b13 ct, desviaci\u00f3n absoluta media ")
         + meanDeviation + " ct";
}
} // namespace report
