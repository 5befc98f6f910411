// Time of one paint of the compact view as the REAPER view makes it: one
// look at the tuner's state, the private image at the bitmap's size and
// scale, and the drawing under the paint lock. (Copying the image into
// REAPER's bitmap is one memcpy per row.)
#include <benchmark/benchmark.h>

#include "model/LanguageSetting.h"
#include "model/ViewState.h"
#include "paint/CompactView.h"
#include "paint/PaintLock.h"
#include "paint/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
void paintView (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    const float scale = (float) state.range (2) / 256.0f;

    juce::ScopedJuceInitialiser_GUI juce;
    useLanguage (Language::spanish()); // the settings file is never read here

    TunerState tuner;
    tuner.analyser.reading.frequency.store ((float) (440.0 * std::pow (2.0, 25.0 / 1200.0)));
    tuner.analyser.reading.confidence.store (0.9f);

    for (auto _ : state)
    {
        const auto shown = nextViewState (tuner, ViewState {});
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (ui::palette::background);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintCompactView (ui::LockedGraphics (g),
                          { juce::roundToInt ((float) w / scale), juce::roundToInt ((float) h / scale) }, shown);
        benchmark::DoNotOptimize (image);
    }

    forgetLanguage();
}
} // namespace

// Wide at 100 %, and 200 x 60 pixels at 200 % (compact).
BENCHMARK (paintView)->Args ({ 300, 60, 256 })->Args ({ 200, 60, 512 })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
