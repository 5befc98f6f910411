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

juce::String heldNoteRuleText()
{
    using namespace noterule;
    auto ms = [] (double seconds) { return juce::String (juce::roundToInt (seconds * 1000.0)); };

    return juce::String (juce::CharPointer_UTF8 (
               "How readings become held notes:\n"
               "  1. Phrases. Readings of confidence 0.2 or more carry a pitch. A phrase\n"
               "     ends where PAUSE ms pass without one, and at every attack: the\n"
               "     level of the sound (measured by the tool on the analysed mix) rising\n"
               "     RISE dB or more above the quietest of the last LOOKBACK readings,\n"
               "     as a pluck, bow change or tongued note does even while the old note\n"
               "     still sounds. A re-plucked note therefore starts a new line.\n"
               "  2. Centre. Within a phrase, the centre of the pitch at each reading is\n"
               "     its mean over time WINDOW ms either side (within the phrase; readings\n"
               "     more than 1.5 semitones from the median count as at that distance,\n"
               "     and the first note is the one nearest the mean of the phrase's first\n"
               "     half second). The note changes\n"
               "     when the centre moves more than SWITCH semitones from the note it\n"
               "     names, so vibrato of up to a semitone each way (4 to 8 Hz) stays one\n"
               "     note, and a steady pitch near the border of two notes stays on one.\n"
               "  3. Length. A stretch of a note shorter than MINIMUM ms joins the\n"
               "     neighbouring note closest in pitch; a phrase shorter than that is\n"
               "     dropped as a blip. A pitch reading describes the analysis frame that\n"
               "     ends at it, so a phrase begins ATTACKDELAY readings after its attack.\n"
               "  Each note is reported with the centre of its pitch: the median over\n"
               "  whole vibrato cycles (from the first to the last time the pitch rises\n"
               "  through its median), else the plain median. Its lowest and highest\n"
               "  cents are the 5th and 95th percentiles of its readings; its drift is\n"
               "  the change of a straight line fitted to its pitch, from start to end\n"
               "  (with vibrato: the line through the centres of its first and last\n"
               "  whole cycles).\n"
               "\n"
               "What the tool cannot do:\n"
               "  - one note at a time: chords and double stops give a wrong note, which\n"
               "    may even read as stable;\n"
               "  - low acoustic-guitar strings whose fundamental is weak may read an\n"
               "    octave up;\n"
               "  - pitches from 29 to 2050 Hz only;\n"
               "  - a legato run of notes shorter than about a quarter of a second each,\n"
               "    without attacks, may be read as fewer notes.\n"))
        .replace ("PAUSE", ms (pauseSeconds))
        .replace ("RISE", juce::String (attackRiseDb, 0))
        .replace ("LOOKBACK", juce::String (attackLookBackReadings))
        .replace ("WINDOW", ms (centreWindowSeconds))
        .replace ("SWITCH", juce::String (switchSemitones, 1))
        .replace ("MINIMUM", ms (minimumNoteSeconds))
        .replace ("ATTACKDELAY", juce::String (attackDelayReadings));
}

juce::String analyseHelpText()
{
    return juce::String (juce::CharPointer_UTF8 (
               "Usage: orvintal-analyse [options] FILE...\n"
               "\n"
               "Runs audio files through the ORVINTAL tuner's own analysis and prints a\n"
               "tuning report, or one CSV row per reading.\n"
               "\n"
               "Options:\n"
               "  --csv        one row per reading instead of the report, with the header\n"
               "               time_s,frequency_hz,confidence,state,note,cents\n"
               "  --a4 HZ      reference pitch, a whole number from 415 to 466 (default 440)\n"
               "  --lang es|en language of the report (default: the plug-in's setting)\n"
               "  --help       this text\n"
               "  --version    the version number\n"
               "\n"
               "HELD_NOTES"
               "\n"
               "Exit status: 0 when every file was analysed, 1 when any file failed (the\n"
               "others are still analysed), 2 for a usage error.\n"))
        .replace ("HELD_NOTES", heldNoteRuleText());
}
