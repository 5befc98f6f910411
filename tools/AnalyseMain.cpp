// orvintal-analyse: the plug-in's tuner on audio files, for batch jobs and
// machines without a display. Files are analysed in parallel, one per core,
// and printed in the order given, each as soon as the ones before it are.
#include "AnalyseOptions.h"
#include "FileAnalysis.h"
#include "NoteTracker.h"
#include "PitchPlot.h"
#include "ReportText.h"
#include "ToolTexts.h"
#include "model/LanguageSetting.h"

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <deque>
#include <langinfo.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace
{
constexpr const char* programName = "orvintal-analyse";
constexpr int interruptedStatus = 130; // 128 + SIGINT, as shells report it

// Below this much audio a file is analysed too quickly for progress to help.
constexpr double progressMinimumSeconds = 30.0;

std::atomic<bool> interrupted { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void onInterrupt (int)
{
    interrupted.store (true);
}

/** Whether a stream is a terminal that cannot show UTF-8: then the signs
    outside ASCII are replaced. Files and pipes always get UTF-8. */
bool needsAscii (int descriptor)
{
    if (isatty (descriptor) == 0)
        return false;

    const juce::String codeset (nl_langinfo (CODESET));
    return ! codeset.equalsIgnoreCase ("UTF-8") && ! codeset.equalsIgnoreCase ("utf8");
}

bool asciiOut = false, asciiErr = false;

void writeOut (const juce::String& line)
{
    std::fputs ((asciiOut ? toAscii (line) : line).toRawUTF8(), stdout);
    std::fputc ('\n', stdout);
}

void writeError (const juce::String& line)
{
    std::fflush (stdout);
    const auto text = juce::String (programName) + ": " + line;
    std::fputs ((asciiErr ? toAscii (text) : text).toRawUTF8(), stderr);
    std::fputc ('\n', stderr);
}

/** What one file produces, handed from its worker to the printing thread:
    whole lines only, so that an interruption never cuts a row in half. */
struct FileJob
{
    struct Item
    {
        bool toStderr;
        juce::String text;
    };

    juce::String name;
    std::mutex mutex;
    std::deque<Item> items;
    bool done = false, failed = false;
    std::atomic<double> progress { 0.0 };
    std::atomic<double> durationSeconds { 0.0 };

    // Kept for --plot, drawn once the analysis is over.
    bool plottable = false;
    AudioFileDescription description;
    std::vector<AnalysedReading> readings;
    std::vector<HeldNote> notes;

    void push (bool toStderr, const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        items.push_back ({ toStderr, text });
    }
};

/** Shows "name: 42 %" on the terminal, rewriting the same line. */
class ProgressLine
{
public:
    explicit ProgressLine (bool enabled) : active (enabled) {}

    void show (const juce::String& name, double fraction)
    {
        if (! active)
            return;

        const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

        if (percent == lastPercent && name == lastName)
            return;

        lastPercent = percent;
        lastName = name;
        const auto text = "\r" + name + ": " + juce::String (percent) + " %";
        shownLength = text.length();
        std::fputs ((asciiErr ? toAscii (text) : text).toRawUTF8(), stderr);
        std::fflush (stderr);
    }

    void clear()
    {
        if (shownLength == 0)
            return;

        std::fputs (("\r" + juce::String::repeatedString (" ", shownLength) + "\r").toRawUTF8(), stderr);
        std::fflush (stderr);
        shownLength = 0;
        lastPercent = -1;
    }

private:
    bool active;
    int lastPercent = -1, shownLength = 0;
    juce::String lastName;
};

/** One file's analysis in a worker: the callbacks that collect its readings
    and warnings, then its output (report, JSON or CSV) left in the job. */
class FileRun
{
public:
    FileRun (FileJob& fileJob, const AnalyseOptions& chosen, bool inEnglish, bool severalFiles)
        : job (fileJob), options (chosen), english (inEnglish),
          several (severalFiles), style { inEnglish, chosen.a4, chosen.toleranceCents }
    {
    }

    void run()
    {
        const auto outcome = analyseAudioFile (job.name, job.name, settings(), callbacks());

        if (outcome.kind == AnalysisOutcome::Kind::refused)
        {
            job.push (true, job.name + ": " + outcome.reason);

            if (options.output == OutputKind::json)
                job.push (false, json::failedFileObject (job.name, outcome.reason));
        }

        if (! outcome.isDone())
        {
            // A cancelled file prints nothing: the interruption ends the output.
            job.failed = true;
            return;
        }

        std::vector<HeldNote> notes;

        if (tracker != nullptr && options.output != OutputKind::csv)
            notes = tracker->finish();

        if (options.output == OutputKind::report)
            pushReport (notes);
        else if (options.output == OutputKind::json)
            pushJson (notes);

        if (plotting())
            keepForPlot (std::move (notes));
    }

private:
    bool plotting() const { return options.plotFile.isNotEmpty(); }

    AnalysisSettings settings() const
    {
        AnalysisSettings chosen;
        chosen.a4 = options.a4;
        chosen.channel = options.channel;
        chosen.startSeconds = options.startSeconds;
        chosen.endSeconds = options.endSeconds;
        chosen.cancel = &interrupted;
        chosen.english = english;
        return chosen;
    }

    FileAnalysisCallbacks callbacks()
    {
        FileAnalysisCallbacks calls;
        calls.opened = [this] (const AudioFileDescription& file, double secondsPerReading)
        {
            description = file;
            job.durationSeconds = file.endSeconds - file.startSeconds;
            tracker = std::make_unique<NoteTracker> (secondsPerReading);

            if (options.output == OutputKind::csv)
            {
                if (several)
                    job.push (false, "# " + job.name);

                job.push (false, csv::header());
            }
        };
        calls.reading = [this] (const AnalysedReading& reading)
        {
            if (options.output == OutputKind::csv)
                job.push (false, csv::row (reading));
            else
                tracker->add (reading);

            if (plotting())
                readings.push_back (reading);
        };
        calls.progress = [this] (double fraction) { job.progress = fraction; };
        calls.warning = [this] (const juce::String& text)
        {
            warnings.add (text);
            job.push (true, toolText (ToolText::warningLine, english, { job.name, text }));
        };
        return calls;
    }

    void pushReport (const std::vector<HeldNote>& notes)
    {
        job.push (false, report::heading (description, style));

        const auto coarse = report::coarsePeriodWarning (description, english);

        if (coarse.isNotEmpty())
            job.push (false, coarse);

        const auto lowRate = report::lowRateWarning (description, english);

        if (lowRate.isNotEmpty())
            job.push (false, lowRate);

        for (const auto& line : report::noteLines (notes, style))
            job.push (false, line);

        job.push (false, report::summary (notes, style));
    }

    void pushJson (const std::vector<HeldNote>& notes)
    {
        if (description.coarsePeriod)
            warnings.add (report::coarsePeriodWarning (description, true).trim());

        if (report::lowRateWarning (description, true).isNotEmpty())
            warnings.add (report::lowRateWarning (description, true).trim());

        job.push (false, json::fileObject (description, notes, warnings, style));
    }

    /** Leaves what the plot needs in the job; a CSV run tracks its notes
        only now. */
    void keepForPlot (std::vector<HeldNote> notes)
    {
        if (options.output == OutputKind::csv)
        {
            for (const auto& reading : readings)
                tracker->add (reading);

            notes = tracker->finish();
        }

        job.description = description;
        job.readings = std::move (readings);
        job.notes = std::move (notes);
        job.plottable = true;
    }

    FileJob& job;
    const AnalyseOptions& options;
    const bool english, several;
    const ReportStyle style;

    std::unique_ptr<NoteTracker> tracker;
    std::vector<AnalysedReading> readings; // kept only for the plot
    AudioFileDescription description;
    juce::StringArray warnings;
};

/** The arguments as UTF-8 strings, after the program name. */
juce::StringArray argumentsOf (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return arguments;
}

/** The plot's folder is checked before anything is analysed, so that a long
    analysis is not lost to a mistyped path. False when it is missing. */
bool plotFolderExists (const AnalyseOptions& options, bool english)
{
    if (options.plotFile.isEmpty())
        return true;

    const auto plot = juce::File::getCurrentWorkingDirectory().getChildFile (options.plotFile);
    const auto folder = plot.getParentDirectory();

    if (folder.isDirectory())
        return true;

    const auto folderName = options.plotFile.containsChar ('/')
                              ? options.plotFile.upToLastOccurrenceOf ("/", false, false)
                              : folder.getFullPathName();
    writeError (toolText (ToolText::noPlotFolder, english, { folderName, plot.getFileName() }));
    return false;
}

void catchInterrupt()
{
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
}

/** One worker per core, taking the files in the order given and signalling
    each one done. */
class Workers
{
public:
    Workers (std::vector<std::unique_ptr<FileJob>>& fileJobs, const AnalyseOptions& options, bool english)
        : jobs (fileJobs)
    {
        const int fileCount = (int) jobs.size();
        const int cores = options.jobs > 0 ? options.jobs : (int) std::thread::hardware_concurrency();
        const int workerCount = juce::jlimit (1, juce::jmax (1, fileCount), cores);

        for (int w = 0; w < workerCount; ++w)
            threads.emplace_back ([this, &options, english, fileCount] { work (options, english, fileCount); });
    }

    /** Waits at most a moment for a file to be done. */
    void waitForAFile()
    {
        std::unique_lock<std::mutex> lock (doneMutex);
        doneSignal.wait_for (lock, std::chrono::milliseconds (50));
    }

    void join()
    {
        for (auto& thread : threads)
            thread.join();
    }

private:
    void work (const AnalyseOptions& options, bool english, int fileCount)
    {
        for (int index; (index = nextJob++) < fileCount && ! interrupted.load();)
        {
            auto& job = *jobs[(size_t) index];
            FileRun (job, options, english, fileCount > 1).run();

            {
                const std::lock_guard<std::mutex> lock (job.mutex);
                job.done = true;
            }

            const std::lock_guard<std::mutex> lock (doneMutex);
            doneSignal.notify_all();
        }

        const std::lock_guard<std::mutex> lock (doneMutex);
        doneSignal.notify_all();
    }

    std::vector<std::unique_ptr<FileJob>>& jobs;
    std::atomic<int> nextJob { 0 };
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    std::vector<std::thread> threads;
};

/** Prints the files' lines in argument order, each as it comes, with the
    progress of a long file on a terminal. */
class Printer
{
public:
    Printer (const AnalyseOptions& chosen, bool inEnglish)
        : options (chosen), english (inEnglish), progress (isatty (STDERR_FILENO) != 0)
    {
    }

    /** Prints the job's lines until it is done; returns whether it was
        analysed. Leaves the program when an interruption comes. */
    bool print (FileJob& job, Workers& workers)
    {
        printedThisFile = false;

        for (;;)
        {
            std::deque<FileJob::Item> items;
            bool done = false;

            {
                const std::lock_guard<std::mutex> lock (job.mutex);
                items.swap (job.items);
                done = job.done;
            }

            printItems (items);

            if (interrupted.load())
                leaveInterrupted();

            if (job.durationSeconds.load() >= progressMinimumSeconds)
                progress.show (job.name, job.progress.load());

            if (done)
                break;

            std::fflush (stdout);
            workers.waitForAFile();
        }

        progress.clear();
        return ! job.failed;
    }

private:
    void printItems (const std::deque<FileJob::Item>& items)
    {
        if (! items.empty())
            progress.clear();

        for (const auto& item : items)
        {
            if (interrupted.load())
                break;

            if (item.toStderr)
            {
                writeError (item.text);
                continue;
            }

            // A blank line between the outputs of several files (a comma in
            // JSON); failed files print nothing on stdout.
            if (! printedThisFile && anythingPrinted)
                writeOut (options.output == OutputKind::json ? "," : "");

            printedThisFile = anythingPrinted = true;
            writeOut (item.text);
        }
    }

    /** Leaves at once: a worker may be blocked reading standard input, and
        nothing it still holds is printed anyway. What was printed stays
        usable: JSON is closed with an element that marks it as
        interrupted, and a CSV table ends with a comment that says so. */
    [[noreturn]] void leaveInterrupted()
    {
        progress.clear();

        if (options.output == OutputKind::json)
            writeOut ((anythingPrinted ? "," : "") + juce::String ("{\"interrupted\":true}\n]"));
        else if (options.output == OutputKind::csv)
            writeOut (toolText (ToolText::interruptedComment, english));

        writeError (toolText (ToolText::interrupted, english));
        std::fflush (stdout);
        std::fflush (stderr);
        std::_Exit (interruptedStatus);
    }

    const AnalyseOptions& options;
    const bool english;
    ProgressLine progress;
    bool anythingPrinted = false, printedThisFile = false;
};

/** Analyses the files and prints them; returns whether all were analysed. */
bool analyseFiles (const AnalyseOptions& options, bool english, std::vector<std::unique_ptr<FileJob>>& jobs)
{
    Workers workers (jobs, options, english);
    Printer printer (options, english);
    bool allAnalysed = true;

    if (options.output == OutputKind::json)
        writeOut ("[");

    for (auto& job : jobs)
        allAnalysed = printer.print (*job, workers) && allAnalysed;

    if (options.output == OutputKind::json)
        writeOut ("]");

    workers.join();
    return allAnalysed;
}

/** Draws the plot of the first file when it was analysed; false when the
    picture cannot be written. */
bool writePlot (const FileJob& job, const AnalyseOptions& options, bool english)
{
    if (options.plotFile.isEmpty() || ! job.plottable)
        return true;

    const ReportStyle style { english, options.a4, options.toleranceCents };
    const auto plotError = writePitchPlot (juce::File::getCurrentWorkingDirectory().getChildFile (options.plotFile),
                                           job.description, job.readings, job.notes, style);

    if (plotError.isEmpty())
        return true;

    writeError (options.plotFile + ": " + plotError);
    return false;
}

/** The exit status of a command line that analyses nothing (a usage error,
    --help, --version), or nothing when there are files to analyse. */
std::optional<int> answerWithoutFiles (const ParsedArguments& parsed, bool english)
{
    if (! parsed.ok())
    {
        writeError (toolText (ToolText::seeHelp, english, { parsed.error.in (english) }));
        return 2;
    }

    if (parsed.options.help)
    {
        const auto help = analyseHelpText (english);
        std::fputs ((asciiOut ? toAscii (help) : help).toRawUTF8(), stdout);
        return 0;
    }

    if (parsed.options.version)
    {
        writeOut (juce::String (programName) + " " + ORVINTAL_VERSION_TEXT);
        return 0;
    }

    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    // Only the character type follows the environment: numbers are printed
    // in C notation whatever LC_NUMERIC says.
    std::setlocale (LC_CTYPE, "");
    asciiOut = needsAscii (STDOUT_FILENO);
    asciiErr = needsAscii (STDERR_FILENO);

    const auto parsed = parseAnalyseArguments (argumentsOf (argc, argv));
    const auto& options = parsed.options;
    const bool english = options.english.has_value() ? *options.english : Language::current().isEnglish();

    if (const auto status = answerWithoutFiles (parsed, english))
        return *status;

    if (! plotFolderExists (options, english))
        return 2;

    catchInterrupt();
    std::vector<std::unique_ptr<FileJob>> jobs;

    for (const auto& name : options.files)
    {
        jobs.push_back (std::make_unique<FileJob>());
        jobs.back()->name = name;
    }

    bool allAnalysed = analyseFiles (options, english, jobs);
    allAnalysed = writePlot (*jobs.front(), options, english) && allAnalysed;
    std::fflush (stdout);
    return allAnalysed ? 0 : 1;
}
