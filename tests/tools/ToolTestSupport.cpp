/*
 * Runs the built analyser as a child process with posix_spawn, sending its standard streams to
 * files in a working folder or to given descriptors, and reads its report back by picking out note
 * lines and parsing their note name and cents. Alongside this, it writes synthetic audio with
 * libsndfile, or through ffmpeg for other formats, into a scratch folder that deletes itself.
 * runTool spawns and waits in one call; startTool and waitForTool split these steps so that a test
 * can act while the tool runs.
 */
#include "ToolTestSupport.h"

#include "model/Utf8.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <map>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The POSIX global environment, handed to posix_spawn so the child inherits the test's
// environment.
extern char** environ;

namespace tooltest
{
juce::StringArray ToolResult::outLines() const
{
    // Trimming the end first keeps a final newline from yielding an empty last line.
    return juce::StringArray::fromLines (out.trimEnd());
}

namespace
{
/** The tool's command line as posix_spawn takes it: argv points into the
    strings, so neither may change once made. */
struct CommandLine
{
    // argv[0] is the tool's path fixed at build time, and posix_spawn runs exactly that path
    // without searching PATH. Every string is pushed before any pointer is taken, because a later
    // push_back could reallocate and move the buffers. The final nullptr ends argv as exec
    // requires.
    explicit CommandLine (const juce::StringArray& arguments)
    {
        strings.push_back (ORVINTAL_ANALYSE_PATH);

        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString());

        for (auto& text : strings)
            argv.push_back (text.data());

        argv.push_back (nullptr);
    }

    // A copy's argv would still point into the source's strings.
    CommandLine (const CommandLine&) = delete;
    CommandLine& operator= (const CommandLine&) = delete;

    std::vector<std::string> strings;
    std::vector<char*> argv;
};
} // namespace

// Captured output goes to files rather than pipes, so the parent only has to wait and then read
// both files.
ToolResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory, int stderrTerminal,
                    const juce::File& standardInput, int stdoutTerminal)
{
    // Fresh names, so no file the test put in the folder is overwritten.
    const auto outFile = workingDirectory.getNonexistentChildFile ("tool-stdout", ".txt");
    const auto errFile = workingDirectory.getNonexistentChildFile ("tool-stderr", ".txt");

    CommandLine commandLine (arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // A default File means no input: the child reads end-of-file at once from /dev/null.
    const auto inputPath = standardInput == juce::File() ? std::string ("/dev/null")
                                                         : standardInput.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY, 0);
    // A descriptor of 0 or more replaces the capture file; out then stays empty because the file
    // is never created.
    if (stdoutTerminal >= 0)
        posix_spawn_file_actions_adddup2 (&actions, stdoutTerminal, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (stderrTerminal >= 0)
        posix_spawn_file_actions_adddup2 (&actions, stderrTerminal, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errFile.getFullPathName().toRawUTF8(),
                                          O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // Relative file names on the command line are resolved in the folder.
    posix_spawn_file_actions_addchdir_np (&actions, workingDirectory.getFullPathName().toRawUTF8());

    pid_t child = 0;
    // posix_spawn returns an error number rather than setting errno; nonzero means there is no
    // child to wait for.
    const int spawnError = posix_spawn (&child, commandLine.argv[0], &actions, nullptr, commandLine.argv.data(),
                                        environ);
    // The file actions are needed only for the spawn call itself.
    posix_spawn_file_actions_destroy (&actions);

    ToolResult result;

    if (spawnError != 0)
    {
        // exitCode keeps its default of -1 here.
        result.err = "spawn failed";
        return result;
    }

    int status = 0;
    waitpid (child, &status, 0);
    // A signal shows up as 128 plus its number, as shells report it: SIGINT (2) gives 130.
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    // A stream sent to a terminal has no file, so it reads as empty.
    result.out = outFile.existsAsFile() ? outFile.loadFileAsString() : juce::String();
    result.err = errFile.existsAsFile() ? errFile.loadFileAsString() : juce::String();
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

// Unlike runTool, stdout goes to a file the caller names and reads after waitForTool. stderr has
// no file fallback, so stderrTerminal must be an open descriptor.
int startTool (const juce::StringArray& arguments, const juce::File& workingDirectory, const juce::File& outFile,
               int stderrTerminal)
{
    CommandLine commandLine (arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outFile.getFullPathName().toRawUTF8(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, stderrTerminal, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np (&actions, workingDirectory.getFullPathName().toRawUTF8());

    pid_t child = 0;
    const int spawnError = posix_spawn (&child, commandLine.argv[0], &actions, nullptr, commandLine.argv.data(),
                                        environ);
    posix_spawn_file_actions_destroy (&actions);
    // The pid is returned as an int so the header needs no POSIX types.
    return spawnError == 0 ? (int) child : -1;
}

int waitForTool (int processId)
{
    int status = 0;
    waitpid ((pid_t) processId, &status, 0);
    // Same status encoding as runTool: 128 plus the signal number when a signal ended the child.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

// A new, unused name under the temp directory, with any number appended without brackets, so
// parallel or leftover folders don't clash.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("orvintal-analyse-test", {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    // Removes every file the test wrote there, audio and captured output alike.
    folder.deleteRecursively();
}

bool writeAudioFile (const juce::File& file, FileKind kind, double sampleRate,
                     const std::vector<std::vector<float>>& audio)
{
    // All 16 FileKind values are mapped; at() throws std::out_of_range for any other value instead
    // of writing with an unknown format.
    static const std::map<FileKind, int> formats {
        { FileKind::wavFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT },
        { FileKind::wav16, SF_FORMAT_WAV | SF_FORMAT_PCM_16 },
        { FileKind::wav24, SF_FORMAT_WAV | SF_FORMAT_PCM_24 },
        { FileKind::wavU8, SF_FORMAT_WAV | SF_FORMAT_PCM_U8 },
        { FileKind::wav32, SF_FORMAT_WAV | SF_FORMAT_PCM_32 },
        { FileKind::wavDouble, SF_FORMAT_WAV | SF_FORMAT_DOUBLE },
        { FileKind::aiff16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 },
        { FileKind::aiffFloat, SF_FORMAT_AIFF | SF_FORMAT_FLOAT },
        { FileKind::rf64, SF_FORMAT_RF64 | SF_FORMAT_PCM_24 },
        { FileKind::w64, SF_FORMAT_W64 | SF_FORMAT_PCM_16 },
        { FileKind::caf24, SF_FORMAT_CAF | SF_FORMAT_PCM_24 },
        { FileKind::flac16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16 },
        { FileKind::flac24, SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
        { FileKind::oggVorbis, SF_FORMAT_OGG | SF_FORMAT_VORBIS },
        { FileKind::opus, SF_FORMAT_OGG | SF_FORMAT_OPUS },
        { FileKind::mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III },
    };

    // Removes any earlier file so that sf_open starts a fresh one.
    file.deleteFile();
    const auto channels = (int) audio.size();
    // Every channel must hold at least as many samples as the first, since all of them are read up
    // to that count.
    const auto frames = audio.empty() ? (size_t) 0 : audio.front().size();

    SF_INFO info {};
    // The rate is truncated: 44100.9 is written as 44100.
    info.samplerate = (int) sampleRate;
    info.channels = channels;
    info.format = formats.at (kind);

    SNDFILE* sound = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (sound == nullptr)
        return false;

    // Float and double files keep the values as they are, NaN included.
    sf_command (sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // libsndfile takes interleaved frames: sample i of channel c goes at i * channels + c, so in
    // stereo, sample 3 of the right channel lands at index 7.
    std::vector<float> interleaved (frames * (size_t) channels);

    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            interleaved[i * (size_t) channels + (size_t) c] = audio[(size_t) c][i];

    const auto written = sf_writef_float (sound, interleaved.data(), (sf_count_t) frames);
    // The close result is checked as well, so an error when finishing the file also counts as a
    // failure.
    return sf_close (sound) == 0 && written == (sf_count_t) frames;
}

double frequencyOf (int note, double cents, double a4)
{
    // Equal temperament around a4 with note 69 as A4: note 57 at 0 cents gives 440 * 2^(-1) = 220
    // Hz, and 100 cents equals one semitone.
    return a4 * std::pow (2.0, (note - 69 + cents / 100.0) / 12.0);
}

void appendTone (std::vector<float>& samples, double sampleRate, double frequency, double seconds)
{
    const auto count = (size_t) std::lround (seconds * sampleRate);
    // 5 ms of fade, e.g. 240 samples at 48 kHz.
    const double fadeSamples = 0.005 * sampleRate;

    for (size_t i = 0; i < count; ++i)
    {
        const double phase = test_signals::phaseAtSample (frequency, (double) i, sampleRate);
        // A linear ramp in from the start and out towards the end: at 48 kHz, sample 120 of a long
        // tone is scaled by 0.5.
        const double fade = std::min ({ 1.0, (double) i / fadeSamples, (double) (count - i) / fadeSamples });
        const double x = test_signals::partials (phase, { 1.0, 0.4, 0.2 });
        samples.push_back ((float) (0.25 * fade * x));
    }
}

void appendPlayedTone (std::vector<float>& samples, double sampleRate, double seconds,
                       const std::function<double (double)>& frequency, const std::function<double (double)>& amplitude)
{
    const auto count = (size_t) std::lround (seconds * sampleRate);
    // The phase comes from the oscillator after it is advanced by each sample's frequency. This
    // tone has no fade, so its envelope rests with `amplitude` alone.
    test_signals::Oscillator oscillator (sampleRate);

    for (size_t i = 0; i < count; ++i)
    {
        const double t = (double) i / sampleRate;
        oscillator.advance (frequency (t));
        const double x = test_signals::partials (oscillator.phase, { 1.0, 0.4, 0.2 });
        samples.push_back ((float) (amplitude (t) * x));
    }
}

void appendSilence (std::vector<float>& samples, double sampleRate, double seconds)
{
    // The length is rounded to whole samples, like the tones, so a tone followed by silence keeps
    // its planned timing.
    samples.insert (samples.end(), (size_t) std::lround (seconds * sampleRate), 0.0f);
}

juce::StringArray noteLinesOf (const ToolResult& result)
{
    juce::StringArray lines;

    for (const auto& line : result.outLines())
        if (line.startsWith ("  ") && line.contains (utf8 (u8"\u2013")))
            lines.add (line);

    return lines;
}

double centsOf (const juce::String& line)
{
    auto tokens = juce::StringArray::fromTokens (line, " ", "");
    tokens.removeEmptyStrings();
    const auto index = tokens.indexOf ("ct");
    // The number is the token just before "ct", with the minus sign U+2212 turned into '-' and a
    // decimal comma into a point, so "−12,5 ct" reads as -12.5. Without "ct", or with "ct" first,
    // the result is NaN.
    return index > 0 ? tokens[index - 1].replace (utf8 (u8"\u2212"), "-").replace (",", ".").getDoubleValue()
                     : std::nan ("");
}

juce::String noteOf (const juce::String& line)
{
    auto tokens = juce::StringArray::fromTokens (line, " ", "");
    tokens.removeEmptyStrings();
    // The note name is the token two before "ct"; JUCE's StringArray gives an empty string for an
    // index out of range, so a line without "ct" yields an empty name.
    return tokens[tokens.indexOf ("ct") - 2];
}

void expectOneNoteReport (const ToolResult& result, const juce::String& headingStart, const juce::String& note,
                          double cents, double centsTolerance)
{
    // Stops before parsing the output of a run that failed.
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.err.isEmpty()) << result.err;
    EXPECT_TRUE (result.outLines()[0].startsWith (headingStart)) << result.out;

    const auto notes = noteLinesOf (result);
    ASSERT_EQ (notes.size(), 1) << result.out;
    EXPECT_EQ (noteOf (notes[0]), note);
    EXPECT_NEAR (centsOf (notes[0]), cents, centsTolerance);
}

bool runFfmpeg (const juce::StringArray& arguments, const juce::File& folder)
{
    // "@name" stands for the file `name` in the folder.
    juce::StringArray command { "ffmpeg", "-nostdin", "-v", "error", "-y" };
    command.addArray (arguments);

    for (int i = 0; i < command.size(); ++i)
        if (command[i].startsWith ("@"))
            command.set (i, folder.getChildFile (command[i].substring (1)).getFullPathName());

    juce::ChildProcess child;
    // A run taking more than 60 s counts as a failure, as does any exit code other than 0.
    return child.start (command, juce::ChildProcess::wantStdErr) && child.waitForProcessToFinish (60000)
        && child.getExitCode() == 0;
}
} // namespace tooltest
