/*
 * Turns the analysis tool's argument list into AnalyseOptions and builds its help text.
 * parseAnalyseArguments hands the list to an ArgumentReader, which walks it once and sends each
 * option by name to a reader. That reader takes the value inline or from the next argument, checks
 * it with the small parsers here and stores it. The first usage error stops the walk; checks
 * across options run only after the whole list is read. Errors are made in both languages, and the
 * language is chosen once every argument has been seen.
 */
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
    // Placeholders are filled before fillIn in say, so a user-supplied value containing "<L>" is
    // left as typed.
    return text.replace ("<L>", juce::String (lowestA4))
        .replace ("<H>", juce::String (highestA4))
        .replace ("<D>", juce::String (defaultA4));
}

bool parseA4 (const juce::String& text, int& a4)
{
    // At most three digits, so an overlong string is refused before getIntValue can overflow.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;

    a4 = text.getIntValue();
    return a4 >= lowestA4 && a4 <= highestA4;
}

bool isDecimal (const juce::String& text)
{
    // Accepts "1.", ".5" and "12.25" but refuses "." and "1.2.3" (first and last dot differ); with
    // no '-' allowed, negatives never pass.
    return text.isNotEmpty() && text.containsOnly ("0123456789.")
        && text.indexOfChar ('.') == text.lastIndexOfChar ('.') && text != ".";
}

/** The text in both languages, with its values filled in (A4's range first). */
Bilingual say (ToolText id, std::initializer_list<juce::String> values = {})
{
    return { fillIn (fillA4 (toolText (id, true)), values), fillIn (fillA4 (toolText (id, false)), values) };
}
} // namespace

// toleranceCents has no default in its declaration, so it is set here from the note rule's in-tune
// limit.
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

    // "1:15.5" splits into "1" and "15.5", giving 60 + 15.5 = 75.5 seconds; a second colon leaves
    // ':' in rest and isDecimal refuses it.
    const auto minutes = text.substring (0, colon), rest = text.substring (colon + 1);

    // Seconds of 60 or more are refused after a colon, so "1:60" fails while "120" alone is
    // accepted.
    if (minutes.isEmpty() || ! minutes.containsOnly ("0123456789") || ! isDecimal (rest)
        || rest.getDoubleValue() >= 60.0)
        return false;

    seconds = minutes.getIntValue() * 60.0 + rest.getDoubleValue();
    return true;
}

namespace
{
/** A count given on the command line: 1 to 9999. */
bool parseCount (const juce::String& text, int& count)
{
    // "0000" passes the length and digit tests but reads as 0, so the lower bound still refuses
    // it.
    if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789") || text.getIntValue() < 1)
        return false;

    count = text.getIntValue();
    return true;
}

/** Reads the arguments in order into options and files. --a4 442 and
    --a4=442 are both accepted, likewise for every option that takes a
    value. A usage error ends the reading. */
class ArgumentReader
{
public:
    explicit ArgumentReader (const juce::StringArray& argumentList) : arguments (argumentList) {}

    ParsedArguments read()
    {
        bool optionsEnded = false;

        // index is a member so takeValue can step past a value given as the next argument: for
        // "--a4 442", "442" is consumed and never seen as a file.
        for (index = 0; index < arguments.size(); ++index)
        {
            const auto& argument = arguments[index];

            // A lone "-" names standard input, and after "--" even "-x" is taken as a file name.
            if (optionsEnded || ! argument.startsWith ("-") || argument == "-")
            {
                options().files.add (argument);
                continue;
            }

            if (argument == "--")
            {
                optionsEnded = true;
                continue;
            }

            // For "--a4=442" name is "--a4"; inlineValue records that a value came with it, even
            // an empty one.
            name = argument.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = argument.containsChar ('=');
            auto error = readOption (argument);

            if (! error.isEmpty())
                return failed (std::move (error));
        }

        auto error = checkTogether();
        return error.isEmpty() ? parsed : failed (std::move (error));
    }

private:
    AnalyseOptions& options() { return parsed.options; }

    /** The option `argument` names; its usage error, or empty. */
    Bilingual readOption (const juce::String& argument)
    {
        // Flag options given with "=", such as "--help=1", match no branch and end as an unknown
        // option quoting the whole argument.
        if ((name == "--help" || name == "-h") && ! inlineValue)
            options().help = true;
        else if (name == "--version" && ! inlineValue)
            options().version = true;
        else if ((name == "--csv" || name == "--json") && ! inlineValue)
            return readOutputKind();
        else if (name == "--a4")
            return readValue (
                ToolText::valueA4, [this] { return parseA4 (value, options().a4); }, ToolText::badA4);
        else if (name == "--tolerance")
            return readValue (
                ToolText::valueTolerance, [this] { return readTolerance(); }, ToolText::badTolerance);
        else if (name == "--start" || name == "--end")
            return readTime();
        else if (name == "--channel")
            return readValue (
                ToolText::valueChannel, [this] { return readChannel(); }, ToolText::badChannel);
        else if (name == "--jobs")
            return readValue (
                ToolText::valueJobs, [this] { return parseCount (value, options().jobs); }, ToolText::badJobs);
        else if (name == "--plot")
            return readPlot();
        else if (name == "--lang")
            return readValue (
                ToolText::valueLang, [this] { return readLanguage(); }, ToolText::badLang);
        else
            return say (ToolText::unknownOption, { argument });

        // Flag options and the successful readers return an empty message, which read takes as no
        // error.
        return {};
    }

    /** Takes the option's value, inline or the next argument; false when
        there is none. */
    bool takeValue()
    {
        if (inlineValue)
        {
            // Text after the first '=' only, so "--plot=a=b.png" gives "a=b.png".
            value = arguments[index].fromFirstOccurrenceOf ("=", false, false);
            return true;
        }

        // An option taking a value as the last argument has nothing to take.
        if (index + 1 >= arguments.size())
            return false;

        value = arguments[++index];
        return true;
    }

    /** The option's value, read by `use`: needsValue without one, `bad` with
        the value when `use` refuses it. */
    template <typename Use> Bilingual readValue (ToolText what, Use use, ToolText bad)
    {
        if (! takeValue())
            return needsValue (what);

        // The refused value is quoted in the message, in both languages.
        return use() ? Bilingual() : say (bad, { value });
    }

    Bilingual needsValue (ToolText what) const
    {
        return { toolText (ToolText::needsValue, true, { name, fillA4 (toolText (what, true)) }),
                 toolText (ToolText::needsValue, false, { name, fillA4 (toolText (what, false)) }) };
    }

    Bilingual readOutputKind()
    {
        const auto kind = name == "--csv" ? OutputKind::csv : OutputKind::json;

        // Repeating the same kind is allowed; asking for both csv and json is an error, since
        // report is the only starting value.
        if (options().output != OutputKind::report && options().output != kind)
            return say (ToolText::csvAndJson);

        options().output = kind;
        return {};
    }

    bool readTolerance()
    {
        // Zero to 50 cents inclusive; "0" is accepted.
        if (! isDecimal (value) || value.getDoubleValue() > maximumToleranceCents)
            return false;

        options().toleranceCents = value.getDoubleValue();
        return true;
    }

    Bilingual readTime()
    {
        double seconds = 0.0;

        if (! takeValue())
            return needsValue (ToolText::valueTime);

        // Both the option's name and its value are quoted, so the message tells --start from
        // --end.
        if (! parseTime (value, seconds))
            return say (ToolText::badTime, { name, value });

        (name == "--start" ? options().startSeconds : options().endSeconds) = seconds;
        return {};
    }

    bool readChannel()
    {
        int number = 0;

        if (! parseCount (value, number))
            return false;

        // Channels are typed from 1, stored from 0: "2" becomes 1.
        options().channel = number - 1;
        return true;
    }

    Bilingual readPlot()
    {
        // "--plot=" gives an empty value and is treated as missing rather than as a bad name.
        if (! takeValue() || value.isEmpty())
            return needsValue (ToolText::valuePlot);

        if (! value.endsWithIgnoreCase (".png"))
            return say (ToolText::badPlotName, { value });

        options().plotFile = value;
        return {};
    }

    bool readLanguage()
    {
        // Exact lowercase codes only; "EN" is refused.
        if (value != "es" && value != "en")
            return false;

        options().english = (value == "en");
        return true;
    }

    /** The usage error of options and files that do not go together. */
    Bilingual checkTogether()
    {
        const auto& files = options().files;

        // endSeconds stays -1 unless given, so only a given end is compared: --start 10 --end 5
        // fails, as does --end 10 --start 10.
        if (options().endSeconds >= 0.0 && options().endSeconds <= options().startSeconds)
            return say (ToolText::endBeforeStart);

        // --help and --version need no files.
        if (files.isEmpty() && ! options().help && ! options().version)
            return say (ToolText::noFile);

        // Two readers of one standard input would each get part of it.
        const auto firstStandardInput = files.indexOf ("-");

        // The second search begins after the first "-", so only a repeat is caught.
        if (firstStandardInput >= 0 && files.indexOf ("-", false, firstStandardInput + 1) >= 0)
            return say (ToolText::standardInputTwice);

        // One plot file would be shared by several analyses.
        if (options().plotFile.isNotEmpty() && files.size() > 1)
            return say (ToolText::plotOneFile);

        return {};
    }

    /** The result with its error, reported in the language asked for
        anywhere on the line, also after the argument that failed. */
    ParsedArguments failed (Bilingual message)
    {
        for (int j = 0; j < arguments.size(); ++j)
        {
            // Every argument is scanned, so a --lang after the failing argument still chooses the
            // language; when several are given, the last valid one wins.
            const auto language = arguments[j] == "--lang" ? arguments[j + 1]
                                : arguments[j].startsWith ("--lang=")
                                    ? arguments[j].fromFirstOccurrenceOf ("=", false, false)
                                    : juce::String();

            if (language == "en" || language == "es")
                options().english = (language == "en");
        }

        parsed.error = std::move (message);
        return parsed;
    }

    // Held by reference: the list must outlive the reader, as it does within
    // parseAnalyseArguments.
    const juce::StringArray& arguments;
    ParsedArguments parsed;
    int index = 0;
    juce::String name, value; // the option being read, and its value
    bool inlineValue = false;
};
} // namespace

ParsedArguments parseAnalyseArguments (const juce::StringArray& arguments)
{
    return ArgumentReader (arguments).read();
}

namespace
{
juce::String fillRuleNumbers (const juce::String& text)
{
    using namespace noterule;
    // Seconds become whole milliseconds for the text: 0.25 becomes "250".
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
    // Rule numbers are filled first, then the A4 range.
    return fillA4 (fillRuleNumbers (toolText (ToolText::help, english)));
}
