// Time of one paint of the REAPER embedded view through embed_message: the
// snapshot, the private image, the drawing and the copy into the bitmap.
#include <benchmark/benchmark.h>

#include "FakeReaper.h"

#include "model/LanguageSetting.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "plugin/ReaperEmbed.h"

#include <cmath>

namespace
{
void paintView (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    const auto scale = (std::intptr_t) state.range (2);

    juce::ScopedJuceInitialiser_GUI juce;
    languageCache.store (0); // the settings file is never read here

    OrvintalAudioProcessor processor;
    processor.analyser.reading.frequency.store ((float) (440.0 * std::pow (2.0, 25.0 / 1200.0)));
    processor.analyser.reading.confidence.store (0.9f);

    auto& ui = static_cast<ReaperEmbed*> (processor.getVST3ClientExtensions())->getEmbeddedUI();
    fakereaper::Bitmap bitmap (w, h, fakereaper::Bitmap::sameAsWidth, false, scale);
    auto info = fakereaper::drawInfo (w, h);

    for (auto _ : state)
        benchmark::DoNotOptimize (
            ui.embed_message (reaper::embedMessage::paint, fakereaper::asParm (&bitmap), fakereaper::asParm (&info)));

    languageCache.store (-1);
}
} // namespace

// Wide at 100 %, and 200 x 60 pixels at 200 % (compact).
BENCHMARK (paintView)->Args ({ 300, 60, 256 })->Args ({ 200, 60, 512 })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
