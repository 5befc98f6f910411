// orvintal-analyse: the plug-in's tuner on audio files, for batch jobs and
// machines without a display.
#include "AnalyseOptions.h"
#include "FileAnalysis.h"
#include "NoteTracker.h"
#include "ReportText.h"
#include "editor/LanguageSetting.h"

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
constexpr const char* programName = "orvintal-analyse";

// Below this much audio a file is analysed too quickly for progress to help.
constexpr double progressMinimumSeconds = 30.0;

void writeOut (const juce::String& line)
{
    std::fputs (line.toRawUTF8(), stdout);
    std::fputc ('\n', stdout);
}

void writeError (const juce::String& line)
{
    std::fflush (stdout);
    std::fputs ((juce::String (programName) + ": " + line).toRawUTF8(), stderr);
    std::fputc ('\n', stderr);
}

/** Shows "name: 42 %" on the terminal, rewriting the same line. */
class ProgressLine
{
public:
    ProgressLine (const juce::String& fileName, bool enabled)
        : name (fileName), active (enabled)
    {
    }

    ~ProgressLine() { clear(); }

    void start (double durationSeconds)
    {
        active = active && durationSeconds >= progressMinimumSeconds;
    }

    void update (double fraction)
    {
        if (! active)
            return;

        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

        if (percent == lastPercent)
            return;

        lastPercent = percent;
        const auto text = "\r" + name + ": " + juce::String (percent) + " %";
        shownLength = text.length();
        std::fputs (text.toRawUTF8(), stderr);
        std::fflush (stderr);
    }

    void clear()
    {
        if (shownLength == 0)
            return;

        std::fputs (("\r" + juce::String::repeatedString (" ", shownLength) + "\r").toRawUTF8(), stderr);
        std::fflush (stderr);
        shownLength = 0;
    }

private:
    juce::String name;
    bool active;
    int lastPercent = -1;
    int shownLength = 0;
};

/** Analyses one file and prints its CSV table or report. Returns false when
    the file failed; its error line is already on stderr. */
bool analyseOne (const juce::String& name, const AnalyseOptions& options, bool english, bool showName,
                 bool& anythingPrinted)
{
    ProgressLine progress (name, isatty (STDERR_FILENO) != 0);
    std::unique_ptr<NoteTracker> tracker;
    juce::StringArray lines;   // report lines are printed only once the file has been read whole

    // A blank line between the outputs of several files; failed files print
    // nothing on stdout.
    auto beginOutput = [&anythingPrinted]
    {
        if (anythingPrinted)
            writeOut ({});

        anythingPrinted = true;
    };

    FileAnalysisCallbacks callbacks;
    callbacks.opened = [&] (const AudioFileDescription& description, double secondsPerReading)
    {
        progress.start (description.durationSeconds);

        if (options.csv)
        {
            beginOutput();

            if (showName)
                writeOut ("# " + name);

            writeOut (csv::header());
        }
        else
        {
            tracker = std::make_unique<NoteTracker> (secondsPerReading);
            lines.add (report::heading (description, options.a4, english));
        }
    };
    callbacks.reading = [&] (const AnalysedReading& reading)
    {
        if (options.csv)
        {
            progress.clear();
            writeOut (csv::row (reading));
        }
        else
        {
            tracker->add (reading);
        }
    };
    callbacks.progress = [&] (double fraction) { progress.update (fraction); };
    callbacks.warning = [&] (const juce::String& text)
    {
        progress.clear();
        writeError (name + ": warning: " + text);
    };

    AnalysisSettings settings;
    settings.a4 = options.a4;
    const auto error = analyseAudioFile (name, name, settings, callbacks);
    progress.clear();

    if (error.isNotEmpty())
    {
        writeError (name + ": " + error);
        return false;
    }

    if (! options.csv)
    {
        const auto notes = tracker->finish();

        for (const auto& note : notes)
            lines.add (report::noteLine (note, english));

        lines.add (report::summary (notes, english));
        beginOutput();

        for (const auto& line : lines)
            writeOut (line);
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseAnalyseArguments (arguments);

    if (! parsed.ok())
    {
        writeError (parsed.error + " (see --help)");
        return 2;
    }

    const auto& options = parsed.options;

    if (options.help)
    {
        std::fputs (analyseHelpText().toRawUTF8(), stdout);
        return 0;
    }

    if (options.version)
    {
        writeOut (juce::String (programName) + " " + ORVINTAL_VERSION_TEXT);
        return 0;
    }

    const bool english = options.english.has_value() ? *options.english : isEnglish();
    const bool several = options.files.size() > 1;
    bool allAnalysed = true, anythingPrinted = false;

    for (const auto& name : options.files)
        allAnalysed = analyseOne (name, options, english, several, anythingPrinted) && allAnalysed;

    std::fflush (stdout);
    return allAnalysed ? 0 : 1;
}
