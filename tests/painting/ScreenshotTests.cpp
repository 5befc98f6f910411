// Screenshots of the whole window at its default, smallest and largest size,
// in both languages, before any note, with a stable note and with a held
// one: PNG files in the build tree for people to look at.
#include "painting/PaintingTestSupport.h"
#include "support/Signals.h"
#include "support/StableView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Ten seconds of a player: A4 a little sharp with vibrato, a breath, G4 with
// an uncertain start, then A4 2 cents sharp; heldAfter adds silence at the end.
void appendPerformance (PitchAnalyser& analyser, bool silenceAtTheEnd)
{
    const double spr = analyser.secondsPerReading.load();

    for (int j = 0; j < 1024; ++j)
    {
        const double t = j * spr;
        const double vibrato = 4.0 * test_signals::sineAt (5.0, t); // cents

        if (j < 380)
            analyser.history.append (frequencyAt (6.0 + vibrato), j < 3 ? 0.25f * (float) (j + 1) : 0.95f);
        else if (j < 430)
            analyser.history.append (0.0f, 0.0f);
        else if (j < 700)
            analyser.history.append (frequencyAt (-190.0 + 0.3 * vibrato), j < 470 ? 0.45f : 0.85f);
        else
            analyser.history.append (frequencyAt (2.0 + 0.5 * vibrato), 0.97f);
    }

    if (silenceAtTheEnd)
        appendReadings (analyser, 0.0f, 0.0f, 40);
}

TEST (Screenshots, EverySizeLanguageAndState)
{
    const auto folder = juce::File (ORVINTAL_SCREENSHOT_DIR);
    ASSERT_TRUE (folder.createDirectory());
    const auto emblem = loadEmblem();

    struct State
    {
        const char* name;
        ViewState shown;
        bool history, silence;
    };

    const auto stable = stableView (69, 440.51, 2.0, 0.93f);

    auto held = stable;
    held.smoothedConfidence = 0.04f;
    held.stability = StabilityState::NoPitch;

    const State states[] = { { "nonote", {}, false, false },
                             { "stable", stable, true, false },
                             { "held", held, true, true } };

    for (const auto* window : { &defaultWindow, &smallestWindow, &largestWindow })
    {
        for (const bool english : { true, false })
        {
            for (const auto& state : states)
            {
                auto analyser = analyserAt48k();

                if (state.history)
                    appendPerformance (*analyser, state.silence);

                const auto image = paintWindow (*window, state.shown, *analyser, 440, english, emblem.get());
                const auto file = folder.getChildFile (juce::String (window->name) + "-" + (english ? "en" : "es") + "-"
                                                       + state.name + ".png");
                file.deleteFile();
                {
                    juce::FileOutputStream stream (file);
                    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
                    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
                }

                const auto readBack = juce::ImageFileFormat::loadFrom (file);
                EXPECT_EQ (readBack.getWidth(), window->width) << file.getFullPathName();
                EXPECT_EQ (readBack.getHeight(), window->height) << file.getFullPathName();
            }
        }
    }
}
} // namespace
