#include "AnalyseOptions.h"

#include "NoteTracker.h"

namespace
{
constexpr int minimumA4 = 415, maximumA4 = 466;   // Hz, the plug-in's A4 range

bool parseA4 (const juce::String& text, int& a4)
{
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;

    a4 = text.getIntValue();
    return a4 >= minimumA4 && a4 <= maximumA4;
}
} // namespace

ParsedArguments parseAnalyseArguments (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    auto& options = parsed.options;
    bool optionsEnded = false;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
        {
            options.files.add (argument);
            continue;
        }

        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        // --a4 442 and --a4=442 are both accepted, likewise for --lang.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        juce::String value;
        const bool inlineValue = argument.containsChar ('=');

        auto takeValue = [&] () -> bool
        {
            if (inlineValue)
            {
                value = argument.fromFirstOccurrenceOf ("=", false, false);
                return true;
            }

            if (i + 1 >= arguments.size())
                return false;

            value = arguments[++i];
            return true;
        };

        if ((name == "--help" || name == "-h") && ! inlineValue)
        {
            options.help = true;
        }
        else if (name == "--version" && ! inlineValue)
        {
            options.version = true;
        }
        else if (name == "--csv" && ! inlineValue)
        {
            options.csv = true;
        }
        else if (name == "--a4")
        {
            if (! takeValue())
                return { options, "--a4 needs a value in Hz" };

            if (! parseA4 (value, options.a4))
                return { options, "--a4 must be a whole number of Hz from 415 to 466, not '" + value + "'" };
        }
        else if (name == "--lang")
        {
            if (! takeValue())
                return { options, "--lang needs a value: es or en" };

            if (value != "es" && value != "en")
                return { options, "--lang must be es or en, not '" + value + "'" };

            options.english = (value == "en");
        }
        else
        {
            return { options, "unknown option '" + argument + "'" };
        }
    }

    if (options.files.isEmpty() && ! options.help && ! options.version)
        return { options, "no audio file given" };

    return parsed;
}

juce::String analyseHelpText()
{
    const auto blipMs = juce::String (juce::roundToInt (blipSeconds * 1000.0));

    return juce::String (juce::CharPointer_UTF8 (
               "Usage: orvintal-analyse [options] FILE...\n"
               "\n"
               "Runs audio files through the ORVINTAL tuner's own analysis and prints a\n"
               "tuning report, or one CSV row per reading.\n"
               "\n"
               "Files: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo (a stereo file is\n"
               "analysed as the mean of its two channels; channels after the second are\n"
               "ignored, as in the plug-in), sample rates from 8000 to 768000 Hz.\n"
               "\n"
               "Options:\n"
               "  --csv        one row per reading instead of the report, with the header\n"
               "               time_s,frequency_hz,confidence,state,note,cents\n"
               "               time_s: time of the sample that completed the reading's\n"
               "               analysis frame, in seconds from the start of the file;\n"
               "               frequency_hz 0 means no pitch; state is NoPitch, Unstable or\n"
               "               Stable; note (letters and octave, e.g. C\u266f4) and cents\n"
               "               against A4 are empty when there is no pitch. Numbers use a\n"
               "               decimal point. With several files, each table is preceded\n"
               "               by a line '# FILE'.\n"
               "  --a4 HZ      reference pitch, a whole number from 415 to 466 (default 440)\n"
               "  --lang es|en language of the report (default: the plug-in's setting)\n"
               "  --help       this text\n"
               "  --version    the version number\n"
               "\n"
               "The report lists one line per held note: start and end time, the note,\n"
               "the median deviation in cents against A4, and the share of its readings\n"
               "that were stable; then how many notes lie within \u00b13 cents (the\n"
               "plug-in's in-tune band, judged on the value shown) and the mean absolute\n"
               "deviation of all notes.\n"
               "\n"
               "Held notes and blips:\n"
               "  1. A run is a sequence of consecutive readings that are STABLE\n"
               "     (confidence 0.6 or more) or UNSTABLE (0.2 or more) and all name the\n"
               "     same note; a NO PITCH reading or another note ends it.\n"
               "  2. A run shorter than BLIP ms (its number of readings times the time\n"
               "     between readings, about 10.7 ms at 48 kHz) is a blip and is dropped.\n"
               "  3. A run that follows a kept run of the same note after a gap shorter\n"
               "     than BLIP ms (NO PITCH readings or dropped blips) is merged into it.\n"
               "  Times are those of the first and last readings of the merged note; the\n"
               "  median and the stable share are taken over its readings.\n"
               "\n"
               "Exit status: 0 when every file was analysed, 1 when any file failed (the\n"
               "others are still analysed), 2 for a usage error.\n"))
        .replace ("BLIP", blipMs);
}
