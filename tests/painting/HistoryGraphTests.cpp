// The ten-second history graph: zoom, grid, labels and the trace, measured on
// pixels. The trace is measured column by column as the difference between
// the graph with its trace and the same graph without one.
#include "painting/PaintingTestSupport.h"

#include "paint/HistoryCanvas.h"
#include "paint/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
namespace colours = ui::palette;

// The default window's graph: historyArea (12, 227, 616, 163) gives a plot
// from x 74 to 618 and from y 235, 131 px high, centred on y 300.5.
constexpr int plotX0 = 74, plotRight = 618, plotTop = 235, plotBottom = 366;
constexpr float centreY = 300.5f;
constexpr float halfHeight = 65.5f;

// A trace pixel is several short translucent segments blended one after the
// other, each rounding every channel to 8 bits: up to 4 steps off the line
// from the background to the ink, against about 150 for another colour.
constexpr float traceOffLine = 4.0f;

juce::Image paintGraph (const PitchAnalyser& analyser, int noteIndex, bool english = true, int a4 = 440)
{
    auto image = blankImage (defaultWindow.width, defaultWindow.height);
    juce::Graphics g (image);
    paintHistory (ui::LockedGraphics (g), defaultWindow.historyArea, analyser, a4, noteIndex, english);
    return image;
}

// The same graph in the wide mode without a trace: one lone reading two
// semitones off the centre sets the zoom and has no neighbour to join.
juce::Image wideGraphWithoutTrace (int noteIndex)
{
    auto lone = analyserAt48k();
    appendReadings (*lone, 440.0f, 0.9f, 1);
    EXPECT_GT (std::abs (noteIndex - 69), 0);
    return paintGraph (*lone, noteIndex);
}

juce::Image narrowGraphWithoutTrace (int noteIndex)
{
    return paintGraph (*analyserAt48k(), noteIndex);
}

// Grid lines of the two zooms, told apart by where their +2 line falls:
// at y 245.92 (rows 245 and 246) in the narrow mode, 248.1 (rows 247 and
// 248) in the wide one. Column 100 is left of any trace these tests draw there.
void expectZoom (const juce::Image& image, bool wide, const std::string& where)
{
    const bool row245 = image.getPixelAt (100, 245) != colours::panel;
    const bool row248 = image.getPixelAt (100, 248) != colours::panel;
    EXPECT_EQ (row245, ! wide) << where;
    EXPECT_EQ (row248, wide) << where;
}

TEST (HistoryGraph, SteadyToneIsAStraightLineAtItsPitchInTheNarrowMode)
{
    struct Case
    {
        const char* name;
        float hz;
        int a4;
        float expectedY;
    };

    const Case cases[] = {
        { "440 Hz at A4 = 440", 440.0f, 440, centreY },
        { "30 cents sharp", frequencyAt (30.0), 440, centreY - 0.3f / 0.6f * halfHeight },
        { "30 cents flat", frequencyAt (-30.0), 440, centreY + 0.3f / 0.6f * halfHeight },
        // The whole trace follows A4: 440 Hz is 3.93 cents flat of A4 = 441.
        { "440 Hz at A4 = 441", 440.0f, 441,
          centreY + (float) (1200.0 * std::log2 (441.0 / 440.0) / 60.0) * halfHeight },
    };

    const auto without = narrowGraphWithoutTrace (69);

    for (const auto& c : cases)
    {
        auto analyser = analyserAt48k();
        appendReadings (*analyser, c.hz, 0.9f, 1024);
        const auto image = paintGraph (*analyser, 69, true, c.a4);
        const auto reference = c.a4 == 440 ? without : paintGraph (*analyserAt48k(), 69, true, c.a4);

        expectZoom (image, false, c.name);

        // From the plot's left edge (ten seconds back) to its right edge (now).
        for (int x = plotX0; x < plotRight; x += 9)
        {
            const auto trace = traceInColumn (image, reference, x, plotTop, plotBottom, colours::turquoise);
            EXPECT_GT (trace.weight, 1.2f) << c.name << " at x " << x;
            EXPECT_NEAR (trace.centreY, c.expectedY, 0.15f) << c.name << " at x " << x;
            EXPECT_LE (trace.worstOffLine, traceOffLine) << c.name << ": turquoise at x " << x;
        }

        EXPECT_GT (traceInColumn (image, reference, plotRight - 1, plotTop, plotBottom, colours::turquoise).weight,
                   0.5f);
        EXPECT_EQ (traceInColumn (image, reference, plotRight, plotTop, plotBottom, colours::turquoise).weight, 0.0f)
            << "clipped at the plot's right edge";
        EXPECT_EQ (traceInColumn (image, reference, plotX0 - 1, plotTop, plotBottom, colours::turquoise).weight, 0.0f)
            << "clipped at the plot's left edge";
    }

    // Axis labels: the centre note bright once a note is shown, cents dim.
    auto steady = analyserAt48k();
    appendReadings (*steady, 440.0f, 0.9f, 1024);
    const auto image = paintGraph (*steady, 69);
    expectOnlyInk (image, { 22, 292, 52, 16 }, colours::panel, colours::text, "centre label");
    expectOnlyInk (image, { 22, 265, 52, 16 }, colours::panel, colours::textDim, "+25 ct label");
    expectOnlyInk (image, { 22, 319, 52, 16 }, colours::panel, colours::textDim, "-25 ct label");

    const auto beforeAnyNote = paintGraph (*steady, -1);
    expectOnlyInk (beforeAnyNote, { 22, 292, 52, 16 }, colours::panel, colours::textDim, "centre label, no note");
}

TEST (HistoryGraph, GlideFromAToBSwitchesToTheWideModeAndClimbsAcrossTheGrid)
{
    // 1024 readings from A4 (note 69) up to B4 (71), the last on display.
    auto analyser = analyserAt48k();

    for (int j = 0; j < 1024; ++j)
        analyser->history.append (frequencyAt (200.0 * j / 1023.0), 0.9f);

    const auto image = paintGraph (*analyser, 71);
    const auto without = wideGraphWithoutTrace (71);
    expectZoom (image, true, "glide");
    expectZoom (without, true, "reference");

    // Reading i back lies at x = 618 - 544 * (i * 512/48000 s / 10 s) and at
    // 2i/1023 semitones below B4, 2.5 semitones being the half-height.
    const double pixelsPerReading = 544.0 * (512.0 / 48000.0) / 10.0;

    for (int x = plotX0 + 2; x < plotRight - 2; x += 11)
    {
        const double i = (plotRight - (x + 0.5)) / pixelsPerReading;
        const auto expectedY = (float) (centreY + (2.0 * i / 1023.0) / 2.5 * halfHeight);
        const auto trace = traceInColumn (image, without, x, plotTop, plotBottom, colours::turquoise);
        EXPECT_GT (trace.weight, 1.2f) << x;
        EXPECT_NEAR (trace.centreY, expectedY, 0.3f) << x;
        EXPECT_LE (trace.worstOffLine, traceOffLine) << x;
    }

    // Labels are note names now: the centre one bright, the others dim.
    expectOnlyInk (image, { 22, 292, 52, 16 }, colours::panel, colours::text, "B4");
    expectOnlyInk (image, { 22, 266, 52, 16 }, colours::panel, colours::textDim, "C5");
}

TEST (HistoryGraph, TraceBreaksAtJumpsAndUnusableReadings)
{
    // One reading per second, so that ten readings span the plot and each
    // segment is 54.4 px long: reading i back lies at x = 618 - 54.4 i.
    struct Case
    {
        const char* name;
        std::function<void (PitchAnalyser&)> fill; // oldest first, ten readings
        bool wide;
        bool joinedBetween4And5;
        float olderY, newerY; // trace height left and right of the join
    };

    const float semitoneDown = centreY + halfHeight / 2.5f; // 1 semitone below the centre in the wide mode

    const Case cases[] = {
        { "one semitone up",
          [] (PitchAnalyser& a)
          {
              appendReadings (a, 440.0f, 0.9f, 5);
              appendReadings (a, frequencyAt (100.0), 0.9f, 5);
          },
          true, false, semitoneDown, centreY },
        { "0.4 semitone up joins",
          [] (PitchAnalyser& a)
          {
              appendReadings (a, frequencyAt (60.0), 0.9f, 5);
              appendReadings (a, frequencyAt (100.0), 0.9f, 5);
          },
          false, true, centreY + halfHeight * 0.4f / 0.6f, centreY },
        { "0.6 semitone up breaks",
          [] (PitchAnalyser& a)
          {
              appendReadings (a, frequencyAt (40.0), 0.9f, 5);
              appendReadings (a, frequencyAt (100.0), 0.9f, 5);
          },
          true, false, centreY + halfHeight * 0.6f / 2.5f, centreY },
    };

    for (const auto& c : cases)
    {
        auto analyser = analyserAt48k();
        analyser->secondsPerReading = 1.0;
        c.fill (*analyser);
        const auto image = paintGraph (*analyser, 70);
        const auto without = c.wide ? wideGraphWithoutTrace (70) : narrowGraphWithoutTrace (70);
        expectZoom (image, c.wide, c.name);

        const auto between = traceInColumn (image, without, 373, plotTop, plotBottom, colours::turquoise);
        const auto older = traceInColumn (image, without, 250, plotTop, plotBottom, colours::turquoise);
        const auto newer = traceInColumn (image, without, 500, plotTop, plotBottom, colours::turquoise);

        EXPECT_EQ (between.weight > 1.0f, c.joinedBetween4And5) << c.name << ": " << between.weight;
        EXPECT_NEAR (older.centreY, c.olderY, 0.2f) << c.name;
        EXPECT_NEAR (newer.centreY, c.newerY, 0.2f) << c.name;
    }

    // Unusable readings leave a gap on both sides, and take no part in the
    // zoom: far-off pitches at confidence 0.1 keep the narrow mode.
    const std::pair<float, float> unusable[] = { { 0.0f, 0.9f }, { 880.0f, 0.1f }, { 880.0f, 0.19f } };

    for (const auto& [hz, confidence] : unusable)
    {
        auto analyser = analyserAt48k();
        analyser->secondsPerReading = 1.0;
        appendReadings (*analyser, 440.0f, 0.9f, 5);
        appendReadings (*analyser, hz, confidence, 1); // 4 back, at x 400.4
        appendReadings (*analyser, 440.0f, 0.9f, 4);
        const auto image = paintGraph (*analyser, 69);
        const auto without = narrowGraphWithoutTrace (69);
        expectZoom (image, false, std::to_string (hz));

        for (const int x : { 373, 427 })
            EXPECT_EQ (traceInColumn (image, without, x, plotTop, plotBottom, colours::turquoise).weight, 0.0f)
                << hz << " Hz at " << confidence << ", x " << x;

        EXPECT_GT (traceInColumn (image, without, 300, plotTop, plotBottom, colours::turquoise).weight, 1.0f);
        EXPECT_GT (traceInColumn (image, without, 500, plotTop, plotBottom, colours::turquoise).weight, 1.0f);
    }
}

TEST (HistoryGraph, SegmentTakesTheOlderReadingsColourAndOpacity)
{
    struct Case
    {
        float olderConfidence;
        juce::Colour colour;
        juce::uint8 alpha; // 0.25 + 0.75 x confidence
    };

    const Case cases[] = {
        { 0.2f, colours::sand, 0x66 },
        { 0.5f, colours::sand, 0x9f },
        { 0.9f, colours::turquoise, 0xec },
        { 1.0f, colours::turquoise, 0xff },
    };

    for (const auto& c : cases)
    {
        // Two readings 10 cents sharp, one second apart: one segment from
        // x 563.6 to 618 at y 289.58, 2 px thick, so row 289 is covered whole.
        auto analyser = analyserAt48k();
        analyser->secondsPerReading = 1.0;
        appendReadings (*analyser, frequencyAt (10.0), c.olderConfidence, 1);
        appendReadings (*analyser, frequencyAt (10.0), c.olderConfidence < 0.6f ? 1.0f : 0.2f, 1);

        // The trace alone on a transparent image, so that its alpha can be read.
        auto image = blankImage (defaultWindow.width, defaultWindow.height);
        {
            juce::Graphics g (image);
            const HistoryReadings readings (*analyser, 440);
            paintHistoryTrace (g, historyLayout (defaultWindow.historyArea), readings, historyZoom (readings, 69));
        }

        const auto pixel = image.getPixelAt (590, 289);
        EXPECT_EQ (pixel.getAlpha(), c.alpha) << c.olderConfidence;
        // Reading back un-premultiplies, which may move a channel by up to
        // 255 / alpha / 2 steps (below 2 at these alphas).
        EXPECT_NEAR (pixel.getRed(), c.colour.getRed(), 2) << c.olderConfidence;
        EXPECT_NEAR (pixel.getGreen(), c.colour.getGreen(), 2) << c.olderConfidence;
        EXPECT_NEAR (pixel.getBlue(), c.colour.getBlue(), 2) << c.olderConfidence;
        EXPECT_EQ (image.getPixelAt (590, 286).getAlpha(), 0) << "2 px thick";
        EXPECT_EQ (image.getPixelAt (590, 292).getAlpha(), 0) << "2 px thick";
        EXPECT_EQ (image.getPixelAt (560, 289).getAlpha(), 0) << "starts at the older reading";
    }
}

TEST (HistoryGraph, ZoomLooksAtTheUsableReadingsOfTheLastTenSeconds)
{
    struct Case
    {
        const char* name;
        double secondsPerReading;
        std::function<void (PitchAnalyser&)> fill;
        int noteIndex;
        int count;
        bool wide;
    };

    const auto steady = [] (PitchAnalyser& a, int n) { appendReadings (a, 440.0f, 0.9f, n); };

    const Case cases[] = {
        { "empty history", 512.0 / 48000.0, [] (PitchAnalyser&) {}, -1, 0, false },
        { "48 kHz: 939 readings", 512.0 / 48000.0, [&] (PitchAnalyser& a) { steady (a, 1024); }, 69, 939, false },
        { "44.1 kHz: 863 readings", 512.0 / 44100.0, [&] (PitchAnalyser& a) { steady (a, 1024); }, 69, 863, false },
        { "fewer written", 512.0 / 48000.0, [&] (PitchAnalyser& a) { steady (a, 100); }, 69, 100, false },
        { "49 cents off stays narrow", 512.0 / 48000.0,
          [&] (PitchAnalyser& a)
          {
              appendReadings (a, frequencyAt (49.0), 0.2f, 1);
              steady (a, 10);
          },
          69, 11, false },
        { "51 cents off is wide", 512.0 / 48000.0,
          [&] (PitchAnalyser& a)
          {
              appendReadings (a, frequencyAt (-51.0), 0.2f, 1);
              steady (a, 10);
          },
          69, 11, true },
        { "far but unreliable", 512.0 / 48000.0,
          [&] (PitchAnalyser& a)
          {
              appendReadings (a, 880.0f, 0.19f, 1);
              steady (a, 10);
          },
          69, 11, false },
        { "far but older than ten seconds", 512.0 / 48000.0,
          [&] (PitchAnalyser& a)
          {
              appendReadings (a, 880.0f, 0.9f, 85);
              steady (a, 939);
          },
          69, 939, false },
        { "centre is A4 before any note", 512.0 / 48000.0, [&] (PitchAnalyser& a) { steady (a, 10); }, -1, 10, false },
        { "a far note on display", 512.0 / 48000.0, [&] (PitchAnalyser& a) { steady (a, 10); }, 72, 10, true },
        { "no time between readings", 0.0, [&] (PitchAnalyser& a) { steady (a, 10); }, 69, 10, false },
        { "negative time between readings", -0.01, [&] (PitchAnalyser& a) { steady (a, 10); }, 69, 0, false },
    };

    for (const auto& c : cases)
    {
        auto analyser = analyserAt48k();
        analyser->secondsPerReading = c.secondsPerReading;
        c.fill (*analyser);
        const auto zoom = historyZoom (HistoryReadings (*analyser, 440), c.noteIndex);
        EXPECT_EQ (zoom.count, c.count) << c.name;
        EXPECT_EQ (zoom.wide, c.wide) << c.name;
    }
}

// The readings are worked out once per look and kept while nothing they
// depend on changed: a stale copy would paint an old trace or the wrong A4.
TEST (HistoryReadings, KeepWhatTheyReadUntilTheHistoryTheTimeOrA4Change)
{
    const auto analyser = analyserAt48k();
    appendReadings (*analyser, 440.0f, 0.9f, 20);
    HistoryReadings readings;
    EXPECT_EQ (readings.generation(), 0u);

    readings.read (*analyser, 440);
    const auto first = readings.generation();
    EXPECT_NE (first, 0u);
    EXPECT_EQ (readings.count(), 20);
    EXPECT_EQ (readings.pitch (0), 69.0);
    readings.read (*analyser, 440);
    EXPECT_EQ (readings.generation(), first) << "nothing new";

    struct Change
    {
        const char* name;
        std::function<void()> change;
        int a4;
        double newestPitch;
    };

    const Change changes[] = {
        { "a reading written", [&] { appendReadings (*analyser, 880.0f, 0.9f, 1); }, 440, 81.0 },
        { "another A4", [] {}, 442, 81.0 - 12.0 * std::log2 (442.0 / 440.0) },
        { "another time per reading", [&] { analyser->secondsPerReading = 0.5; }, 442,
          81.0 - 12.0 * std::log2 (442.0 / 440.0) },
    };

    auto generation = first;

    for (const auto& c : changes)
    {
        c.change();
        readings.read (*analyser, c.a4);
        EXPECT_NE (readings.generation(), generation) << c.name;
        EXPECT_EQ (readings.a4(), c.a4) << c.name;
        EXPECT_NEAR (readings.pitch (0), c.newestPitch, 1e-12) << c.name;
        generation = readings.generation();
    }

    EXPECT_EQ (readings.count(), 21); // all written: fewer than ten seconds and one reading (21)
    EXPECT_EQ (readings.written(), 21u);

    // Another object reading the same history is told apart from this one.
    EXPECT_NE (HistoryReadings (*analyser, 442).generation(), readings.generation());
}

// A gap is NaN: too little confidence, no frequency, or a pitch that is not
// finite; only the last still counts as a reading that may be drawn.
TEST (HistoryReadings, GapsAreNotANumber)
{
    struct Case
    {
        float frequency, confidence;
        bool usable;
    };

    for (const auto& c : { Case { 440.0f, 0.19f, false }, Case { 0.0f, 0.9f, false }, Case { -5.0f, 0.9f, false },
                           Case { std::numeric_limits<float>::infinity(), 0.9f, true } })
    {
        const auto analyser = analyserAt48k();
        appendReadings (*analyser, c.frequency, c.confidence, 3);
        const HistoryReadings readings (*analyser, 440);
        EXPECT_TRUE (std::isnan (readings.pitch (0))) << c.frequency << " Hz, " << c.confidence;
        EXPECT_EQ (readings.anyUsable(), c.usable) << c.frequency << " Hz, " << c.confidence;
    }
}

TEST (HistoryGraph, TimeLabelsAndThePromptSitWhereTheLayoutSays)
{
    const auto empty = analyserAt48k();

    for (const bool english : { true, false })
    {
        const auto image = paintGraph (*empty, -1, english);
        const auto where = std::string (english ? "English" : "Spanish");

        // Boxes 16 px high under the plot: -10 s left-aligned at the plot's
        // left edge, -5 s centred in a box from x 316 (the plot's middle, 346,
        // minus 30), now right-aligned at its right edge.
        const auto tenSeconds = inkIn (image, { plotX0, plotBottom, 120, 16 }, colours::panel, colours::textDim);
        const auto fiveSeconds = inkIn (image, { 250, plotBottom, 200, 16 }, colours::panel, colours::textDim);
        const auto now = inkIn (image, { 500, plotBottom, 118, 16 }, colours::panel, colours::textDim);
        expectOnlyInk (image, { 12, plotBottom, 616, 16 }, colours::panel, colours::textDim, where + ": time labels");

        EXPECT_GE (tenSeconds.extent.getX(), plotX0) << where;
        EXPECT_LE (tenSeconds.extent.getX(), plotX0 + 2) << where;
        EXPECT_GE (fiveSeconds.extent.getX(), 316) << where;
        EXPECT_LE (fiveSeconds.extent.getRight(), 376) << where;
        EXPECT_NEAR (fiveSeconds.extent.getCentreX(), 346, 2) << where;
        EXPECT_LE (now.extent.getRight(), plotRight) << where;
        EXPECT_GE (now.extent.getRight(), plotRight - 2) << where;

        // The prompt: centred, its top just below the centre line (at y 307.05,
        // 0.55 of the plot's height); none once a note has been shown.
        const juce::Rectangle<int> belowCentre { plotX0, 307, 544, 20 }; // between the -25 ct and -50 ct lines
        const auto prompt = inkIn (image, belowCentre, colours::panel, colours::textDim);
        expectOnlyInk (image, belowCentre, colours::panel, colours::textDim, where + ": prompt");
        EXPECT_NEAR (prompt.extent.getCentreX(), 346, 3) << where;
        EXPECT_LE (prompt.extent.getY(), 312) << where;

        const auto withNote = paintGraph (*empty, 69, english);
        EXPECT_EQ (inkIn (withNote, belowCentre, colours::panel, colours::textDim).pixels, 0) << where;
    }
}

// The editor paints the graph through a canvas of its own: a backdrop kept
// between paints and the trace blended straight into its pixels, and asks it
// what part of the window to paint again. Played as the window plays it: a
// window image kept from paint to paint, the frame's background under the
// graph, each paint clipped to the part asked for. After each step the window
// must hold paintHistory's picture, byte for byte: at every window size,
// into both formats the window system paints into, from an origin inside a
// larger window, while the history scrolls and while what the backdrop shows
// changes; one paint later when readings arrive between the look and the
// paint; and on a scaled context, where the canvas steps aside and the whole
// graph is painted.
TEST (HistoryCanvas, TheWindowShowsPaintHistorysPixelsPaintingOnlyWhatChanged)
{
    using Readings = std::function<void (PitchAnalyser&)>;

    struct Step
    {
        const char* name;
        Readings readings; // appended to what the steps before left
        int noteIndex;
        bool english;
        Readings late = {};            // appended between the look and the paint
        bool windowSystemsOwn = false; // painted where the window system asks (its left half), unasked
    };

    // A sung A4: 5 Hz vibrato of +-20 ct drifting sharp, the confidence
    // wandering across both colours and every opacity.
    auto sung = [] (int count, double offsetCents) -> Readings
    {
        return [count, offsetCents] (PitchAnalyser& analyser)
        {
            for (int j = 0; j < count; ++j)
            {
                const double t = j * 512.0 / 48000.0;
                const double cents = offsetCents + 20.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.0 * t)
                                   + 2.0 * t;
                const auto confidence = (float) (0.6
                                                 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t));
                analyser.history.append (frequencyAt (cents), confidence);
            }
        };
    };

    const Step steps[] = {
        { "prompt before the first note, Spanish", [] (PitchAnalyser&) {}, -1, false },
        { "a sung note over the whole ring", sung (1024, 0.0), 69, true },
        { "scrolled by three readings", sung (3, 5.0), 69, true },
        { "scrolled by one reading", sung (1, 5.0), 69, true },
        { "readings arriving after the look", sung (1, 5.0), 69, true, sung (3, 6.0) },
        { "the paint after those", sung (1, 5.0), 69, true },
        { "the window system paints the left half",
          [] (PitchAnalyser& analyser)
          {
              appendReadings (analyser, 0.0f, 0.0f, 1024);
              appendReadings (analyser, frequencyAt (3.0), 0.9f, 100);
          },
          69,
          true,
          {},
          true },
        { "the paint after that", sung (1, 5.0), 69, true },
        { "a steady note", [] (PitchAnalyser& analyser) { appendReadings (analyser, frequencyAt (3.0), 0.9f, 50); }, 69,
          true },
        { "gaps and a jump of a semitone",
          [] (PitchAnalyser& analyser)
          {
              appendReadings (analyser, 0.0f, 0.0f, 40);
              appendReadings (analyser, frequencyAt (30.0), 0.1f, 10);
              appendReadings (analyser, frequencyAt (100.0), 0.9f, 60);
          },
          70, true },
        { "wide, a glide beyond the plot's top and bottom",
          [] (PitchAnalyser& analyser)
          {
              for (int j = 0; j < 300; ++j)
                  analyser.history.append (frequencyAt (-320.0 + 2.1 * j), 0.3f + 0.7f * (float) (j % 7) / 6.0f);
          },
          69, true },
        { "wide, in Spanish", [] (PitchAnalyser& analyser) { appendReadings (analyser, frequencyAt (1.0), 1.0f, 2); },
          69, false },
        { "silence until the trace has left",
          [] (PitchAnalyser& analyser) { appendReadings (analyser, 0.0f, 0.0f, 1024); }, 69, false },
    };

    const juce::Point<int> origin (5, 7); // the editor's place in its window

    for (const auto* window : { &smallestWindow, &defaultWindow, &largestWindow })
    {
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            for (const float scale : { 1.0f, 1.5f })
            {
                auto windowImage = [&] {
                    return juce::Image (format, window->width + 10, window->height + 10, true,
                                        juce::SoftwareImageType());
                };

                // Each paint over the frame's background, as the editor's.
                auto paintInto = [&] (juce::Image& image, juce::Rectangle<int> clip, auto&& paint)
                {
                    juce::Graphics g (image);
                    g.setOrigin (origin);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.reduceClipRegion (clip);
                    g.fillAll (colours::background);
                    paint (ui::LockedGraphics (g));
                };

                const auto area = window->historyArea;
                const auto analyser = analyserAt48k();
                HistoryCanvas canvas;
                HistoryReadings readings;
                auto shown = windowImage();

                for (const auto& step : steps)
                {
                    const auto where = std::string (window->name) + " window, "
                                     + (format == juce::Image::RGB ? "RGB" : "ARGB") + ", scale "
                                     + std::to_string (scale) + ": " + step.name;
                    step.readings (*analyser);
                    readings.read (*analyser, 440);
                    const auto changed = canvas.changedArea (area, origin, readings, step.noteIndex, step.english);

                    if (step.late)
                    {
                        step.late (*analyser);
                        readings.read (*analyser, 440);
                    }

                    const auto clip = step.windowSystemsOwn ? area.withWidth (area.getWidth() / 2) : changed;

                    if (! clip.isEmpty())
                        paintInto (shown, clip,
                                   [&] (const ui::LockedGraphics& g)
                                   { canvas.paint (g, area, origin, readings, step.noteIndex, step.english); });

                    if (step.late || step.windowSystemsOwn)
                        continue; // right at the next paint

                    auto expected = windowImage();
                    paintInto (expected, area.expanded (1),
                               [&] (const ui::LockedGraphics& g)
                               { paintHistory (g, area, readings, step.noteIndex, step.english); });

                    EXPECT_TRUE (samePixels (expected, shown)) << where;

                    if (scale == 1.0f && step.readings && std::string (step.name).find ("scrolled") == 0)
                    {
                        EXPECT_LT (changed.getHeight(), area.getHeight() - 10) << where << ": only the trace's rows";
                    }
                }
            }
        }
    }
}
} // namespace
