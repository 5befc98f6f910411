// The built orvintal-analyse run on audio files written by the tests: its CSV
// against the engine driven in process, its report, its inputs and its errors.
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "analysis/PitchAnalyser.h"
#include "editor/LanguageSetting.h"
#include "editor/NoteLogic.h"

#include <cmath>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tooltest;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** A test sequence of notes, each 0.6 s with 0.2 s of silence around it. */
std::vector<float> noteSequence (double sampleRate, const std::vector<ToneSpec>& tones, double a4 = 440.0)
{
    std::vector<float> samples;
    appendSilence (samples, sampleRate, 0.2);

    for (const auto& tone : tones)
    {
        appendTone (samples, sampleRate, frequencyOf (tone.note, tone.cents, a4), 0.6);
        appendSilence (samples, sampleRate, 0.2);
    }

    return samples;
}

/** The report's note lines: those that hold a time range. */
juce::StringArray noteLinesOf (const ToolResult& result)
{
    juce::StringArray lines;

    for (const auto& line : result.outLines())
        if (line.contains (utf8 (u8"\u2013")))
            lines.add (line);

    return lines;
}

/** The cents figure of a note line, read back into a number. */
double centsOf (const juce::String& line)
{
    auto tokens = juce::StringArray::fromTokens (line, " ", "");
    tokens.removeEmptyStrings();
    const auto index = tokens.indexOf ("ct");
    return index > 0 ? tokens[index - 1].replace (utf8 (u8"\u2212"), "-").replace (",", ".").getDoubleValue()
                     : std::nan ("");
}

juce::String noteOf (const juce::String& line)
{
    auto tokens = juce::StringArray::fromTokens (line, " ", "");
    tokens.removeEmptyStrings();
    return tokens[2];
}

class AnalyseTool : public ::testing::Test
{
protected:
    ScratchFolder scratch;

    ToolResult run (const juce::StringArray& arguments)
    {
        return runTool (arguments, scratch.folder);
    }
};
} // namespace

//==============================================================================
// One CSV row per reading, the same readings that the engine publishes when it
// is fed the same samples in process, at the rates that give decimations of 1,
// 4 and 8 (hops of 128, 512 and 1024 samples).
TEST_F (AnalyseTool, CsvRowsAreTheEnginesReadings)
{
    for (const double sampleRate : { 16000.0, 44100.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto samples = noteSequence (sampleRate, { { 45, 0.0 }, { 64, -12.0 } });
        appendTone (samples, sampleRate, 1000.0, 0.3);   // ends mid-note

        ASSERT_TRUE (writeAudioFile (scratch.file ("seq.wav"), FileKind::wavFloat, sampleRate, { samples }));
        const auto result = run ({ "--csv", "--a4", "442", "seq.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.err.isEmpty());

        const auto lines = result.outLines();
        ASSERT_GT (lines.size(), 1);
        EXPECT_EQ (lines[0], "time_s,frequency_hz,confidence,state,note,cents");

        PitchAnalyser engine;
        engine.prepare (sampleRate);
        engine.resetPublication();
        int row = 1;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (! engine.pushSample (samples[i]))
                continue;

            engine.publish();
            ASSERT_LT (row, lines.size()) << "fewer rows than readings";
            const auto fields = juce::StringArray::fromTokens (lines[row++], ",", "");
            ASSERT_EQ (fields.size(), 6) << lines[row - 1];

            const float frequency = engine.reading.frequency.load();
            const float confidence = engine.reading.confidence.load();
            static const char* const states[] = { "NoPitch", "Unstable", "Stable" };

            EXPECT_NEAR (fields[0].getDoubleValue(), (double) i / sampleRate, 0.6e-6);
            EXPECT_NEAR (fields[1].getDoubleValue(), frequency, 0.0006);
            EXPECT_NEAR (fields[2].getDoubleValue(), confidence, 0.00006);
            EXPECT_EQ (fields[3], states[(int) stabilityOf (frequency, confidence)]);

            if (frequency > 0.0f)
            {
                const auto [note, cents] = noteFromFrequency (frequency, 442);
                EXPECT_EQ (fields[4], noteName (note, true));
                EXPECT_NEAR (fields[5].getDoubleValue(), cents, 0.006);
            }
            else
            {
                EXPECT_TRUE (fields[4].isEmpty() && fields[5].isEmpty());
            }
        }

        EXPECT_EQ (row, lines.size()) << "more rows than readings";
    }
}

//==============================================================================
TEST_F (AnalyseTool, ReportNamesTheNotesWithTheirCentsInBothLanguages)
{
    const double sampleRate = 48000.0;
    ASSERT_TRUE (writeAudioFile (scratch.file ("notes.wav"), FileKind::wav24, sampleRate,
                                 { noteSequence (sampleRate, { { 45, 0.0 }, { 52, -12.0 }, { 61, 25.0 } }) }));

    struct ReportCase
    {
        const char* language;
        const char* a4;
        std::vector<const char*> names;
        std::vector<double> cents;
        const char* summary;
    };

    // Against 444 Hz every note sits 1200 * log2 (440 / 444) = -15.67 cents lower.
    const ReportCase cases[] = {
        { "en", "440", { "A2", "E3", u8"C\u266f4" }, { 0.0, -12.0, 25.0 },
          u8"3 notes, 1 within \u00b13 ct, mean absolute deviation 12,3 ct" },
        { "es", "440", { "La2", "Mi3", u8"Do\u266f4" }, { 0.0, -12.0, 25.0 },
          u8"3 notas, 1 dentro de \u00b13 ct, desviaci\u00f3n absoluta media 12,3 ct" },
        { "en", "444", { "A2", "E3", u8"C\u266f4" }, { -15.67, -27.67, 9.33 },
          u8"3 notes, 0 within \u00b13 ct, mean absolute deviation 17,6 ct" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.language) + " " + c.a4);
        const auto result = run ({ "--lang", c.language, "--a4", c.a4, "notes.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto lines = result.outLines();
        ASSERT_GE (lines.size(), 1);
        EXPECT_TRUE (lines[0].startsWith ("notes.wav (WAV, 48000 Hz, mono, 2,60 s, ")) << lines[0];
        EXPECT_TRUE (lines[0].endsWith (juce::String (" = ") + c.a4 + " Hz)")) << lines[0];
        EXPECT_EQ (lines[lines.size() - 1].trim(), utf8 (c.summary));

        const auto notes = noteLinesOf (result);
        ASSERT_EQ (notes.size(), (int) c.names.size()) << result.out;

        for (int i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (notes[i]);
            EXPECT_EQ (noteOf (notes[i]), utf8 (c.names[(size_t) i]));
            EXPECT_NEAR (centsOf (notes[i]), c.cents[(size_t) i], 0.15);
            EXPECT_TRUE (notes[i].contains (juce::String (c.language) == "en" ? "stable 100 %" : "estable 100 %")
                         || notes[i].contains ("stable 9"));
        }

        // The plug-in's formatting: "+" when sharp, U+2212 when flat, comma.
        if (juce::String (c.a4) == "440")
        {
            EXPECT_TRUE (notes[1].contains (utf8 (u8"\u221212,0 ct")) || notes[1].contains (utf8 (u8"\u221211,9 ct"))) << notes[1];
            EXPECT_TRUE (notes[2].contains ("+25,0 ct") || notes[2].contains ("+24,9 ct")) << notes[2];
        }
    }
}

//==============================================================================
// The processor's mix: a stereo file reads as the mean of its channels, and a
// third channel is never read.
TEST_F (AnalyseTool, StereoAndWiderFilesEqualTheirMonoMixdown)
{
    const double sampleRate = 44100.0;
    std::vector<float> left, right, third;
    appendSilence (left, sampleRate, 0.1);
    appendTone (left, sampleRate, 196.0, 1.0);
    appendTone (right, sampleRate, 293.7, 0.6);
    appendSilence (right, sampleRate, 0.5);
    appendTone (third, sampleRate, 880.0, 1.1);

    std::vector<float> mixdown (left.size());

    for (size_t i = 0; i < left.size(); ++i)
        mixdown[i] = (left[i] + right[i]) * 0.5f;

    ASSERT_TRUE (writeAudioFile (scratch.file ("mono.wav"), FileKind::wavFloat, sampleRate, { mixdown }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("stereo.wav"), FileKind::wavFloat, sampleRate, { left, right }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("three.wav"), FileKind::wavFloat, sampleRate, { left, right, third }));

    const auto mono = run ({ "--csv", "mono.wav" });
    ASSERT_EQ (mono.exitCode, 0) << mono.err;
    EXPECT_GT (mono.outLines().size(), 50);

    for (const auto* name : { "stereo.wav", "three.wav" })
    {
        SCOPED_TRACE (name);
        const auto wide = run ({ "--csv", name });
        ASSERT_EQ (wide.exitCode, 0) << wide.err;
        EXPECT_EQ (wide.out, mono.out);
    }

    // Several files: each table under its name, a blank line between them.
    const auto both = run ({ "--csv", "mono.wav", "stereo.wav" });
    ASSERT_EQ (both.exitCode, 0) << both.err;
    EXPECT_EQ (both.out, "# mono.wav\n" + mono.out + "\n# stereo.wav\n" + mono.out);

    const auto report = run ({ "--lang", "en", "stereo.wav" });
    EXPECT_TRUE (report.outLines()[0].contains ("stereo")) << report.out;
}

//==============================================================================
TEST_F (AnalyseTool, ReadsEveryFormatItSupports)
{
    const double sampleRate = 44100.0;
    const auto samples = noteSequence (sampleRate, { { 57, 10.0 } });

    struct FormatCase
    {
        FileKind kind;
        const char* name;
        const char* formatName;
    };

    const FormatCase cases[] = {
        { FileKind::wav16, "tone.wav", "WAV" },
        { FileKind::aiff16, "tone.aiff", "AIFF" },
        { FileKind::flac16, "tone.flac", "FLAC" },
        { FileKind::oggVorbis, "tone.ogg", "Ogg Vorbis" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeAudioFile (scratch.file (c.name), c.kind, sampleRate, { samples }));
        const auto result = run ({ "--lang", "en", c.name });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.outLines()[0].startsWith (juce::String (c.name) + " (" + c.formatName + ", 44100 Hz")) << result.out;

        const auto notes = noteLinesOf (result);
        ASSERT_EQ (notes.size(), 1) << result.out;
        EXPECT_EQ (noteOf (notes[0]), "A3");
        EXPECT_NEAR (centsOf (notes[0]), 10.0, 0.3);
    }
}

//==============================================================================
// Non-finite samples reach the processor, which analyses them as silence.
TEST_F (AnalyseTool, AnalysesFloatFilesHoldingNaNAndInfinity)
{
    const double sampleRate = 48000.0;
    auto samples = noteSequence (sampleRate, { { 57, 0.0 } });
    const size_t toneStart = (size_t) (0.2 * sampleRate);
    samples[toneStart + 5000] = std::numeric_limits<float>::quiet_NaN();
    samples[toneStart + 9000] = std::numeric_limits<float>::infinity();
    samples[toneStart + 9001] = -std::numeric_limits<float>::infinity();
    samples[toneStart + 12000] = 1.0e30f;

    ASSERT_TRUE (writeAudioFile (scratch.file ("nan.wav"), FileKind::wavFloat, sampleRate, { samples }));
    const auto result = run ({ "--lang", "en", "nan.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    const auto notes = noteLinesOf (result);
    ASSERT_GE (notes.size(), 1) << result.out;
    EXPECT_EQ (noteOf (notes[0]), "A3");
}

//==============================================================================
TEST_F (AnalyseTool, EveryBadFileFailsAloneWithItsReason)
{
    const double sampleRate = 48000.0;
    const auto tone = noteSequence (sampleRate, { { 57, 0.0 } });
    ASSERT_TRUE (writeAudioFile (scratch.file ("good.wav"), FileKind::wav16, sampleRate, { tone }));

    // Truncated: the header promises the whole tone, the file stops halfway.
    ASSERT_TRUE (writeAudioFile (scratch.file ("cut.wav"), FileKind::wav16, sampleRate, { tone }));
    {
        juce::MemoryBlock whole;
        scratch.file ("cut.wav").loadFileAsData (whole);
        scratch.file ("cut.wav").replaceWithData (whole.getData(), whole.getSize() / 2);
    }

    // A WAV header whose format is not PCM (IMA ADPCM, tag 0x11).
    {
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4); wav.writeInt (36 + 400); wav.write ("WAVE", 4);
        wav.write ("fmt ", 4); wav.writeInt (16); wav.writeShort (0x11); wav.writeShort (1);
        wav.writeInt (48000); wav.writeInt (24000); wav.writeShort (256); wav.writeShort (4);
        wav.write ("data", 4); wav.writeInt (400); wav.writeRepeatedByte (0x55, 400);
        scratch.file ("adpcm.wav").replaceWithData (wav.getData(), wav.getDataSize());
    }

    // A RIFF/WAVE file whose chunks are garbage.
    {
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4); wav.writeInt (1000); wav.write ("WAVE", 4);
        wav.writeRepeatedByte (0xff, 200);
        scratch.file ("garbage.wav").replaceWithData (wav.getData(), wav.getDataSize());
    }

    // A valid file with no samples, and one at a rate below what the tool takes.
    ASSERT_TRUE (writeAudioFile (scratch.file ("nosamples.wav"), FileKind::wav16, sampleRate, { {} }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("slow.wav"), FileKind::wav16, 4000.0, { tone }));

    scratch.file ("notes.txt").replaceWithText ("A2 E3 C#4\n");
    scratch.file ("empty.wav").create();
    scratch.file ("folder.wav").createDirectory();

    struct BadFile
    {
        const char* name;
        const char* reason;
    };

    const BadFile cases[] = {
        { "missing.wav", "no such file" },
        { "folder.wav", "is a folder" },
        { "empty.wav", "empty file" },
        { "notes.txt", "not an audio file" },
        { "garbage.wav", "damaged WAV" },
        { "adpcm.wav", "unsupported or damaged WAV" },
        { "cut.wav", "truncated" },
        { "nosamples.wav", "no audio samples" },
        { "slow.wav", "sample rate 4000 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The bad file between two good ones: both good ones are still reported.
        const auto result = run ({ "--lang", "en", "good.wav", c.name, "good.wav" });
        EXPECT_EQ (result.exitCode, 1);

        const auto errors = juce::StringArray::fromLines (result.err.trimEnd());
        ASSERT_EQ (errors.size(), 1) << result.err;
        EXPECT_TRUE (errors[0].startsWith (juce::String ("orvintal-analyse: ") + c.name + ": ")) << errors[0];
        EXPECT_TRUE (errors[0].contains (c.reason)) << errors[0];

        EXPECT_EQ (noteLinesOf (result).size(), 2) << result.out;
        EXPECT_FALSE (result.out.contains (c.name)) << result.out;
    }
}

TEST_F (AnalyseTool, UsageErrorsExitWithTwo)
{
    const std::vector<juce::StringArray> cases = {
        {},
        { "--a4", "414", "x.wav" },
        { "--a4", "467", "x.wav" },
        { "--a4=440.5", "x.wav" },
        { "--a4", "abc", "x.wav" },
        { "x.wav", "--a4" },
        { "--lang", "fr", "x.wav" },
        { "--lang" },
        { "--loud", "x.wav" },
        { "--csv=yes", "x.wav" },
    };

    for (const auto& arguments : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_TRUE (result.out.isEmpty());
        EXPECT_EQ (juce::StringArray::fromLines (result.err.trimEnd()).size(), 1) << result.err;
        EXPECT_TRUE (result.err.startsWith ("orvintal-analyse: ")) << result.err;
    }

    // The limits themselves are accepted, in both spellings.
    ASSERT_TRUE (writeAudioFile (scratch.file ("x.wav"), FileKind::wav16, 48000.0,
                                 { noteSequence (48000.0, { { 57, 0.0 } }) }));
    EXPECT_EQ (run ({ "--a4", "415", "--lang=en", "x.wav" }).exitCode, 0);
    EXPECT_EQ (run ({ "--a4=466", "--", "x.wav" }).exitCode, 0);
}

TEST_F (AnalyseTool, HelpAndVersion)
{
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.out.contains ("A run shorter than 80 ms")) << help.out;
    EXPECT_TRUE (help.out.contains ("--a4 HZ"));
    EXPECT_TRUE (help.err.isEmpty());

    const auto version = run ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.out.trimEnd(), juce::String ("orvintal-analyse ") + ORVINTAL_VERSION_TEXT);
}

//==============================================================================
namespace
{
/** Sets environment variables for the child processes of one test and puts
    the previous values back afterwards. */
class EnvironmentOverride
{
public:
    void set (const char* name, const juce::String& value)
    {
        const char* old = std::getenv (name);
        saved.push_back ({ name, old != nullptr, old != nullptr ? std::string (old) : std::string() });
        setenv (name, value.toRawUTF8(), 1);
    }

    void unset (const char* name)
    {
        const char* old = std::getenv (name);
        saved.push_back ({ name, old != nullptr, old != nullptr ? std::string (old) : std::string() });
        unsetenv (name);
    }

    ~EnvironmentOverride()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->existed)
                setenv (it->name, it->value.c_str(), 1);
            else
                unsetenv (it->name);
        }
    }

private:
    struct Saved
    {
        const char* name;
        bool existed;
        std::string value;
    };

    std::vector<Saved> saved;
};
} // namespace

// Without --lang the report speaks the plug-in's language: the stored choice,
// else the system's.
TEST_F (AnalyseTool, DefaultLanguageIsThePluginsSetting)
{
    ASSERT_TRUE (writeAudioFile (scratch.file ("a.wav"), FileKind::wav16, 48000.0,
                                 { noteSequence (48000.0, { { 57, 0.0 } }) }));

    // A home of the test's own, for this process's settings file and the tool's.
    const auto home = scratch.file ("home");
    home.createDirectory();
    EnvironmentOverride environment;
    environment.set ("HOME", home.getFullPathName());
    environment.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
    environment.unset ("LC_MESSAGES");
    environment.unset ("LANG");

    struct LanguageCase
    {
        const char* stored;   // nullptr: no settings file
        const char* locale;
        bool english;
    };

    const LanguageCase cases[] = {
        { nullptr, "es_ES.UTF-8", false },
        { nullptr, "en_GB.UTF-8", true },
        { "0", "en_GB.UTF-8", false },
        { "1", "es_ES.UTF-8", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.stored != nullptr ? c.stored : "none") + " " + c.locale);
        environment.set ("LC_ALL", c.locale);

        auto settings = openSettings();
        settings->getFile().deleteFile();

        if (c.stored != nullptr)
        {
            settings->setValue ("lang", c.stored);
            ASSERT_TRUE (settings->save());
            ASSERT_TRUE (settings->getFile().isAChildOf (home));
        }

        const auto result = run ({ "a.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto notes = noteLinesOf (result);
        ASSERT_EQ (notes.size(), 1) << result.out;
        EXPECT_EQ (noteOf (notes[0]), c.english ? "A3" : "La3");
        EXPECT_EQ (notes[0].contains ("estable"), ! c.english) << notes[0];
    }
}

//==============================================================================
// Progress goes to stderr only when it is a terminal, and only for long files.
TEST_F (AnalyseTool, ShowsProgressOnlyOnATerminalForLongFiles)
{
    const double sampleRate = 8000.0;
    std::vector<float> longFile;
    appendTone (longFile, sampleRate, 220.0, 40.0);
    ASSERT_TRUE (writeAudioFile (scratch.file ("long.wav"), FileKind::wav16, sampleRate, { longFile }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("short.wav"), FileKind::wav16, sampleRate,
                                 { noteSequence (sampleRate, { { 57, 0.0 } }) }));

    const auto toFile = run ({ "--lang", "en", "long.wav" });
    ASSERT_EQ (toFile.exitCode, 0);
    EXPECT_TRUE (toFile.err.isEmpty()) << toFile.err;

    for (const auto* name : { "long.wav", "short.wav" })
    {
        SCOPED_TRACE (name);
        const int master = posix_openpt (O_RDWR | O_NOCTTY);
        ASSERT_GE (master, 0);
        ASSERT_EQ (grantpt (master), 0);
        ASSERT_EQ (unlockpt (master), 0);
        const int terminal = open (ptsname (master), O_RDWR | O_NOCTTY);
        ASSERT_GE (terminal, 0);

        const auto result = runTool ({ "--lang", "en", name }, scratch.folder, terminal);
        close (terminal);
        EXPECT_EQ (result.exitCode, 0);

        std::string shown;
        char buffer[4096];
        fcntl (master, F_SETFL, O_NONBLOCK);

        for (ssize_t n; (n = read (master, buffer, sizeof (buffer))) > 0;)
            shown.append (buffer, (size_t) n);

        close (master);

        const bool isLong = juce::String (name) == "long.wav";
        EXPECT_EQ (shown.find ("long.wav: 100 %") != std::string::npos, isLong) << shown;
        EXPECT_EQ (shown.empty(), ! isLong) << shown;
    }
}
