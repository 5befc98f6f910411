// Which of the window's areas must be painted again: equal views must paint
// equal pixels (checked on painted images), and a view that moves must be
// seen to change.
#include "painting/PaintingTestSupport.h"
#include "support/StableView.h"

#include "paint/ViewChanges.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Paints only the history area, in English with A4 at 440, onto a blank window-sized image, so two
// pictures of the same analyser state can be compared byte for byte.
juce::Image paintGraph (const PitchAnalyser& analyser, int noteIndex)
{
    auto image = blankImage (defaultWindow.width, defaultWindow.height);
    juce::Graphics g (image);
    paintHistory (ui::LockedGraphics (g), defaultWindow.historyArea, analyser, 440, noteIndex, true);
    return image;
}

// At 48 kHz a reading every 512/48000 s: 938 readings are ten seconds.
constexpr int tenSeconds = 938;
} // namespace

TEST (ViewChanges, TheHistoryChangesExactlyWhenItsPictureMayChange)
{
    // changes tells whether the history view after appending after differs from the view before;
    // where it does not, the repainted picture must equal the first one.
    struct Case
    {
        const char* name;
        std::function<void (PitchAnalyser&)> before, after; // after is appended to before
        bool changes;
    };

    // tone appends readings of 442 Hz at confidence 0.9; silence appends readings of zero
    // frequency and zero confidence.
    const auto tone = [] (int count)
    { return [count] (PitchAnalyser& a) { appendReadings (a, 442.0f, 0.9f, count); }; };
    const auto silence = [] (int count)
    { return [count] (PitchAnalyser& a) { appendReadings (a, 0.0f, 0.0f, count); }; };
    // then runs first and then second on the same analyser, so cases can build a history in steps.
    const auto then = [] (std::function<void (PitchAnalyser&)> first, std::function<void (PitchAnalyser&)> second)
    {
        return [first, second] (PitchAnalyser& a)
        {
            first (a);
            second (a);
        };
    };

    // Before its last step, the leaving case has its newest tone reading 937 silent readings back,
    // one short of tenSeconds. The two new silent readings put it 939 back. The other silence case
    // puts tenSeconds + 5 silent readings after the tone.
    const Case cases[] = {
        { "silence scrolling through a silent graph", silence (1024), silence (40), false },
        { "silence after a note that left the graph", then (tone (300), silence (tenSeconds + 5)), silence (40),
          false },
        { "the first silent readings of an empty history", [] (PitchAnalyser&) {}, silence (3), false },
        { "a note going on", tone (200), tone (1), true },
        { "silence while a note is still in the graph", tone (200), silence (1), true },
        { "the last drawn reading leaving the graph", then (tone (2), silence (tenSeconds - 1)), silence (2), true },
        { "a note arriving in a silent graph", silence (1024), tone (2), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto analyser = analyserAt48k();
        c.before (*analyser);
        const auto viewBefore = historyViewOf (HistoryReadings (*analyser, 440), 69, true);
        const auto pictureBefore = paintGraph (*analyser, 69);

        c.after (*analyser);
        const auto viewAfter = historyViewOf (HistoryReadings (*analyser, 440), 69, true);
        // Written with == alone; a difference is its negation.
        EXPECT_EQ (! (viewBefore == viewAfter), c.changes);

        // Only unchanged cases are painted again, because an equal view must stand for a picture
        // that is still right. That is what lets an area skip its repaint.
        if (! c.changes)
        {
            EXPECT_TRUE (samePixels (pictureBefore, paintGraph (*analyser, 69)))
                << "an unchanged view painted other pixels";
        }
    }

    // What the graph shows besides the readings.
    auto analyser = analyserAt48k();
    // A silent full history, so the views below differ only in the centre note, the index -1 and
    // the language.
    appendReadings (*analyser, 0.0f, 0.0f, 1024);
    const auto view = historyViewOf (HistoryReadings (*analyser, 440), 69, true);
    EXPECT_FALSE (view == historyViewOf (HistoryReadings (*analyser, 440), 70, true)) << "another centre note";
    EXPECT_FALSE (view == historyViewOf (HistoryReadings (*analyser, 440), -1, true))
        << "the prompt before the first note";
    EXPECT_FALSE (view == historyViewOf (HistoryReadings (*analyser, 440), 69, false)) << "the other language";
}

TEST (ViewChanges, EachAreaIsPaintedAgainOnlyWhenItsOwnViewChanges)
{
    auto analyser = analyserAt48k();
    appendReadings (*analyser, 442.0f, 0.9f, 100);

    auto shown = stableView (69, 442.0, 7.85, 0.9f);

    // The shown results mean ViewChanges keeps the views from the last update and reports, per
    // area, whether the new view differs from the kept one.
    ViewChanges changes;
    const auto update = [&] (bool english = true)
    {
        // Each call builds the history view from the analyser as it is at that moment.
        const auto areas = changes.update ({ shown, english },
                                           historyViewOf (HistoryReadings (*analyser, 440), 69, english));
        return std::make_pair (areas.mainDisplay, areas.history);
    };

    EXPECT_EQ (update(), std::make_pair (true, true)) << "the first look";
    EXPECT_EQ (update(), std::make_pair (false, false)) << "nothing new";

    // A change from 7.85 to 7.9 touches only the main view; the history view depends on the
    // readings alone.
    shown.shownCents = 7.9;
    EXPECT_EQ (update(), std::make_pair (true, false)) << "only the cents";

    appendReadings (*analyser, 442.0f, 0.9f, 1);
    EXPECT_EQ (update(), std::make_pair (false, true)) << "only a new reading";

    shown.smoothedConfidence = 0.91f;
    appendReadings (*analyser, 442.0f, 0.9f, 1);
    EXPECT_EQ (update(), std::make_pair (true, true)) << "both";

    // Both views take the language flag, so switching it reports both areas.
    EXPECT_EQ (update (false), std::make_pair (true, true)) << "the other language";

    // forget drops the kept views, so the next update reports both areas even though the views
    // equal the last ones.
    changes.forget();
    EXPECT_EQ (update (false), std::make_pair (true, true)) << "after forget";

    // A value that is not a number never equals itself: painted every time.
    shown.shownCents = std::nan ("");
    update (false);
    // The second call with the same NaN still reports the main display, while the history stays
    // unreported.
    EXPECT_EQ (update (false), std::make_pair (true, false));
}
