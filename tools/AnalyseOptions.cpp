#include "AnalyseOptions.h"

#include "NoteTracker.h"
#include "ToolTexts.h"
#include "model/NoteLogic.h"

namespace
{
constexpr double maximumToleranceCents = 50.0; // half a semitone: every note would be in tune

/** The text with <L>, <H> and <D> written as the plug-in's lowest, highest
    and default A4. */
juce::String fillA4 (const juce::String& text)
{
    return text.replace ("<L>", juce::String (lowestA4))
        .replace ("<H>", juce::String (highestA4))
        .replace ("<D>", juce::String (defaultA4));
}

bool parseA4 (const juce::String& text, int& a4)
{
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;

    a4 = text.getIntValue();
    return a4 >= lowestA4 && a4 <= highestA4;
}

bool isDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789.")
        && text.indexOfChar ('.') == text.lastIndexOfChar ('.') && text != ".";
}

/** The text in both languages, with its values filled in (A4's range first). */
Bilingual say (ToolText id, std::initializer_list<juce::String> values = {})
{
    return { fillIn (fillA4 (toolText (id, true)), values), fillIn (fillA4 (toolText (id, false)), values) };
}
} // namespace

AnalyseOptions::AnalyseOptions() : toleranceCents (inTuneLimitCents) {}

bool parseTime (const juce::String& text, double& seconds)
{
    const auto colon = text.indexOfChar (':');

    if (colon < 0)
    {
        if (! isDecimal (text))
            return false;

        seconds = text.getDoubleValue();
        return true;
    }

    const auto minutes = text.substring (0, colon), rest = text.substring (colon + 1);

    if (minutes.isEmpty() || ! minutes.containsOnly ("0123456789") || ! isDecimal (rest)
        || rest.getDoubleValue() >= 60.0)
        return false;

    seconds = minutes.getIntValue() * 60.0 + rest.getDoubleValue();
    return true;
}

ParsedArguments parseAnalyseArguments (const juce::StringArray& arguments)
{
    ParsedArguments parsed;
    auto& options = parsed.options;
    bool optionsEnded = false;

    // An error is reported in the language asked for anywhere on the line,
    // also after the argument that failed.
    auto fail = [&parsed, &arguments] (Bilingual message)
    {
        for (int j = 0; j < arguments.size(); ++j)
        {
            const auto value = arguments[j] == "--lang" ? arguments[j + 1]
                             : arguments[j].startsWith ("--lang=")
                                 ? arguments[j].fromFirstOccurrenceOf ("=", false, false)
                                 : juce::String();

            if (value == "en" || value == "es")
                parsed.options.english = (value == "en");
        }

        parsed.error = std::move (message);
        return parsed;
    };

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

        // --a4 442 and --a4=442 are both accepted, likewise for every option
        // that takes a value.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        juce::String value;
        const bool inlineValue = argument.containsChar ('=');

        auto takeValue = [&]() -> bool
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

        auto needsValue = [&] (ToolText what)
        {
            return Bilingual { toolText (ToolText::needsValue, true, { name, fillA4 (toolText (what, true)) }),
                               toolText (ToolText::needsValue, false, { name, fillA4 (toolText (what, false)) }) };
        };

        if ((name == "--help" || name == "-h") && ! inlineValue)
        {
            options.help = true;
        }
        else if (name == "--version" && ! inlineValue)
        {
            options.version = true;
        }
        else if ((name == "--csv" || name == "--json") && ! inlineValue)
        {
            const auto kind = name == "--csv" ? OutputKind::csv : OutputKind::json;

            if (options.output != OutputKind::report && options.output != kind)
                return fail (say (ToolText::csvAndJson));

            options.output = kind;
        }
        else if (name == "--a4")
        {
            if (! takeValue())
                return fail (needsValue (ToolText::valueA4));

            if (! parseA4 (value, options.a4))
                return fail (say (ToolText::badA4, { value }));
        }
        else if (name == "--tolerance")
        {
            if (! takeValue())
                return fail (needsValue (ToolText::valueTolerance));

            if (! isDecimal (value) || value.getDoubleValue() > maximumToleranceCents)
                return fail (say (ToolText::badTolerance, { value }));

            options.toleranceCents = value.getDoubleValue();
        }
        else if (name == "--start" || name == "--end")
        {
            double seconds = 0.0;

            if (! takeValue())
                return fail (needsValue (ToolText::valueTime));

            if (! parseTime (value, seconds))
                return fail (say (ToolText::badTime, { name, value }));

            (name == "--start" ? options.startSeconds : options.endSeconds) = seconds;
        }
        else if (name == "--channel")
        {
            if (! takeValue())
                return fail (needsValue (ToolText::valueChannel));

            if (value.isEmpty() || value.length() > 4 || ! value.containsOnly ("0123456789") || value.getIntValue() < 1)
                return fail (say (ToolText::badChannel, { value }));

            options.channel = value.getIntValue() - 1;
        }
        else if (name == "--jobs")
        {
            if (! takeValue())
                return fail (needsValue (ToolText::valueJobs));

            if (value.isEmpty() || value.length() > 4 || ! value.containsOnly ("0123456789") || value.getIntValue() < 1)
                return fail (say (ToolText::badJobs, { value }));

            options.jobs = value.getIntValue();
        }
        else if (name == "--plot")
        {
            if (! takeValue() || value.isEmpty())
                return fail (needsValue (ToolText::valuePlot));

            if (! value.endsWithIgnoreCase (".png"))
                return fail (say (ToolText::badPlotName, { value }));

            options.plotFile = value;
        }
        else if (name == "--lang")
        {
            if (! takeValue())
                return fail (needsValue (ToolText::valueLang));

            if (value != "es" && value != "en")
                return fail (say (ToolText::badLang, { value }));

            options.english = (value == "en");
        }
        else
        {
            return fail (say (ToolText::unknownOption, { argument }));
        }
    }

    if (options.endSeconds >= 0.0 && options.endSeconds <= options.startSeconds)
        return fail (say (ToolText::endBeforeStart));

    if (options.files.isEmpty() && ! options.help && ! options.version)
        return fail (say (ToolText::noFile));

    // Two readers of one standard input would each get part of it.
    const auto firstStandardInput = options.files.indexOf ("-");

    if (firstStandardInput >= 0 && options.files.indexOf ("-", false, firstStandardInput + 1) >= 0)
        return fail (say (ToolText::standardInputTwice));

    if (options.plotFile.isNotEmpty() && options.files.size() > 1)
        return fail (say (ToolText::plotOneFile));

    return parsed;
}

namespace
{
juce::String fillRuleNumbers (const juce::String& text)
{
    using namespace noterule;
    auto ms = [] (double seconds) { return juce::String (juce::roundToInt (seconds * 1000.0)); };

    return text.replace ("PAUSE", ms (pauseSeconds))
        .replace ("RISE", juce::String (attackRiseDb, 0))
        .replace ("LOOKBACK", juce::String (attackLookBackReadings))
        .replace ("WINDOW", ms (centreWindowSeconds))
        .replace ("SWITCH", juce::String (switchSemitones, 1))
        .replace ("MINIMUM", ms (minimumNoteSeconds))
        .replace ("ATTACKDELAY", juce::String (attackDelayReadings))
        .replace ("LEVELSPAN", ms (levelWindowSeconds))
        .replace ("TREMOLO", ms (tremoloLookBackSeconds))
        .replace ("JOIN", ms (attackJoinSeconds))
        .replace ("TOLERANCE", juce::String (inTuneLimitCents, 1));
}

} // namespace

juce::String analyseHelpText (bool english)
{
    return fillA4 (fillRuleNumbers (toolText (ToolText::help, english)));
}
