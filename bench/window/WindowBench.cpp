// Milliseconds of one full repaint of the window into a software image, with
// ten seconds of a varying tone in the history: every reading usable, so that
// the graph draws a segment for each of its 938 pairs.
#include "paint/HistoryCanvas.h"
#include "paint/ViewChanges.h"
#include "paint/WindowPainting.h"
#include "support/Signals.h"
#include "support/StableView.h"

#include "BinaryData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
struct Window
{
    int width, height;
    juce::Rectangle<int> displayArea, historyArea;
    int firstButtonX;
};

// The editor's layout at its default and largest sizes.
const Window windows[] = {
    { 640, 400, { 12, 58, 616, 159 }, { 12, 227, 616, 163 }, 386 },
    { 1400, 900, { 12, 58, 1376, 399 }, { 12, 467, 1376, 423 }, 1146 },
};

/** An analyser at 48 kHz whose whole history is a sung A4: a 5 Hz vibrato of
    +-20 cents drifting slowly sharp, the confidence wandering from 0.3 to 1. */
std::unique_ptr<PitchAnalyser> analyserWithVaryingTone()
{
    auto analyser = std::make_unique<PitchAnalyser>();
    analyser->prepare (48000.0);
    analyser->resetPublication();
    const double secondsPerReading = analyser->secondsPerReading.load();

    for (int j = 0; j < 1024; ++j)
    {
        const double t = j * secondsPerReading;
        const double cents = 20.0 * test_signals::sineAt (5.0, t) + 2.0 * t - 10.0;
        const double confidence = 0.65 + 0.35 * test_signals::sineAt (0.3, t);
        analyser->history.append ((float) (440.0 * std::pow (2.0, cents / 1200.0)), (float) confidence);
    }

    return analyser;
}

/** An analyser at 48 kHz whose whole history is silence. */
std::unique_ptr<PitchAnalyser> analyserWithSilence()
{
    auto analyser = std::make_unique<PitchAnalyser>();
    analyser->prepare (48000.0);
    analyser->resetPublication();

    for (int j = 0; j < 1024; ++j)
        analyser->history.append (0.0f, 0.0f);

    return analyser;
}

std::unique_ptr<juce::Drawable> loadEmblem()
{
    const auto svg = juce::String::fromUTF8 (BinaryData::emblema_pequeno_svg, BinaryData::emblema_pequeno_svgSize);

    if (auto xml = juce::parseXML (svg))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}

ViewState stableNote()
{
    return stableView (69, 440.51, 2.0, 0.93f);
}

void fullRepaint (benchmark::State& state)
{
    const auto& window = windows[state.range (0)];
    const auto analyser = analyserWithVaryingTone();
    const auto emblem = loadEmblem();
    const auto shown = stableNote();
    juce::Image image (juce::Image::ARGB, window.width, window.height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintWindowFrame (ui::LockedGraphics (g), { 0, 0, window.width, window.height }, emblem.get(),
                          window.firstButtonX, { window.displayArea, window.historyArea });
        paintMainDisplay (ui::LockedGraphics (g), window.displayArea, shown);
        paintHistory (ui::LockedGraphics (g), window.historyArea, *analyser, 440, shown.noteIndex, true);
    }

    state.SetLabel (std::to_string (window.width) + "x" + std::to_string (window.height));
}

// The parts alone, to see where the time goes.
void historyGraphOnly (benchmark::State& state)
{
    const auto& window = windows[state.range (0)];
    const auto analyser = analyserWithVaryingTone();
    juce::Image image (juce::Image::ARGB, window.width, window.height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintHistory (ui::LockedGraphics (g), window.historyArea, *analyser, 440, 69, true);
    }
}

// What the editor paints on a tick while a note sounds: the history moved
// by one reading, through the canvas (its backdrop kept, the trace blended
// into its pixels, the part that changed copied into the window's image).
void historyCanvasTick (benchmark::State& state)
{
    const auto& window = windows[state.range (0)];
    const auto analyser = analyserWithVaryingTone();
    juce::Image image (juce::Image::ARGB, window.width, window.height, true, juce::SoftwareImageType());
    HistoryCanvas canvas;
    HistoryReadings readings;

    for (auto _ : state)
    {
        analyser->history.append (analyser->history.entryBack (937).frequency, 0.9f);
        readings.read (*analyser, 440);
        juce::Graphics g (image);
        g.reduceClipRegion (canvas.changedArea (window.historyArea, {}, readings, 69, true));
        canvas.paint (ui::LockedGraphics (g), window.historyArea, {}, readings, 69, true);
    }
}

// The graph's panel, grid and labels without a trace: what a cache of the
// parts that never change between ticks could save at most.
void historyGraphWithoutTrace (benchmark::State& state)
{
    const auto& window = windows[state.range (0)];
    const auto analyser = analyserWithSilence();
    juce::Image image (juce::Image::ARGB, window.width, window.height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintHistory (ui::LockedGraphics (g), window.historyArea, *analyser, 440, 69, true);
    }
}

void mainDisplayOnly (benchmark::State& state)
{
    const auto& window = windows[state.range (0)];
    const auto shown = stableNote();
    juce::Image image (juce::Image::ARGB, window.width, window.height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintMainDisplay (ui::LockedGraphics (g), window.displayArea, shown);
    }
}

// The timer's work on a tick besides the display state: what each area
// shows, compared with what it showed. With silence nothing has changed and
// nothing is painted; with the tone the history has moved by one reading.
void tickWithSilence (benchmark::State& state)
{
    const auto analyser = analyserWithSilence();
    const MainDisplayView shown { stableNote(), true };
    ViewChanges changes;
    HistoryReadings readings;
    int repaints = 0;

    for (auto _ : state)
    {
        analyser->history.append (0.0f, 0.0f);
        readings.read (*analyser, 440);
        const auto changed = changes.update (shown, historyViewOf (readings, 69, true));
        repaints += changed.mainDisplay || changed.history ? 1 : 0;
    }

    state.counters["repaints"] = repaints;
}

void tickWithTone (benchmark::State& state)
{
    const auto analyser = analyserWithVaryingTone();
    const MainDisplayView shown { stableNote(), true };
    ViewChanges changes;
    HistoryReadings readings;

    for (auto _ : state)
    {
        analyser->history.append (440.0f, 0.9f);
        readings.read (*analyser, 440);
        benchmark::DoNotOptimize (changes.update (shown, historyViewOf (readings, 69, true)));
    }
}

BENCHMARK (tickWithSilence);
BENCHMARK (tickWithTone);
BENCHMARK (fullRepaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (historyGraphOnly)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (historyCanvasTick)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (historyGraphWithoutTrace)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (mainDisplayOnly)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // Fonts and images need the framework's GUI side; no window is opened.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
