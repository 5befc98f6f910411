#include "ToolTestSupport.h"

#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tooltest
{
juce::StringArray ToolResult::outLines() const
{
    return juce::StringArray::fromLines (out.trimEnd());
}

ToolResult runTool (const juce::StringArray& arguments, const juce::File& workingDirectory,
                    int stderrTerminal)
{
    const auto outFile = workingDirectory.getNonexistentChildFile ("tool-stdout", ".txt");
    const auto errFile = workingDirectory.getNonexistentChildFile ("tool-stderr", ".txt");

    std::vector<std::string> argumentStrings { ORVINTAL_ANALYSE_PATH };

    for (const auto& argument : arguments)
        argumentStrings.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& argument : argumentStrings)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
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
    const int spawnError = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    ToolResult result;

    if (spawnError != 0)
    {
        result.err = "spawn failed";
        return result;
    }

    int status = 0;
    waitpid (child, &status, 0);
    result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    result.out = outFile.loadFileAsString();
    result.err = errFile.existsAsFile() ? errFile.loadFileAsString() : juce::String();
    outFile.deleteFile();
    errFile.deleteFile();
    return result;
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("orvintal-analyse-test", {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

bool writeAudioFile (const juce::File& file, FileKind kind, double sampleRate,
                     const std::vector<std::vector<float>>& audio)
{
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 16;
    int quality = 0;

    switch (kind)
    {
        case FileKind::wavFloat:  format = std::make_unique<juce::WavAudioFormat>(); bits = 32; break;
        case FileKind::wav16:     format = std::make_unique<juce::WavAudioFormat>(); break;
        case FileKind::wav24:     format = std::make_unique<juce::WavAudioFormat>(); bits = 24; break;
        case FileKind::aiff16:    format = std::make_unique<juce::AiffAudioFormat>(); break;
        case FileKind::flac16:    format = std::make_unique<juce::FlacAudioFormat>(); break;
        case FileKind::oggVorbis: format = std::make_unique<juce::OggVorbisAudioFormat>(); quality = 5; break;
    }

    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    const auto channels = (unsigned int) audio.size();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, channels, bits, {}, quality));

    if (writer == nullptr)
        return false;

    stream.release();   // owned by the writer from here on

    std::vector<const float*> pointers;

    for (const auto& channel : audio)
        pointers.push_back (channel.data());

    return writer->writeFromFloatArrays (pointers.data(), (int) channels, (int) audio.front().size());
}

double frequencyOf (int note, double cents, double a4)
{
    return a4 * std::pow (2.0, (note - 69 + cents / 100.0) / 12.0);
}

void appendTone (std::vector<float>& samples, double sampleRate, double frequency, double seconds)
{
    const auto count = (size_t) std::lround (seconds * sampleRate);
    const double fadeSamples = 0.005 * sampleRate;

    for (size_t i = 0; i < count; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate;
        const double fade = std::min ({ 1.0, (double) i / fadeSamples, (double) (count - i) / fadeSamples });
        const double x = std::sin (phase) + 0.4 * std::sin (2.0 * phase) + 0.2 * std::sin (3.0 * phase);
        samples.push_back ((float) (0.25 * fade * x));
    }
}

void appendPlayedTone (std::vector<float>& samples, double sampleRate, double seconds,
                       const std::function<double (double)>& frequency,
                       const std::function<double (double)>& amplitude)
{
    const auto count = (size_t) std::lround (seconds * sampleRate);
    double phase = 0.0;

    for (size_t i = 0; i < count; ++i)
    {
        const double t = (double) i / sampleRate;
        phase += juce::MathConstants<double>::twoPi * frequency (t) / sampleRate;
        const double x = std::sin (phase) + 0.4 * std::sin (2.0 * phase) + 0.2 * std::sin (3.0 * phase);
        samples.push_back ((float) (amplitude (t) * x));
    }
}

void appendSilence (std::vector<float>& samples, double sampleRate, double seconds)
{
    samples.insert (samples.end(), (size_t) std::lround (seconds * sampleRate), 0.0f);
}
} // namespace tooltest
