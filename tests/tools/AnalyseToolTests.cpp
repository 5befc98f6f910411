// The built orvintal-analyse run on audio files written by the tests: its CSV
// against the engine driven in process, its report, its inputs and its errors.
#include <gtest/gtest.h>

#include "FileAnalysis.h"
#include "PitchPlot.h"
#include "ToolTestSupport.h"
#include <juce_graphics/juce_graphics.h>
#include "analysis/PitchAnalyser.h"
#include "model/LanguageSetting.h"
#include "model/NoteLogic.h"
#include "model/Utf8.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace tooltest;

namespace
{
/** A test sequence of notes, each 0.6 s with 0.2 s of silence around it. */
std::vector<float> noteSequence (double sampleRate, const std::vector<ToneSpec>& tones, double a4 = 440.0)
{
    // The sequence opens with 0.2 s of silence and each note adds 0.6 s of tone and 0.2 s of
    // silence, so n notes last 0.2 + 0.8 n seconds: three notes give the 2.60 s the report's
    // heading expects, two give 1.80 s.
    std::vector<float> samples;
    appendSilence (samples, sampleRate, 0.2);

    for (const auto& tone : tones)
    {
        // The tone's pitch is the note's equal-tempered frequency against a4, moved by the tone's
        // cents, so each test's expected note and cents are exactly the ones it wrote.
        appendTone (samples, sampleRate, frequencyOf (tone.note, tone.cents, a4), 0.6);
        appendSilence (samples, sampleRate, 0.2);
    }

    return samples;
}

// Each test gets a fresh scratch folder, and run() passes it to runTool, so the tool's arguments
// can name the files written there with scratch.file() by their bare names.
class AnalyseTool : public ::testing::Test
{
protected:
    ScratchFolder scratch;

    ToolResult run (const juce::StringArray& arguments) { return runTool (arguments, scratch.folder); }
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
        // The tail is cut off by the end of the file rather than by silence, so the comparison
        // also covers the readings the tool still has when the samples stop.
        appendTone (samples, sampleRate, 1000.0, 0.3); // ends mid-note

        ASSERT_TRUE (writeAudioFile (scratch.file ("seq.wav"), FileKind::wavFloat, sampleRate, { samples }));
        // Both the tool and the in-process comparison below name notes against 442 Hz, so the note
        // and cents columns must agree for every reading.
        const auto result = run ({ "--csv", "--a4", "442", "seq.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        // Any warning the tool prints for this well-formed float WAV fails the test.
        EXPECT_TRUE (result.err.isEmpty());

        const auto lines = result.outLines();
        ASSERT_GT (lines.size(), 1);
        EXPECT_EQ (lines[0], "time_s,frequency_hz,confidence,state,note,cents");

        // The reference: an engine prepared at the same rate and fed the very same samples one by
        // one; each sample for which pushSample returns true is followed by publish(), and that
        // reading must match the next CSV row, in order.
        PitchAnalyser engine;
        engine.prepare (sampleRate);
        engine.resetPublication();
        // Row 0 is the header, so the readings start at row 1.
        int row = 1;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (! engine.pushSample (samples[i]))
                continue;

            engine.publish();
            // Checked before indexing lines[row], so a short table fails here instead of reading
            // past the end.
            ASSERT_LT (row, lines.size()) << "fewer rows than readings";
            const auto fields = juce::StringArray::fromTokens (lines[row++], ",", "");
            ASSERT_EQ (fields.size(), 6) << lines[row - 1];

            const float frequency = engine.reading.frequency.load();
            const float confidence = engine.reading.confidence.load();
            // The state column is looked up by the integer value of stabilityOf's result, so this
            // array assumes the values 0, 1 and 2 in this order.
            static const char* const states[] = { "NoPitch", "Unstable", "Stable" };

            // A row's time is its sample index over the rate: sample 4800 at 16000 Hz is 0.3 s.
            // The tolerance just above half a microsecond asks for the time to be right to about
            // six decimals.
            EXPECT_NEAR (fields[0].getDoubleValue(), (double) i / sampleRate, 0.6e-6);
            // Printed with enough digits to give back the very same floats.
            EXPECT_EQ (std::strtof (fields[1].toRawUTF8(), nullptr), frequency) << fields[1];
            // Exact equality: the tool's printed frequency and confidence must parse back to the
            // very floats the engine published.
            EXPECT_EQ (std::strtof (fields[2].toRawUTF8(), nullptr), confidence) << fields[2];
            EXPECT_EQ (fields[3], states[(int) stabilityOf (frequency, confidence)]);

            // A frequency of 0 is a reading without pitch, whose note and cents fields must both
            // be empty.
            if (frequency > 0.0f)
            {
                // The note and its cents against 442 Hz, matching the --a4 given to the tool.
                const auto [note, cents] = noteFromFrequency (frequency, 442);
                EXPECT_EQ (fields[4], noteName (note, true));
                EXPECT_NEAR (fields[5].getDoubleValue(), cents, 0.00006);
            }
            else
            {
                EXPECT_TRUE (fields[4].isEmpty() && fields[5].isEmpty());
            }
        }

        // Every row must have been matched: the header plus exactly one row per reading.
        EXPECT_EQ (row, lines.size()) << "more rows than readings";
    }
}

//==============================================================================
TEST_F (AnalyseTool, ReportNamesTheNotesWithTheirCentsInBothLanguages)
{
    // Three notes at 48000 Hz in a 24-bit WAV, so the heading's duration is 0.2 + 3 × 0.8 = 2.60
    // s.
    const double sampleRate = 48000.0;
    ASSERT_TRUE (writeAudioFile (scratch.file ("notes.wav"), FileKind::wav24, sampleRate,
                                 { noteSequence (sampleRate, { { 45, 0.0 }, { 52, -12.0 }, { 61, 25.0 } }) }));

    // One run of the report: its language, its A4, the --tolerance given (none uses the default,
    // shown as ±3 ct in the summaries), the expected note names and cents in order, and the
    // expected last line.
    struct ReportCase
    {
        const char* language;
        const char* a4;
        const char* tolerance; // nullptr: the default
        std::vector<const char*> names;
        std::vector<double> cents;
        const char* summary;
    };

    // Against 444 Hz every note sits 1200 * log2 (440 / 444) = -15.67 cents lower.
    const ReportCase cases[] = {
        { "en",
          "440",
          nullptr,
          { "A2", "E3", u8"C\u266f4" },
          { 0.0, -12.0, 25.0 },
          u8"3 notes, 1 within \u00b13 ct, mean absolute deviation 12.3 ct" },
        { "es",
          "440",
          nullptr,
          { "La2", "Mi3", u8"Do\u266f4" },
          { 0.0, -12.0, 25.0 },
          u8"3 notas, 1 dentro de \u00b13 ct, desviaci\u00f3n absoluta media 12,3 ct" },
        { "en",
          "444",
          nullptr,
          { "A2", "E3", u8"C\u266f4" },
          { -15.67, -27.67, 9.33 },
          u8"3 notes, 0 within \u00b13 ct, mean absolute deviation 17.6 ct" },
        { "en",
          "440",
          "12.5",
          { "A2", "E3", u8"C\u266f4" },
          { 0.0, -12.0, 25.0 },
          u8"3 notes, 2 within \u00b112.5 ct, mean absolute deviation 12.3 ct" },
        { "es",
          "440",
          "0",
          { "La2", "Mi3", u8"Do\u266f4" },
          { 0.0, -12.0, 25.0 },
          u8"3 notas, 1 dentro de \u00b10 ct, desviaci\u00f3n absoluta media 12,3 ct" },
    };

    // Worked summaries: cents 0, −12 and 25 give a mean absolute deviation of 37 / 3 = 12.3;
    // within ±3 only the A2 counts, within ±12.5 the E3 joins it, and at 0 the A2 still counts.
    // Against 444 Hz the figures are −15.67, −27.67 and 9.33, whose mean absolute value is 52.67 /
    // 3 = 17.6, none within ±3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.language) + " " + c.a4);
        const bool english = juce::String (c.language) == "en";
        // --tolerance is added only when the case gives one, so the default cases run without it.
        juce::StringArray arguments { "--lang", c.language, "--a4", c.a4, "notes.wav" };

        if (c.tolerance != nullptr)
            arguments.addArray ({ "--tolerance", c.tolerance });

        const auto result = run (arguments);
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto lines = result.outLines();
        ASSERT_GE (lines.size(), 1);
        // The heading's duration uses the language's decimal separator: 2.60 in English, 2,60 in
        // Spanish.
        EXPECT_TRUE (lines[0].startsWith (english ? "notes.wav (WAV, 48000 Hz, mono, 2.60 s, "
                                                  : "notes.wav (WAV, 48000 Hz, mono, 2,60 s, "))
            << lines[0];
        // The heading closes with the reference pitch the report was made against.
        EXPECT_TRUE (lines[0].endsWith (juce::String (" = ") + c.a4 + " Hz)")) << lines[0];
        EXPECT_EQ (lines[lines.size() - 1].trim(), utf8 (c.summary));

        // Only the lines that report held notes, so their count and order can be compared with the
        // notes written.
        const auto notes = noteLinesOf (result);
        ASSERT_EQ (notes.size(), (int) c.names.size()) << result.out;

        for (int i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (notes[i]);
            EXPECT_EQ (noteOf (notes[i]), utf8 (c.names[(size_t) i]));
            // 0.15 ct of tolerance, tight enough that the printed one-decimal figure checked below
            // can only be the expected one or one tenth nearer zero.
            EXPECT_NEAR (centsOf (notes[i]), c.cents[(size_t) i], 0.15);
            // A note's stability is either 100 % or in the nineties; "stable 9" matches both
            // "stable 9…" and the Spanish "estable 9…", so one test covers both languages.
            EXPECT_TRUE (notes[i].contains (english ? "stable 100 %" : "estable 100 %")
                         || notes[i].contains ("stable 9"));
        }

        // The plug-in's signs: "+" when sharp, U+2212 when flat; the
        // language's decimal separator.
        if (juce::String (c.a4) == "440")
        {
            // Only the cases against 440 Hz have −12 and +25 as their figures; a reading a hair
            // nearer zero may print −11.9 or +24.9, so either is accepted.
            const char* flat = english ? u8"\u221212.0 ct" : u8"\u221212,0 ct";
            const char* flatter = english ? u8"\u221211.9 ct" : u8"\u221211,9 ct";
            EXPECT_TRUE (notes[1].contains (utf8 (flat)) || notes[1].contains (utf8 (flatter))) << notes[1];
            EXPECT_TRUE (notes[2].contains (english ? "+25.0 ct" : "+25,0 ct")
                         || notes[2].contains (english ? "+24.9 ct" : "+24,9 ct"))
                << notes[2];
        }
    }
}

//==============================================================================
// Held notes as a player makes them, synthesised: vibrato, pitches near a
// note's border, re-plucks without a gap and a fast picked scale.
TEST_F (AnalyseTool, HeldNotesFollowThePlaying)
{
    using Curve = std::function<double (double)>;

    // steady gives a constant level; vibrato swings the pitch by ±depth cents around the note's
    // cents at `rate` Hz, so "80 cents of vibrato" reaches from −80 to +80.
    auto steady = [] (double level) -> Curve { return [level] (double) { return level; }; };
    auto vibrato = [] (int note, double cents, double depth, double rate) -> Curve
    { return [=] (double t) { return frequencyOf (note, cents + depth * test_signals::sineAt (rate, t)); }; };

    // A pluck every `period` seconds: 3 ms rise, then a decay of `decay` s.
    auto plucks = [] (double period, double decay) -> Curve
    {
        // Within each period the level rises linearly over 3 ms to 0.4 and then decays as
        // exp(−local / decay): with a period of 0.6 s and a decay of 0.3 s it is about 0.396 at 3
        // ms and 0.4 e^−1 ≈ 0.147 at 0.3 s into each pluck.
        return [=] (double t)
        {
            const double local = std::fmod (t, period);
            return 0.4 * std::min (1.0, local / 0.003) * std::exp (-local / decay);
        };
    };

    // The frequency and amplitude curves take the time in seconds; rate keeps 48000 Hz unless a
    // case gives its own, as the last three do.
    struct PlayingCase
    {
        const char* what;
        double seconds;
        Curve frequency, amplitude;
        std::vector<ToneSpec> notes; // expected, in order
        double centsTolerance;
        double rate = 48000.0;
    };

    // The level runs from 0.4 when the sine is at −1 down to 0.4 × 0.1 = 0.04 when it is at +1: a
    // 90 % dip, `rate` times a second.
    auto tremolo = [] (double rate) -> Curve
    { return [=] (double t) { return 0.4 * (1.0 - 0.9 * (0.5 + 0.5 * test_signals::sineAt (rate, t))); }; };
    auto steadyPitch = [] (int note, double cents) -> Curve
    { return [=] (double) { return frequencyOf (note, cents); }; };
    // −20 cents during the first period, −10 during the second, 0 after; paired with plucks of the
    // same period, each pluck starts at its own pitch with no gap between them.
    auto repluckedPitch = [] (int note, double period) -> Curve {
        return [=] (double t) { return frequencyOf (note, t < period ? -20.0 : t < 2 * period ? -10.0 : 0.0); };
    };

    // The notes of the picked scale; its curve holds the last one from 1.05 s to the end at 1.2 s,
    // since min(7, …) stops the index at 7.
    const std::vector<int> scale { 60, 62, 64, 65, 67, 69, 71, 72 };

    // The steady 60 Hz lies 49.35 cents below note 35 (about 61.74 Hz against A4 = 440 Hz), just
    // inside that note's half-semitone, which is why it alone gets a tolerance of 0.3 ct.
    const PlayingCase cases[] = {
        { "A3 with 80 cents of vibrato at 6 Hz",
          1.5,
          vibrato (57, 0.0, 80.0, 6.0),
          steady (0.25),
          { { 57, 0.0 } },
          4.0 },
        { "A3 with 100 cents of vibrato at 4 Hz",
          1.3,
          vibrato (57, 0.0, 100.0, 4.0),
          steady (0.25),
          { { 57, 0.0 } },
          4.0 },
        { "D3 12 cents flat with 100 cents of vibrato at 8 Hz",
          1.0,
          vibrato (50, -12.0, 100.0, 8.0),
          steady (0.25),
          { { 50, -12.0 } },
          8.0 },
        { "30 cents sharp with 40 cents of vibrato",
          1.3,
          vibrato (57, 30.0, 40.0, 5.0),
          steady (0.25),
          { { 57, 30.0 } },
          2.0 },
        { "a steady 60 Hz", 1.0, [] (double) { return 60.0; }, steady (0.25), { { 35, -49.35 } }, 0.3 },
        { "three plucks at -20, -10 and 0 cents without a gap",
          1.8,
          [] (double t) {
              // The pitch changes at 0.6 s and 1.2 s, the same instants at which plucks (0.6, 0.3)
              // starts a new pluck.
              return frequencyOf (45, t < 0.6 ? -20.0 : t < 1.2 ? -10.0 : 0.0);
          },
          plucks (0.6, 0.3),
          { { 45, -20.0 }, { 45, -10.0 }, { 45, 0.0 } },
          0.5 },
        { "a picked scale of 150 ms notes",
          1.2,
          [&scale] (double t) { return frequencyOf (scale[(size_t) std::min (7, (int) (t / 0.15))], 0.0); },
          plucks (0.15, 0.1),
          { { 60, 0.0 }, { 62, 0.0 }, { 64, 0.0 }, { 65, 0.0 }, { 67, 0.0 }, { 69, 0.0 }, { 71, 0.0 }, { 72, 0.0 } },
          2.0 },
        // Blocks shorter than half a period of these notes: the level of
        // single blocks swings by more than an attack's rise in every cycle.
        { "a bass's E1", 2.0, steadyPitch (28, 0.0), steady (0.4), { { 28, 0.0 } }, 1.0 },
        { "a bass's A1", 2.0, steadyPitch (33, 0.0), steady (0.4), { { 33, 0.0 } }, 1.0 },
        { "a five-string bass's B0", 2.0, steadyPitch (23, 0.0), steady (0.4), { { 23, 0.0 } }, 1.0 },
        { "E1 plucked three times",
          3.0,
          repluckedPitch (28, 1.0),
          plucks (1.0, 0.8),
          { { 28, -20.0 }, { 28, -10.0 }, { 28, 0.0 } },
          1.0 },
        { "B0 plucked three times",
          3.0,
          repluckedPitch (23, 1.0),
          plucks (1.0, 0.8),
          { { 23, -20.0 }, { 23, -10.0 }, { 23, 0.0 } },
          1.0 },
        { "G3 with a 90 % tremolo at 4 Hz", 3.0, steadyPitch (55, 0.0), tremolo (4.0), { { 55, 0.0 } }, 1.0 },
        { "G3 with a 90 % tremolo at 8 Hz", 3.0, steadyPitch (55, 0.0), tremolo (8.0), { { 55, 0.0 } }, 1.0 },
        // Re-plucks at low rates, where hops are longer and fewer.
        { "A2 plucked three times at 8 kHz",
          2.4,
          repluckedPitch (45, 0.8),
          plucks (0.8, 0.6),
          { { 45, -20.0 }, { 45, -10.0 }, { 45, 0.0 } },
          1.0,
          8000.0 },
        { "A2 plucked three times at 16 kHz",
          2.4,
          repluckedPitch (45, 0.8),
          plucks (0.8, 0.6),
          { { 45, -20.0 }, { 45, -10.0 }, { 45, 0.0 } },
          1.0,
          16000.0 },
        { "A2 plucked three times at 22.05 kHz",
          2.4,
          repluckedPitch (45, 0.8),
          plucks (0.8, 0.6),
          { { 45, -20.0 }, { 45, -10.0 }, { 45, 0.0 } },
          1.0,
          22050.0 },
    };

    // Each case is framed by 0.1 s of silence and analysed in English, so the expected names below
    // are the English ones.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> samples;
        appendSilence (samples, c.rate, 0.1);
        appendPlayedTone (samples, c.rate, c.seconds, c.frequency, c.amplitude);
        appendSilence (samples, c.rate, 0.1);
        ASSERT_TRUE (writeAudioFile (scratch.file ("played.wav"), FileKind::wavFloat, c.rate, { samples }));

        const auto result = run ({ "--lang", "en", "played.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto notes = noteLinesOf (result);
        // The count must match exactly: a vibrato or a tremolo must not split the note, and each
        // re-pluck must start a note of its own.
        ASSERT_EQ (notes.size(), (int) c.notes.size()) << result.out;

        for (int i = 0; i < notes.size(); ++i)
        {
            SCOPED_TRACE (notes[i]);
            EXPECT_EQ (noteOf (notes[i]), noteName (c.notes[(size_t) i].note, true));
            EXPECT_NEAR (centsOf (notes[i]), c.notes[(size_t) i].cents, c.centsTolerance);
        }
    }
}

//==============================================================================
// The processor's mix: a stereo file reads as the mean of its channels, and a
// third channel is never read.
TEST_F (AnalyseTool, StereoAndWiderFilesEqualTheirMonoMixdown)
{
    // All three channels last 1.1 s: left is 0.1 s of silence and 1.0 s of 196 Hz, right 0.6 s of
    // 293.7 Hz and 0.5 s of silence, third 1.1 s of 880 Hz; so the mixdown can index right by
    // left's length.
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
    // The third channel holds a loud 880 Hz of its own, so any of it reaching the mix would change
    // the readings.
    ASSERT_TRUE (writeAudioFile (scratch.file ("three.wav"), FileKind::wavFloat, sampleRate, { left, right, third }));

    const auto mono = run ({ "--csv", "mono.wav" });
    ASSERT_EQ (mono.exitCode, 0) << mono.err;
    // The mono table must hold many readings, so that the comparisons below are not between two
    // empty tables.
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
    // The report's heading names the file's layout.
    EXPECT_TRUE (report.outLines()[0].contains ("stereo")) << report.out;
}

//==============================================================================
TEST_F (AnalyseTool, ReadsEveryCommonFormat)
{
    // An A3 10 cents sharp, written in each format and expected back as A3 +10 ct.
    const auto samples = noteSequence (48000.0, { { 57, 10.0 } });

    struct FormatCase
    {
        FileKind kind;
        const char* name;
        const char* formatName;
        double centsTolerance;
    };

    // 0.5 ct of tolerance for the unsigned 8-bit, Opus and MP3 files, 0.3 ct for all the others.
    const FormatCase cases[] = {
        { FileKind::wav16, "tone.wav", "WAV", 0.3 },        { FileKind::wavU8, "tone8.wav", "WAV", 0.5 },
        { FileKind::wav24, "tone24.wav", "WAV", 0.3 },      { FileKind::wav32, "tone32.wav", "WAV", 0.3 },
        { FileKind::wavDouble, "tone64.wav", "WAV", 0.3 },  { FileKind::rf64, "tone.rf64", "RF64", 0.3 },
        { FileKind::w64, "tone.w64", "W64", 0.3 },          { FileKind::aiff16, "tone.aiff", "AIFF", 0.3 },
        { FileKind::aiffFloat, "tonef.aiff", "AIFF", 0.3 }, { FileKind::caf24, "tone.caf", "CAF", 0.3 },
        { FileKind::flac24, "tone.flac", "FLAC", 0.3 },     { FileKind::oggVorbis, "tone.ogg", "Ogg Vorbis", 0.3 },
        { FileKind::opus, "tone.opus", "Ogg Opus", 0.5 },   { FileKind::mp3, "tone.mp3", "MP3", 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeAudioFile (scratch.file (c.name), c.kind, 48000.0, { samples }));
        // The helper checks the run against the heading's start, one note's name and its cents
        // within the given tolerance.
        expectOneNoteReport (run ({ "--lang", "en", c.name }),
                             juce::String (c.name) + " (" + c.formatName + ", 48000 Hz", "A3", 10.0, c.centsTolerance);
    }
}

//==============================================================================
// What phones and cameras record, and what libsndfile cannot read, through
// FFmpeg: the first audio stream, named in the heading.
TEST_F (AnalyseTool, ReadsPhonesAndVideosThroughFfmpeg)
{
    // The second sound is an E4 20 cents flat, used only as two.mov's second audio stream: reading
    // an A3 there shows that the first stream is the one analysed.
    const auto samples = noteSequence (48000.0, { { 57, 10.0 } });
    const auto other = noteSequence (48000.0, { { 64, -20.0 } });
    ASSERT_TRUE (writeAudioFile (scratch.file ("tone.wav"), FileKind::wav16, 48000.0, { samples }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("other.wav"), FileKind::wav16, 48000.0, { other }));
    // A generated input of one second of a black 32 × 32 picture at 10 frames a second, giving the
    // MP4 and MOV cases a video stream.
    const juce::StringArray picture { "-f", "lavfi", "-i", "color=c=black:s=32x32:r=10:d=1" };

    struct FfmpegCase
    {
        const char* name;
        juce::StringArray arguments; // ffmpeg's, after the picture and the sounds it takes
        bool withPicture, withSecondSound;
        const char* formatName;
    };

    const FfmpegCase cases[] = {
        { "tone.m4a", { "-c:a", "aac" }, false, false, "M4A, AAC" },
        { "phone.mp4", { "-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-c:a", "aac" }, true, false, "MP4, AAC" },
        { "two.mov",
          { "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "mpeg4", "-c:a", "aac" },
          true,
          true,
          "MOV, AAC, audio stream 1 of 2" },
        { "tone.mkv", { "-c:a", "libvorbis" }, false, false, "Matroska, Vorbis" },
        { "tone.webm", { "-c:a", "libopus" }, false, false, "WebM, Opus" },
        { "tone.wma", { "-c:a", "wmav2" }, false, false, "WMA" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray arguments;

        if (c.withPicture)
            arguments.addArray (picture);

        // The inputs' order matters: the cases' -map 0:v, 1:a and 2:a name the picture, tone.wav
        // and other.wav by position, so the picture must come first when it is present.
        arguments.addArray ({ "-i", "@tone.wav" });

        if (c.withSecondSound)
            arguments.addArray ({ "-i", "@other.wav" });

        arguments.addArray (c.arguments);
        arguments.add (juce::String ("@") + c.name);
        ASSERT_TRUE (runFfmpeg (arguments, scratch.folder));

        // 1 ct of tolerance, as every case goes through a lossy codec.
        expectOneNoteReport (run ({ "--lang", "en", c.name }),
                             juce::String (c.name) + " (" + c.formatName + ", 48000 Hz", "A3", 10.0, 1.0);
    }

    // An MP3 with a damaged stretch: the decoder resynchronises, the notes
    // after it are analysed, one warning says where, and none of the
    // decoder's own complaints reaches the terminal.
    const auto three = noteSequence (48000.0, { { 57, 0.0 }, { 64, 0.0 }, { 69, 0.0 } });
    // Three notes of 0.6 s, at 0.2–0.8, 1.0–1.6 and 1.8–2.4 s, the last an A4.
    ASSERT_TRUE (writeAudioFile (scratch.file ("three.wav"), FileKind::wav16, 48000.0, { three }));
    ASSERT_TRUE (
        runFfmpeg ({ "-i", "@three.wav", "-c:a", "libmp3lame", "-b:a", "128k", "@three.mp3" }, scratch.folder));
    juce::MemoryBlock mp3;
    ASSERT_TRUE (scratch.file ("three.mp3").loadFileAsData (mp3));
    juce::Random random (21);

    // 3000 random bytes from 2/5 of the file on; the seed makes them the same on every run. At a
    // constant 128 kbit/s, 2/5 of the bytes lies near 2/5 of the 2.6 s, about 1.04 s, and 3000
    // bytes hold about 0.19 s, which is why the warning is expected to say a time of 1 point
    // something.
    for (size_t i = mp3.getSize() * 2 / 5; i < mp3.getSize() * 2 / 5 + 3000; ++i)
        mp3[i] = (char) random.nextInt (256);

    scratch.file ("damaged.mp3").replaceWithData (mp3.getData(), mp3.getSize());

    for (const auto* language : { "en", "es" })
    {
        SCOPED_TRACE (language);
        const bool english = juce::String (language) == "en";
        const auto result = run ({ "--lang", language, "damaged.mp3" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        // Exactly one line on stderr: the tool's own warning and nothing else.
        const auto warnings = juce::StringArray::fromLines (result.err.trimEnd());
        ASSERT_EQ (warnings.size(), 1) << result.err;
        EXPECT_TRUE (
            warnings[0].contains (english ? ": warning: damaged at 1." : utf8 (u8": aviso: da\u00f1ado a los 1,")))
            << warnings[0];
        const auto notes = noteLinesOf (result);
        // At least three notes, as the damaged note may be reported in pieces.
        ASSERT_GE (notes.size(), 3) << result.out;
        // The last note is still the A4 that comes after the damage.
        EXPECT_EQ (noteOf (notes[notes.size() - 1]), english ? "A4" : "La4") << result.out;
    }
}

//==============================================================================
// Files that stop before their header says they do: analysed as far as they
// go, with one warning; and a file read from standard input.
TEST_F (AnalyseTool, AnalysesUnfinishedAndCutShortFilesWithOneWarning)
{
    const double sampleRate = 48000.0;
    // Two notes: 0.2 + 2 × 0.8 = 1.8 s.
    const auto tone = noteSequence (sampleRate, { { 57, 0.0 }, { 64, 0.0 } }); // 1.8 s
    ASSERT_TRUE (writeAudioFile (scratch.file ("whole.wav"), FileKind::wav16, sampleRate, { tone }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("whole.flac"), FileKind::flac16, sampleRate, { tone }));

    juce::MemoryBlock wav, flac;
    scratch.file ("whole.wav").loadFileAsData (wav);
    scratch.file ("whole.flac").loadFileAsData (flac);
    // In a plain 44-byte header bytes 4–7 hold the RIFF size, 36–39 the word "data" and 40–43 its
    // size; the check that follows makes sure this file has that layout.
    const auto dataSizeOffset = 40; // plain 44-byte header from libsndfile
    ASSERT_EQ (juce::String (static_cast<const char*> (wav.getData()) + 36, 4), "data");

    // A copy of the whole WAV with its RIFF size and data size overwritten, the samples untouched.
    auto withField = [&wav] (juce::uint32 riffSize, juce::uint32 dataSize)
    {
        auto copy = wav;
        std::memcpy (static_cast<char*> (copy.getData()) + 4, &riffSize, 4);
        std::memcpy (static_cast<char*> (copy.getData()) + dataSizeOffset, &dataSize, 4);
        return copy;
    };

    const auto zeros = withField (0, 0);
    const auto unknown = withField (0xffffffff, 0xffffffff);
    scratch.file ("zero.wav").replaceWithData (zeros.getData(), zeros.getSize());
    scratch.file ("pipe.wav").replaceWithData (unknown.getData(), unknown.getSize());
    // 44 header bytes plus 48000 samples of 2 bytes leave exactly 1.00 s: the first note (0.2–0.8
    // s) is whole and the second (1.0–1.6 s) is gone, hence one note.
    scratch.file ("cut.wav").replaceWithData (wav.getData(), 44 + (size_t) (1.0 * sampleRate) * 2);
    scratch.file ("cut.flac").replaceWithData (flac.getData(), flac.getSize() / 2);

    // A FLAC streamed to a pipe: its stream information's sample count
    // (36 bits from the low half of byte 21) left at 0, meaning unknown.
    auto streamed = flac;
    auto* streamInfo = static_cast<unsigned char*> (streamed.getData());
    ASSERT_EQ (juce::String (static_cast<const char*> (streamed.getData()), 4), "fLaC");
    // The low four bits of byte 21 and bytes 22–25 make 4 + 32 = 36 bits, all set to zero here.
    streamInfo[21] &= 0xf0;
    std::memset (streamInfo + 22, 0, 4);
    scratch.file ("stream.flac").replaceWithData (streamed.getData(), streamed.getSize());

    struct CutCase
    {
        const char* name;
        const char* warning;
        int notes;
    };

    // Each file with the warning expected (none for the two that a pipe wrote) and the count of
    // notes it still yields.
    const CutCase cases[] = {
        { "zero.wav", "header was never finished", 2 },
        { "pipe.wav", nullptr, 2 }, // streamed: its length was unknown when the header went out
        { "cut.wav", "analysing the 1.00 s it holds", 1 },
        { "cut.flac", "ends early", 1 },
        { "stream.flac", nullptr, 2 }, // its length counted, not taken as endless
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = run ({ "--lang", "en", c.name });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto warnings = juce::StringArray::fromLines (result.err.trimEnd());
        EXPECT_EQ (noteLinesOf (result).size(), c.notes) << result.out;

        // With no warning the heading must give the whole 1.80 s, so the length came from the
        // samples and not from the header's sizes.
        if (c.warning == nullptr)
        {
            EXPECT_TRUE (result.err.isEmpty()) << result.err;
            EXPECT_TRUE (result.outLines()[0].contains (", 1.80 s, ")) << result.out;
            continue;
        }

        ASSERT_EQ (warnings.size(), 1) << result.err;
        // The warning starts with the tool's and the file's names.
        EXPECT_TRUE (warnings[0].startsWith (juce::String ("orvintal-analyse: ") + c.name + ": warning: "))
            << warnings[0];
        EXPECT_TRUE (warnings[0].contains (c.warning)) << warnings[0];
    }

    // Standard input, also as a WAV whose sizes a pipe left at 0.
    for (const auto* name : { "whole.flac", "zero.wav" })
    {
        SCOPED_TRACE (name);
        // The file given after -1 is what the tool reads as its standard input; the heading names
        // it "-".
        const auto result = runTool ({ "--lang", "en", "-" }, scratch.folder, -1, scratch.file (name));
        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_TRUE (result.outLines()[0].startsWith ("- (")) << result.out;
        EXPECT_EQ (noteLinesOf (result).size(), 2) << result.out;
    }
}

//==============================================================================
// Non-finite samples reach the processor, which analyses them as silence.
TEST_F (AnalyseTool, AnalysesFloatFilesHoldingNaNAndInfinity)
{
    const double sampleRate = 48000.0;
    auto samples = noteSequence (sampleRate, { { 57, 0.0 } });
    // The tone starts at sample 0.2 × 48000 = 9600, so the NaN lies at sample 14600, that is 14600
    // / 48000 = 0.304 s, printed as "0.30 s" below.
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
    // The bad samples lie inside the A3, which must still be reported as A3.
    EXPECT_EQ (noteOf (notes[0]), "A3");

    // Reported once, where the first one lies.
    const auto warnings = juce::StringArray::fromLines (result.err.trimEnd());
    ASSERT_EQ (warnings.size(), 1) << result.err;
    EXPECT_TRUE (warnings[0].contains ("not numbers (NaN or infinity), the first at 0.30 s")) << warnings[0];
}

//==============================================================================
TEST_F (AnalyseTool, EveryBadFileFailsAloneWithItsReason)
{
    const double sampleRate = 48000.0;
    const auto tone = noteSequence (sampleRate, { { 57, 0.0 } });
    ASSERT_TRUE (writeAudioFile (scratch.file ("good.wav"), FileKind::wav16, sampleRate, { tone }));

    // A WAV header with an encoding nobody defined (tag 0x1234).
    {
        // A 16-byte fmt chunk with tag 0x1234, one channel, 48000 Hz, 24000 bytes a second, a
        // block of 256 bytes and 4 bits a sample, then 400 data bytes of 0x55; the JUCE stream
        // writes these little-endian, as WAV needs.
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        wav.writeInt (36 + 400);
        wav.write ("WAVE", 4);
        wav.write ("fmt ", 4);
        wav.writeInt (16);
        wav.writeShort (0x1234);
        wav.writeShort (1);
        wav.writeInt (48000);
        wav.writeInt (24000);
        wav.writeShort (256);
        wav.writeShort (4);
        wav.write ("data", 4);
        wav.writeInt (400);
        wav.writeRepeatedByte (0x55, 400);
        scratch.file ("unknown.wav").replaceWithData (wav.getData(), wav.getDataSize());
    }

    // A RIFF/WAVE file whose chunks are garbage.
    {
        // The RIFF size claims 1000 bytes though only 212 follow, none of them a chunk.
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        wav.writeInt (1000);
        wav.write ("WAVE", 4);
        wav.writeRepeatedByte (0xff, 200);
        scratch.file ("garbage.wav").replaceWithData (wav.getData(), wav.getDataSize());
    }

    // A valid file with no samples, and one at a rate below what the tool takes.
    ASSERT_TRUE (writeAudioFile (scratch.file ("nosamples.wav"), FileKind::wav16, sampleRate, { {} }));
    // The tone's samples stamped with 4000 Hz, below the 8000 Hz the tool accepts.
    ASSERT_TRUE (writeAudioFile (scratch.file ("slow.wav"), FileKind::wav16, 4000.0, { tone }));

    // Headers whose rate libsndfile refuses with an internal error.
    for (const auto& [name, rate] : { std::pair<const char*, juce::uint32> { "rate0.wav", 0u },
                                      std::pair<const char*, juce::uint32> { "rate4g.wav", 4000000000u } })
    {
        juce::MemoryBlock wav;
        ASSERT_TRUE (scratch.file ("good.wav").loadFileAsData (wav));
        // Byte 24 of the plain 44-byte header is the sample rate field, after "RIFF", the size,
        // "WAVE", "fmt ", the chunk size, the tag and the channel count.
        std::memcpy (static_cast<char*> (wav.getData()) + 24, &rate, 4);
        scratch.file (name).replaceWithData (wav.getData(), wav.getSize());
    }

    scratch.file ("notes.txt").replaceWithText ("A2 E3 C#4\n");
    scratch.file ("empty.wav").create();
    scratch.file ("folder.wav").createDirectory();

    struct BadFile
    {
        const char* name;
        const char* reason;
    };

    // Each bad file with the part of the error line that must name its reason.
    const BadFile cases[] = {
        { "missing.wav", "no such file" },
        { "folder.wav", "is a folder" },
        { "empty.wav", "empty (0 bytes)" },
        { "notes.txt", "not an audio file in a format the tool reads" },
        { "garbage.wav", "cannot be decoded: Error in WAV file. No 'data' chunk marker" },
        { "unknown.wav", "cannot be decoded: Error in WAV/W64/RF64 file. Malformed 'fmt ' chunk" },
        { "nosamples.wav", "WAV file that holds no audio samples" },
        { "slow.wav", "WAV file at 4000 Hz: the tool reads sample rates from 8000 to 768000 Hz" },
        { "rate0.wav", "WAV file at 0 Hz: the tool reads sample rates from 8000 to 768000 Hz" },
        { "rate4g.wav", "WAV file at 4000000000 Hz: the tool reads sample rates from 8000 to 768000 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // The bad file between two good ones: both good ones are still reported.
        const auto result = run ({ "--lang", "en", "good.wav", c.name, "good.wav" });
        // One failed file makes the exit status 1 though the good ones around it are reported.
        EXPECT_EQ (result.exitCode, 1);

        const auto errors = juce::StringArray::fromLines (result.err.trimEnd());
        ASSERT_EQ (errors.size(), 1) << result.err;
        EXPECT_TRUE (errors[0].startsWith (juce::String ("orvintal-analyse: ") + c.name + ": ")) << errors[0];
        EXPECT_TRUE (errors[0].contains (c.reason)) << errors[0];

        // One note for each of the two good files, and no heading for the bad one.
        EXPECT_EQ (noteLinesOf (result).size(), 2) << result.out;
        EXPECT_FALSE (result.out.contains (c.name)) << result.out;
    }

    // libsndfile's reasons are English: in Spanish they are told in Spanish.
    const auto spanish = run ({ "--lang", "es", "garbage.wav" });
    // The decoder's English message is replaced, not passed through, in a Spanish run.
    EXPECT_TRUE (spanish.err.contains (utf8 (u8"no se puede decodificar: no tiene el bloque 'data'"))) << spanish.err;
}

TEST_F (AnalyseTool, UsageErrorsExitWithTwo)
{
    // Refused: no arguments, A4 of 414 or 467 Hz, a fraction or a word, a missing value, an
    // unknown language or option, a value on --csv, --csv with --json, a tolerance of 51 or −1, a
    // time of 1:75, an end before the start, channel 0, --plot with two files, standard input
    // twice (also after --), a picture not ending in .png and a folder that does not exist.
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
        { "--csv", "--json", "x.wav" },
        { "--tolerance", "51", "x.wav" },
        { "--tolerance", "-1", "x.wav" },
        { "--start", "1:75", "x.wav" },
        { "--start", "10", "--end", "5", "x.wav" },
        { "--channel", "0", "x.wav" },
        { "--plot", "a.png", "x.wav", "y.wav" },
        { "-", "-" },
        { "x.wav", "--", "-", "-" },
        { "--plot", "a.jpg", "x.wav" },
        { "--plot", "no-such-folder/a.png", "x.wav" },
    };

    for (const auto& arguments : cases)
    {
        SCOPED_TRACE (arguments.joinIntoString (" "));
        const auto result = run (arguments);
        // x.wav does not exist yet, so each of these must be refused before any file is opened: a
        // missing file would exit with 1, not 2.
        EXPECT_EQ (result.exitCode, 2);
        EXPECT_TRUE (result.out.isEmpty());
        EXPECT_EQ (juce::StringArray::fromLines (result.err.trimEnd()).size(), 1) << result.err;
        EXPECT_TRUE (result.err.startsWith ("orvintal-analyse: ")) << result.err;
    }

    // The new refusals name their reason, in the language asked for.
    EXPECT_TRUE (run ({ "--lang", "en", "-", "-" }).err.contains ("standard input ('-') can be given only once"));
    EXPECT_TRUE (run ({ "--lang", "es", "-", "-" })
                     .err.contains (utf8 (u8"la entrada est\u00e1ndar ('-') solo puede indicarse una vez")));
    EXPECT_TRUE (run ({ "--lang", "en", "--plot", "a.JPG", "x.wav" })
                     .err.contains ("--plot writes a PNG image: give a name ending in .png, not 'a.JPG'"));
    EXPECT_TRUE (run ({ "--lang", "en", "--plot", "no-such-folder/a.png", "x.wav" })
                     .err.contains ("--plot: there is no folder 'no-such-folder' to write a.png into"));

    // The limits themselves are accepted, in both spellings.
    ASSERT_TRUE (
        writeAudioFile (scratch.file ("x.wav"), FileKind::wav16, 48000.0, { noteSequence (48000.0, { { 57, 0.0 } }) }));
    // 415 and 466 are accepted, as are the "--name=value" spellings and "--" ending the options.
    EXPECT_EQ (run ({ "--a4", "415", "--lang=en", "x.wav" }).exitCode, 0);
    EXPECT_EQ (run ({ "--a4=466", "--", "x.wav" }).exitCode, 0);
}

TEST_F (AnalyseTool, HelpAndVersion)
{
    const auto help = run ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.out.contains ("where 80 ms pass without one")) << help.out;
    EXPECT_TRUE (help.out.contains ("one note at a time")) << help.out;
    EXPECT_TRUE (help.out.contains ("--a4 HZ"));
    EXPECT_TRUE (help.err.isEmpty());

    // Help and errors follow --lang.
    const auto ayuda = run ({ "--lang", "es", "--help" });
    EXPECT_EQ (ayuda.exitCode, 0);
    EXPECT_TRUE (ayuda.out.startsWith ("Uso: orvintal-analyse")) << ayuda.out;
    EXPECT_TRUE (ayuda.out.contains ("una nota cada vez")) << ayuda.out;

    // --lang=es comes after the bad --a4, yet the error is in Spanish: the language is taken from
    // the whole command line before the other values are judged.
    const auto error = run ({ "--a4", "999", "--lang=es", "x.wav" });
    EXPECT_EQ (error.exitCode, 2);
    EXPECT_TRUE (
        error.err.contains (utf8 (u8"--a4 debe ser un n\u00famero entero de Hz de 415 a 466, no '999' (vea --help)")))
        << error.err;

    const auto missing = run ({ "--lang", "es", "nada.wav" });
    EXPECT_EQ (missing.exitCode, 1);
    // A missing file exits with 1 and one line of the tool's name, the file's name and the reason.
    EXPECT_EQ (missing.err.trimEnd(), "orvintal-analyse: nada.wav: no existe");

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
    // The earlier value, or its absence, is saved before each change; child processes started
    // afterwards inherit the new one.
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

    // Restores in reverse order, so a name changed several times, as LC_ALL is in the language
    // test's loop, ends with the value it had before the first change.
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
        // Kept as the pointer given, not copied: the tests pass string literals.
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
    ASSERT_TRUE (
        writeAudioFile (scratch.file ("a.wav"), FileKind::wav16, 48000.0, { noteSequence (48000.0, { { 57, 0.0 } }) }));

    // A home of the test's own, for this process's settings file and the tool's.
    const auto home = scratch.file ("home");
    home.createDirectory();
    EnvironmentOverride environment;
    environment.set ("HOME", home.getFullPathName());
    environment.set ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());
    // With these two unset, only LC_ALL, set by each case, decides the system's language.
    environment.unset ("LC_MESSAGES");
    environment.unset ("LANG");

    struct LanguageCase
    {
        const char* stored; // nullptr: no settings file
        const char* locale;
        bool english;
    };

    // With no settings file the locale decides; a stored "0" makes it Spanish under an English
    // locale and a stored "1" English under a Spanish one.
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

        // The file is deleted first, so a value stored by an earlier case cannot reach a case that
        // expects none.
        auto settings = openSettings();
        settings->getFile().deleteFile();

        if (c.stored != nullptr)
        {
            settings->setValue ("lang", c.stored);
            ASSERT_TRUE (settings->save());
            // The file must lie in the test's home, where the tool, which inherits HOME, looks for
            // it.
            ASSERT_TRUE (settings->getFile().isAChildOf (home));
        }

        const auto result = run ({ "a.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto notes = noteLinesOf (result);
        ASSERT_EQ (notes.size(), 1) << result.out;
        EXPECT_EQ (noteOf (notes[0]), c.english ? "A3" : "La3");
        // "estable" appears only in the Spanish report.
        EXPECT_EQ (notes[0].contains ("estable"), ! c.english) << notes[0];
    }
}

//==============================================================================
// Progress goes to stderr only when it is a terminal, and only for long files.
TEST_F (AnalyseTool, ShowsProgressOnlyOnATerminalForLongFiles)
{
    // A 40 s tone at 8000 Hz, and a short file of 1.0 s.
    const double sampleRate = 8000.0;
    std::vector<float> longFile;
    appendTone (longFile, sampleRate, 220.0, 40.0);
    ASSERT_TRUE (writeAudioFile (scratch.file ("long.wav"), FileKind::wav16, sampleRate, { longFile }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("short.wav"), FileKind::wav16, sampleRate,
                                 { noteSequence (sampleRate, { { 57, 0.0 } }) }));

    // With stderr going to a pipe no progress is shown, even for the long file.
    const auto toFile = run ({ "--lang", "en", "long.wav" });
    ASSERT_EQ (toFile.exitCode, 0);
    EXPECT_TRUE (toFile.err.isEmpty()) << toFile.err;

    for (const auto* name : { "long.wav", "short.wav" })
    {
        SCOPED_TRACE (name);
        // A pseudo-terminal: the test reads the master side, and the other side goes to the tool
        // as the terminal its progress may be written to.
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

        // The master is non-blocking, so the loop drains what the tool wrote and stops at the
        // first read that returns nothing.
        for (ssize_t n; (n = read (master, buffer, sizeof (buffer))) > 0;)
            shown.append (buffer, (size_t) n);

        close (master);

        const bool isLong = juce::String (name) == "long.wav";
        EXPECT_EQ (shown.find ("long.wav: 100 %") != std::string::npos, isLong) << shown;
        // The short file must leave the terminal untouched, the long one must reach 100 %.
        EXPECT_EQ (shown.empty(), ! isLong) << shown;
    }
}

//==============================================================================
// --json: the held notes with all their figures and the summary, one object
// per file in the order given, a failed file with its error.
TEST_F (AnalyseTool, JsonCarriesNotesSummaryAndErrors)
{
    const double sampleRate = 48000.0;
    std::vector<float> vibrato;
    appendSilence (vibrato, sampleRate, 0.1);
    // ±60 cents of vibrato at 5 Hz around A3 +10 for 1.5 s: the note's centre is +10 ct, its
    // lowest −50 and highest +70, with no drift.
    appendPlayedTone (
        vibrato, sampleRate, 1.5,
        [] (double t) { return frequencyOf (57, 10.0 + 60.0 * test_signals::sineAt (5.0, t)); },
        [] (double) { return 0.25; });
    appendSilence (vibrato, sampleRate, 0.1);
    ASSERT_TRUE (writeAudioFile (scratch.file ("vib.wav"), FileKind::wav24, sampleRate, { vibrato }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("two.wav"), FileKind::wav16, sampleRate,
                                 { noteSequence (sampleRate, { { 45, 0.0 }, { 52, -12.0 } }) }));

    // The missing file sits between two good ones, so the exit status is 1 while all three objects
    // come out in the order given.
    const auto result = run ({ "--json", "--lang", "es", "vib.wav", "missing.wav", "two.wav" });
    EXPECT_EQ (result.exitCode, 1);
    const auto parsed = juce::JSON::parse (result.out);
    ASSERT_TRUE (parsed.isArray()) << result.out;
    ASSERT_EQ (parsed.size(), 3) << result.out;

    const auto& vib = parsed[0];
    EXPECT_EQ (vib["file"].toString(), "vib.wav");
    EXPECT_EQ ((int) vib["sample_rate_hz"], 48000);
    EXPECT_DOUBLE_EQ ((double) vib["tolerance_cents"], 3.0);
    ASSERT_EQ (vib["notes"].size(), 1) << result.out;
    const auto& note = vib["notes"][0];
    EXPECT_EQ ((int) note["note"], 57);
    EXPECT_EQ (note["name"].toString(), "A3");
    EXPECT_NEAR ((double) note["cents"], 10.0, 3.0);
    EXPECT_NEAR ((double) note["frequency_hz"], frequencyOf (57, 10.0), 0.7);
    EXPECT_NEAR ((double) note["lowest_cents"], -50.0, 12.0);
    EXPECT_NEAR ((double) note["highest_cents"], 70.0, 12.0);
    EXPECT_NEAR ((double) note["drift_cents"], 0.0, 5.0);
    // +10 ct is outside the default tolerance of 3 ct.
    EXPECT_FALSE ((bool) note["in_tune"]);
    EXPECT_GT ((int) note["readings"], 50);

    EXPECT_EQ (parsed[1]["file"].toString(), "missing.wav");
    EXPECT_TRUE (parsed[1]["error"].toString().isNotEmpty());

    const auto& two = parsed[2];
    ASSERT_EQ (two["notes"].size(), 2);
    EXPECT_EQ ((int) two["summary"]["notes"], 2);
    EXPECT_EQ ((int) two["summary"]["in_tune"], 1);
    // Cents of 0 and −12: one note in tune and a mean absolute deviation of 12 / 2 = 6 ct.
    EXPECT_NEAR ((double) two["summary"]["mean_absolute_cents"], 6.0, 0.2);
}

//==============================================================================
// Long files: m:ss.s from one minute on, the columns still aligned, and only
// the part between --start and --end analysed.
TEST_F (AnalyseTool, LongFilesKeepTheirColumnsAndCanBeCut)
{
    // 2 s of silence, A2 at 2–3 s, C♯4 −12 ct at 61–62 s, E3 +30 ct at 110–111 s, and 0.5 s more:
    // 111.5 s, shown as 1:51.5 min.
    const double sampleRate = 8000.0;
    std::vector<float> samples;
    appendSilence (samples, sampleRate, 2.0);
    appendTone (samples, sampleRate, frequencyOf (45, 0.0), 1.0); // 2..3 s
    appendSilence (samples, sampleRate, 58.0);
    appendTone (samples, sampleRate, frequencyOf (61, -12.0), 1.0); // 61..62 s
    appendSilence (samples, sampleRate, 48.0);
    appendTone (samples, sampleRate, frequencyOf (52, 30.0), 1.0); // 110..111 s
    appendSilence (samples, sampleRate, 0.5);
    ASSERT_TRUE (writeAudioFile (scratch.file ("long.wav"), FileKind::wav16, sampleRate, { samples }));

    const auto whole = run ({ "--lang", "en", "long.wav" });
    ASSERT_EQ (whole.exitCode, 0) << whole.err;
    EXPECT_TRUE (whole.outLines()[0].contains ("1:51.5 min,")) << whole.out;
    const auto notes = noteLinesOf (whole);
    ASSERT_EQ (notes.size(), 3) << whole.out;
    // Once a file passes a minute, even times below one are written as m:ss.s.
    EXPECT_TRUE (notes[0].trim().startsWith ("0:02.")) << notes[0];
    EXPECT_TRUE (notes[0].contains (" min ")) << notes[0];
    EXPECT_TRUE (notes[1].trim().startsWith ("1:01.")) << notes[1];
    EXPECT_TRUE (notes[1].contains (utf8 (u8"\u20131:02."))) << notes[1];
    EXPECT_TRUE (notes[2].trim().startsWith ("1:50.")) << notes[2];

    // The cents column lies at the same position in every note line.
    for (const auto& line : notes)
        EXPECT_EQ (line.indexOf (" ct"), notes[0].indexOf (" ct")) << line;

    // From 60 s to 100 s only the C♯4 at 61–62 s is inside, and the Spanish heading writes the
    // limits with decimal commas.
    const auto part = run ({ "--lang", "es", "--start", "1:00", "--end=100", "long.wav" });
    ASSERT_EQ (part.exitCode, 0) << part.err;
    EXPECT_TRUE (part.outLines()[0].contains (utf8 (u8"analizado 1:00,0\u20131:40,0 min"))) << part.out;
    const auto partNotes = noteLinesOf (part);
    ASSERT_EQ (partNotes.size(), 1) << part.out;
    EXPECT_EQ (noteOf (partNotes[0]), utf8 (u8"Do\u266f4"));
    EXPECT_NEAR (centsOf (partNotes[0]), -12.0, 0.2);

    // CSV times stay those of the whole file.
    const auto csvPart = run ({ "--csv", "--start", "61.5", "--end", "62", "long.wav" });
    ASSERT_EQ (csvPart.exitCode, 0) << csvPart.err;
    ASSERT_GE (csvPart.outLines().size(), 2);
    // The first reading completes the first frame after the start.
    const auto firstTime = csvPart.outLines()[1].upToFirstOccurrenceOf (",", false, false).getDoubleValue();
    EXPECT_GT (firstTime, 61.5);
    EXPECT_LT (firstTime, 61.7);
}

//==============================================================================
// Channels: one chosen alone, a notice for files wider than stereo and for
// stereo whose channels cancel, and the coarse-period warning at high rates.
TEST_F (AnalyseTool, ChannelsAndRatesGetTheirNotices)
{
    const double sampleRate = 44100.0;
    std::vector<float> a3, e4, c5;
    appendSilence (a3, sampleRate, 0.1);
    appendTone (a3, sampleRate, frequencyOf (57, 0.0), 0.8);
    appendSilence (e4, sampleRate, 0.1);
    appendTone (e4, sampleRate, frequencyOf (64, 0.0), 0.8);
    appendSilence (c5, sampleRate, 0.1);
    appendTone (c5, sampleRate, frequencyOf (72, 0.0), 0.8);
    std::vector<float> inverted (a3.size());

    for (size_t i = 0; i < a3.size(); ++i)
        inverted[i] = -a3[i];

    // Three channels A3, A3 and C5: the default mix of the first two reads A3, while --channel 3
    // reads the C5 alone.
    ASSERT_TRUE (writeAudioFile (scratch.file ("three.wav"), FileKind::wavFloat, sampleRate, { a3, a3, c5 }));
    // The second channel is the first inverted, so their mean is silence and no note is found.
    ASSERT_TRUE (writeAudioFile (scratch.file ("cancel.wav"), FileKind::wavFloat, sampleRate, { a3, inverted }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("pair.wav"), FileKind::wavFloat, sampleRate, { a3, e4 }));

    std::vector<float> fast;
    appendSilence (fast, 768000.0, 0.1);
    appendTone (fast, 768000.0, frequencyOf (57, 0.0), 0.6);
    // 768000 Hz, the highest rate the tool accepts, where the report must mention the coarse
    // period.
    ASSERT_TRUE (writeAudioFile (scratch.file ("fast.wav"), FileKind::wav16, 768000.0, { fast }));

    struct ChannelCase
    {
        juce::StringArray arguments;
        int exitCode;
        const char* warning;   // on stderr, nullptr: none
        const char* firstNote; // nullptr: no notes
        const char* headingPart;
    };

    // Each case with its exit status, the notice expected on stderr, the first note and a part of
    // the heading.
    const ChannelCase cases[] = {
        { { "three.wav" }, 0, "has 3 channels; as in the plug-in only the first two are mixed", "A3", "3 channels" },
        { { "--channel", "3", "three.wav" }, 0, nullptr, "C5", "channel 3 of 3" },
        { { "--channel", "4", "three.wav" }, 1, "has 3 channels, so there is no channel 4", nullptr, nullptr },
        { { "cancel.wav" }, 0, "channels cancel each other", nullptr, "stereo" },
        { { "--channel", "2", "cancel.wav" }, 0, nullptr, "A3", "channel 2 of 2" },
        { { "--channel=2", "pair.wav" }, 0, nullptr, "E4", "channel 2 of 2" },
        { { "fast.wav" }, 0, nullptr, "A3", "768000 Hz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        juce::StringArray arguments { "--lang", "en" };
        arguments.addArray (c.arguments);
        const auto result = run (arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << result.err;

        if (c.warning != nullptr)
        {
            EXPECT_TRUE (result.err.contains (c.warning)) << result.err;
        }
        else
        {
            EXPECT_TRUE (result.err.isEmpty()) << result.err;
        }

        if (c.headingPart != nullptr)
        {
            EXPECT_TRUE (result.outLines()[0].contains (c.headingPart)) << result.out;
        }

        const auto notes = noteLinesOf (result);

        if (c.firstNote != nullptr)
        {
            ASSERT_GE (notes.size(), 1) << result.out;
            EXPECT_EQ (noteOf (notes[0]), c.firstNote);
        }
        else
        {
            EXPECT_EQ (notes.size(), 0) << result.out;
        }

        // "coarse period" must appear for the 768000 Hz file and for no other.
        EXPECT_EQ (result.out.contains ("coarse period"), arguments.contains ("fast.wav")) << result.out;
    }

    // Below 32 kHz the heading says how closely cents are measured, and the
    // figure it gives holds for G6 5 cents sharp (read +8.8 at 8 kHz).
    struct LowRate
    {
        double rate;
        const char* warning; // nullptr: none
        double centsError;
    };

    // G6 lies at about 1568 Hz, above 1 kHz, so the error allowed is the figure each warning gives
    // for that range.
    const LowRate lowRates[] = {
        { 8000.0, "at 8000 Hz cents are less exact: within 1 ct up to 500 Hz, 5 ct up to 1 kHz, off by up to 23",
          23.0 },
        { 11025.0, "at 11025 Hz cents are less exact: within 1 ct up to 500 Hz, 5 ct up to 1 kHz, off by up to 12",
          12.0 },
        { 16000.0, "at 16000 Hz cents are less exact: within 1 ct up to 1 kHz, off by up to 4 ct above", 4.0 },
        { 22050.0, "at 22050 Hz cents are less exact: within 0.5 ct up to 1 kHz, off by up to 2 ct above", 2.0 },
        { 32000.0, nullptr, 0.4 },
    };

    for (const auto& c : lowRates)
    {
        SCOPED_TRACE (c.rate);
        std::vector<float> g6;
        appendSilence (g6, c.rate, 0.1);
        // G6 5 cents sharp, expected back within each rate's error.
        appendTone (g6, c.rate, frequencyOf (91, 5.0), 0.8);
        ASSERT_TRUE (writeAudioFile (scratch.file ("g6.wav"), FileKind::wav16, c.rate, { g6 }));
        const auto result = run ({ "--lang", "en", "g6.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        // When a warning is due it is the heading's second line, indented by two spaces.
        EXPECT_EQ (result.outLines()[1].startsWith ("  warning: "), c.warning != nullptr) << result.out;

        if (c.warning != nullptr)
        {
            EXPECT_TRUE (result.outLines()[1].contains (c.warning)) << result.out;
        }

        const auto notes = noteLinesOf (result);
        ASSERT_EQ (notes.size(), 1) << result.out;
        EXPECT_NEAR (centsOf (notes[0]), 5.0, c.centsError);
    }
}

//==============================================================================
// A terminal whose character set is not UTF-8 gets ASCII signs; files and
// pipes always get UTF-8.
TEST_F (AnalyseTool, AsciiSignsOnTerminalsWithoutUtf8)
{
    ASSERT_TRUE (writeAudioFile (scratch.file ("sharp.wav"), FileKind::wav16, 48000.0,
                                 { noteSequence (48000.0, { { 61, -12.0 } }) }));
    EnvironmentOverride environment;

    // Under "C" the terminal's character set is not UTF-8; under "C.UTF-8" it is.
    for (const auto* locale : { "C", "C.UTF-8" })
    {
        SCOPED_TRACE (locale);
        environment.set ("LC_ALL", locale);
        const int master = posix_openpt (O_RDWR | O_NOCTTY);
        ASSERT_GE (master, 0);
        ASSERT_EQ (grantpt (master), 0);
        ASSERT_EQ (unlockpt (master), 0);
        const int terminal = open (ptsname (master), O_RDWR | O_NOCTTY);
        ASSERT_GE (terminal, 0);

        // The terminal goes in as the output the report is written to.
        const auto result = runTool ({ "--lang", "en", "sharp.wav" }, scratch.folder, -1, {}, terminal);
        close (terminal);
        EXPECT_EQ (result.exitCode, 0) << result.err;

        std::string shown;
        char buffer[4096];
        fcntl (master, F_SETFL, O_NONBLOCK);

        for (ssize_t n; (n = read (master, buffer, sizeof (buffer))) > 0;)
            shown.append (buffer, (size_t) n);

        close (master);
        const auto text = juce::String::fromUTF8 (shown.data(), (int) shown.size());

        if (juce::String (locale) == "C")
        {
            EXPECT_TRUE (text.contains ("C#4")) << shown;
            EXPECT_TRUE (text.contains ("-12.0 ct")) << shown;
            EXPECT_TRUE (text.contains ("+/-3 ct")) << shown;
            // Every byte shown must be ASCII.
            EXPECT_TRUE (std::all_of (shown.begin(), shown.end(), [] (char c) { return (unsigned char) c < 0x80; }))
                << shown;
        }
        else
        {
            EXPECT_TRUE (text.contains (utf8 (u8"C\u266f4"))) << shown;
            EXPECT_TRUE (text.contains (utf8 (u8"\u221212.0 ct"))) << shown;
        }

        // To a file the signs stay whatever the locale.
        const auto toFile = run ({ "--lang", "en", "sharp.wav" });
        EXPECT_TRUE (toFile.out.contains (utf8 (u8"C\u266f4"))) << toFile.out;
    }
}

//==============================================================================
// Many files at once: in parallel, printed in the order given, each exactly as
// when analysed alone.
TEST_F (AnalyseTool, ManyFilesPrintInArgumentOrder)
{
    // Six files at 16000 Hz, note 50 + i at 2 i cents; f0 lasts 0.2 + 0.5 + 8 = 8.7 s and f5 only
    // 3.7 s.
    const double sampleRate = 16000.0;
    juce::StringArray names;
    juce::String expected;

    for (int i = 0; i < 6; ++i)
    {
        // The first files are the longest, so later ones finish first.
        const auto name = "f" + juce::String (i) + ".wav";
        std::vector<float> samples;
        appendSilence (samples, sampleRate, 0.2);
        appendTone (samples, sampleRate, frequencyOf (50 + i, i * 2.0), 0.5);
        appendSilence (samples, sampleRate, 8.0 - i);
        ASSERT_TRUE (writeAudioFile (scratch.file (name), FileKind::wav16, sampleRate, { samples }));
        names.add (name);

        const auto alone = run ({ "--lang", "en", name });
        ASSERT_EQ (alone.exitCode, 0);
        // The expected output is each file's report alone, one blank line between them.
        expected << (i > 0 ? "\n" : "") << alone.out;
    }

    juce::StringArray arguments { "--lang", "en" };
    arguments.addArray (names);
    const auto together = run (arguments);
    ASSERT_EQ (together.exitCode, 0) << together.err;
    // The files analysed together must print byte for byte what they printed one by one.
    EXPECT_EQ (together.out, expected);
}

//==============================================================================
// Ctrl-C: the progress line is cleared, the CSV ends with a whole row, and the
// exit status is 130.
TEST_F (AnalyseTool, InterruptLeavesWholeRowsAndExits130)
{
    const double sampleRate = 8000.0;
    std::vector<float> samples;

    // 200 tones of 6 s cycling through twelve notes: 1200 s at 8000 Hz, long enough to be
    // interrupted well before its end.
    for (int i = 0; i < 200; ++i)
        appendTone (samples, sampleRate, frequencyOf (45 + i % 12, 0.0), 6.0); // 20 minutes

    ASSERT_TRUE (writeAudioFile (scratch.file ("long.wav"), FileKind::wav16, sampleRate, { samples }));
    ASSERT_TRUE (writeAudioFile (scratch.file ("short.wav"), FileKind::wav16, sampleRate,
                                 { noteSequence (sampleRate, { { 57, 0.0 } }) }));

    struct InterruptCase
    {
        juce::StringArray arguments;
        // 20000 bytes of CSV; 100 bytes, enough for short.wav's object; or nothing at all.
        juce::int64 outputBefore; // bytes of output to wait for before interrupting
    };

    const InterruptCase cases[] = {
        { { "--csv", "long.wav" }, 20000 },
        { { "--json", "--jobs", "1", "short.wav", "long.wav" }, 100 },
        { { "--lang", "es", "--json", "long.wav" }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const bool csvOut = c.arguments.contains ("--csv");
        // Only the Spanish case has an "es" element among its arguments.
        const bool english = ! c.arguments.contains ("es");

        const int master = posix_openpt (O_RDWR | O_NOCTTY);
        ASSERT_GE (master, 0);
        ASSERT_EQ (grantpt (master), 0);
        ASSERT_EQ (unlockpt (master), 0);
        const int terminal = open (ptsname (master), O_RDWR | O_NOCTTY);
        ASSERT_GE (terminal, 0);

        const auto outFile = scratch.file ("out.txt");
        outFile.deleteFile();
        // The output goes to outFile and the terminal takes the progress line.
        const int child = startTool (c.arguments, scratch.folder, outFile, terminal);
        ASSERT_GT (child, 0);

        // Once the progress line is up and some output is out, interrupt. A
        // busy machine may take long to get there: a minute at least.
        std::string shown;
        char buffer[4096];
        fcntl (master, F_SETFL, O_NONBLOCK);
        bool underWay = false;

        // 6000 rounds of at least 10 ms each: a minute or more before giving up.
        for (int waited = 0; waited < 6000 && ! underWay; ++waited)
        {
            for (ssize_t n; (n = read (master, buffer, sizeof (buffer))) > 0;)
                shown.append (buffer, (size_t) n);

            // Under way once the progress line for long.wav has appeared and the output holds at
            // least the case's bytes.
            underWay = shown.find ("long.wav: ") != std::string::npos && outFile.getSize() >= c.outputBefore;

            if (! underWay)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        EXPECT_TRUE (underWay) << "no progress line or too little output after a minute: " << shown;

        kill (child, SIGINT);
        const int status = waitForTool (child);
        close (terminal);
        // 130 is 128 plus the number of SIGINT, 2.
        EXPECT_EQ (status, 130);

        for (ssize_t n; (n = read (master, buffer, sizeof (buffer))) > 0;)
            shown.append (buffer, (size_t) n);

        close (master);

        // The progress line is cleared, then the interruption is told.
        const std::string told = english ? "\rorvintal-analyse: interrupted\r\n"
                                         : "\rorvintal-analyse: interrumpido\r\n";
        EXPECT_NE (shown.find ("long.wav: "), std::string::npos) << shown;
        ASSERT_GE (shown.size(), told.size()) << shown;
        EXPECT_EQ (shown.substr (shown.size() - told.size()), told) << shown;

        const auto text = outFile.loadFileAsString();
        ASSERT_TRUE (text.endsWith ("\n"));

        if (csvOut)
        {
            auto rows = juce::StringArray::fromLines (text.trimEnd());
            EXPECT_GT (rows.size(), 10);
            // A whole analysis at 128 samples a reading would give 20 × 60 × 8000 / 128 = 75000
            // rows; fewer shows it stopped early.
            EXPECT_LT (rows.size(), (int) (20 * 60 * sampleRate / 128)) << "the whole file was analysed";
            // The last line says the table was interrupted, and every row before it has all six
            // fields.
            EXPECT_EQ (rows[rows.size() - 1], "# interrupted");
            rows.remove (rows.size() - 1);

            for (const auto& row : rows)
                ASSERT_EQ (juce::StringArray::fromTokens (row, ",", "").size(), 6) << row;
        }
        else
        {
            // Still one JSON document, its last element saying so.
            juce::var document;
            // Even interrupted, the output parses as one JSON array whose last object says so.
            ASSERT_TRUE (juce::JSON::parse (text, document).wasOk()) << text;
            ASSERT_TRUE (document.isArray()) << text;
            const auto& files = *document.getArray();
            ASSERT_GE (files.size(), 1);
            EXPECT_TRUE ((bool) files.getLast()["interrupted"]) << text;

            if (c.arguments.contains ("short.wav"))
            {
                // With --jobs 1 short.wav is finished first, so its object precedes long.wav's.
                ASSERT_EQ (files.size(), 2) << text;
                EXPECT_EQ (files[0]["file"].toString(), "short.wav");
            }
        }
    }
}

//==============================================================================
// --plot: a PNG in the plug-in's colours, with the readings of a held note
// drawn where its row of the note grid lies.
TEST_F (AnalyseTool, PlotDrawsThePitchInThePluginsColours)
{
    ASSERT_TRUE (writeAudioFile (scratch.file ("a.wav"), FileKind::wav16, 48000.0,
                                 { noteSequence (48000.0, { { 57, 0.0 }, { 64, -20.0 }, { 60, -2.0 } }) }));
    const auto result = run ({ "--lang", "en", "--plot", "pitch.png", "a.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (noteLinesOf (result).size(), 3) << result.out;

    const auto image = juce::ImageFileFormat::loadFrom (scratch.file ("pitch.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), plotlayout::width);
    EXPECT_EQ (image.getHeight(), plotlayout::height);
    // The corner pixel must be exactly the window's background colour.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), juce::Colour (0xff0c1112).getARGB()); // the window background

    // Turquoise marks the notes in tune (A3, C4 2 cents flat) and sand the
    // one off pitch (E4 20 cents flat), nothing else: in the cents lane, the
    // sand bar lies 20 cents below the centre line, the turquoise ones (and
    // their figures above them) no lower than 2 cents below it.
    auto near = [] (juce::Colour c, juce::uint32 rgb)
    {
        // A pixel counts as a colour when each of its channels lies within 11 of the colour's.
        return std::abs (c.getRed() - (int) ((rgb >> 16) & 0xff)) < 12
            && std::abs (c.getGreen() - (int) ((rgb >> 8) & 0xff)) < 12
            && std::abs (c.getBlue() - (int) (rgb & 0xff)) < 12;
    };

    // The centre line of the cents lane, and the pixels per cent when half the lane's height
    // covers 50 cents.
    const float centre = 0.5f * (plotlayout::centsTop + plotlayout::centsBottom);
    const float perCent = 0.5f * (plotlayout::centsBottom - plotlayout::centsTop) / 50.0f;
    int turquoise = 0, sand = 0, sandInLane = 0;
    double sandLaneY = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const bool inLane = y > (int) plotlayout::centsTop && y < (int) plotlayout::centsBottom;

            if (near (c, 0x3cc8b4))
            {
                ++turquoise;

                // Only pixels right of x = 100 are checked; y grows downward, so a turquoise pixel
                // may lie no more than 2 cents and 4 pixels below the centre.
                if (inLane && x > 100)
                {
                    EXPECT_LT (y - centre, 2.0f * perCent + 4.0f) << x << "," << y; // its figure lies above
                }
            }

            if (near (c, 0xd9c9a3))
            {
                ++sand;
                sandInLane += inLane ? 1 : 0;
                sandLaneY += inLane ? y : 0;
            }
        }

    EXPECT_GT (turquoise, 500);
    EXPECT_GT (sand, 200);
    ASSERT_GT (sandInLane, 200);
    // The sand pixels in the lane must average 20 cents below the centre, within 6 pixels.
    EXPECT_NEAR (sandLaneY / sandInLane, centre + 20.0f * perCent, 6.0);

    // The picture's name and folder are checked before any analysis.
    const auto unwritable = run ({ "--lang", "en", "--plot", "no/such/folder/p.png", "a.wav" });
    EXPECT_EQ (unwritable.exitCode, 2);
    EXPECT_TRUE (unwritable.err.contains ("no folder 'no/such/folder'")) << unwritable.err;
    EXPECT_TRUE (unwritable.out.isEmpty()) << unwritable.out;
}

//==============================================================================
// In process, an analysis ends in one of three ways: done, refused with a
// reason that leaves the file name out, or cancelled before any reading once
// the cancel flag is set.
TEST_F (AnalyseTool, AnalysisEndsDoneRefusedOrCancelled)
{
    ASSERT_TRUE (writeAudioFile (scratch.file ("tone.wav"), FileKind::wav16, 48000.0,
                                 { noteSequence (48000.0, { { 57, 0.0 } }) }));
    std::atomic<bool> cancel { false };
    AnalysisSettings settings;
    // The analysis polls this flag, so setting it before the call must end the analysis as
    // cancelled, before any reading.
    settings.cancel = &cancel;
    using Kind = AnalysisOutcome::Kind;

    struct OutcomeCase
    {
        Kind kind;
        const char* name;
        bool cancelled;
    };

    const OutcomeCase cases[] = {
        { Kind::done, "tone.wav", false },
        { Kind::cancelled, "tone.wav", true },
        { Kind::refused, "missing.wav", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.cancelled ? " cancelled" : ""));
        // Each case sets the flag before its call, so the cancelled case cannot leave it set for
        // the case after it.
        cancel = c.cancelled;
        int readings = 0;
        FileAnalysisCallbacks callbacks;
        callbacks.reading = [&readings] (const AnalysedReading&) { ++readings; };

        const auto outcome = analyseAudioFile (scratch.file (c.name).getFullPathName(), c.name, settings, callbacks);
        EXPECT_EQ (outcome.kind, c.kind);
        // Readings arrive only in an analysis that ends done.
        EXPECT_EQ (readings > 0, c.kind == Kind::done);
        EXPECT_EQ (outcome.reason.isNotEmpty(), c.kind == Kind::refused) << outcome.reason;
        // The reason names no file, leaving it to the caller to put the name in front.
        EXPECT_FALSE (outcome.reason.contains (c.name)) << outcome.reason;
    }
}
