// The embedded view's drawing: the worked layouts drawn again from their
// literal coordinates and compared pixel for pixel, the colours by
// stability, and what a processor's published values make it show.
#include "ReaperTestSupport.h"

#include "model/LanguageSetting.h"
#include "plugin/OrvintalAudioProcessor.h"

using namespace reapertest;

namespace
{
const auto centred = juce::Justification::centred;

// A live reading `cents` away from A4, with A4 at 440, in the given stability and language.
ViewState liveAt (double cents, StabilityState state = StabilityState::Stable, bool english = true)
{
    return viewOf (state, frequencyAt (cents), 440, english);
}

// A frequency just above the quarter tone over A4: note A♯4 at -50 cents,
// so the needle sits at the bar's left end.
float quarterToneAboveA()
{
    // Starts exactly half a semitone up, where rounding may still name the note below. It then
    // steps up one representable float at a time until the note changes, so the result is the
    // lowest frequency named as the next note.
    float f = frequencyAt (50.0);

    while (noteFromFrequency (f, 440).note != 70)
        f = std::nextafter (f, 1000.0f);

    return f;
}
} // namespace

TEST (EmbeddedViewLayout, WideAtPlus25Cents)
{
    const auto view = renderView (300, 60, 1.0f, liveAt (25.0));

    // The expected picture at 300 x 60 with a 3-pixel margin; the note box ends at x 126. The bar
    // runs from 132.48 to 295, with its centre at 132.48 + 81.26 = 213.74. The band is 3 cents
    // each side: 81.26 x 3 / 50 = 4.8756. The needle, 2 wide, is centred at 213.74 + 25 / 50 x
    // 81.26 = 254.37, so it starts at 253.37 and reaches one pixel past the bar above and below.
    const auto expected = render (
        300, 60, 1.0f,
        [] (juce::Graphics& g)
        {
            g.setColour (ui::palette::text);
            g.setFont (boldFont (45.9f));
            g.drawFittedText ("A4", { 3, 3, 123, 54 }, juce::Justification::centredLeft, 1, 0.6f);
            g.setColour (ui::palette::sand);
            g.setFont (monoFont (22.0f));
            g.drawText ("+25,0 ct", juce::Rectangle<float> (130.48f, 3.0f, 166.52f, 44.0f), centred, true);
            g.setColour (ui::palette::control);
            g.fillRoundedRectangle ({ 132.48f, 47.0f, 162.52f, 10.0f }, 2.0f);
            g.setColour (juce::Colour (0x403cc8b4));
            g.fillRect (juce::Rectangle<float> (213.74f - 4.8756f, 47.0f, 9.7512f, 10.0f));
            g.setColour (ui::palette::sand);
            g.fillRect (juce::Rectangle<float> (253.37f, 46.0f, 2.0f, 12.0f));
        });

    EXPECT_TRUE (imagesMatch (view, expected, 1));
    // Row 46 is the one just above the bar, which starts at 47. Column 254 lies wholly inside the
    // needle's 253.37..255.37.
    EXPECT_EQ (pixel (view, 254, 46), 0xffd9c9a3u); // needle above the bar
    // Column 150 is on the bar but outside the band, which spans about 208.9..218.5.
    EXPECT_EQ (pixel (view, 150, 50), 0xff1f2a2bu); // bar track
    EXPECT_EQ (pixel (view, 150, 46), 0xff0c1112u); // background above it
}

TEST (EmbeddedViewLayout, TallWithTheNeedleAtTheLeftEnd)
{
    const auto snapshot = viewOf (StabilityState::Stable, quarterToneAboveA(), 440, true);
    const auto view = renderView (100, 120, 1.0f, snapshot);

    // The tall layout stacks note, cents and bar, and the cents text drops its unit. The bar spans
    // 3..97, so its centre is 50 and the band is 94 x 6 / 100 = 5.64 wide, starting at 47.18. At
    // -50 cents the needle is centred on the bar's left end at 3, so it starts at 2.
    const auto expected = render (
        100, 120, 1.0f,
        [] (juce::Graphics& g)
        {
            g.setColour (ui::palette::text);
            g.setFont (boldFont (33.84f));
            g.drawFittedText ("A" + sharp + "4", { 3, 3, 94, 57 }, juce::Justification::centredBottom, 1, 0.6f);
            g.setColour (ui::palette::sand);
            g.setFont (monoFont (20.68f));
            g.drawText (minus + "50,0", juce::Rectangle<float> (3.0f, 60.0f, 94.0f, 47.0f), centred, true);
            g.setColour (ui::palette::control);
            g.fillRoundedRectangle ({ 3.0f, 107.0f, 94.0f, 10.0f }, 2.0f);
            g.setColour (juce::Colour (0x403cc8b4));
            g.fillRect (juce::Rectangle<float> (47.18f, 107.0f, 5.64f, 10.0f));
            g.setColour (ui::palette::sand);
            g.fillRect (juce::Rectangle<float> (2.0f, 106.0f, 2.0f, 12.0f));
        });

    EXPECT_TRUE (imagesMatch (view, expected, 1));
}

TEST (EmbeddedViewLayout, CompactShowsOnlyTheNote)
{
    // 65 x 80: too narrow for the bar (65 - 6 < 60).
    const auto narrow = renderView (65, 80, 1.0f, liveAt (1.0));
    // In compact form only the note is drawn, in the accent colour: turquoise for a stable reading
    // 1 cent off.
    const auto expectedNarrow = render (65, 80, 1.0f,
                                        [] (juce::Graphics& g)
                                        {
                                            g.setColour (ui::palette::turquoise);
                                            g.setFont (boldFont (20.0f));
                                            g.drawFittedText ("A4", { 3, 3, 59, 74 }, centred, 1, 0.6f);
                                        });
    EXPECT_TRUE (imagesMatch (narrow, expectedNarrow, 1));

    // 200 x 60 pixels at 200 % are 100 x 30 units: too low (30 - 6 < 30).
    const auto scaled = renderView (200, 60, 2.0f, liveAt (10.0, StabilityState::Stable, false));
    // Sizes are in logical units: the box {3, 3, 94, 24} is 100 x 30 less the margin. 10 cents is
    // outside the 3-cent band, so the Spanish note name is drawn in sand.
    const auto expectedScaled = render (200, 60, 2.0f,
                                        [] (juce::Graphics& g)
                                        {
                                            g.setColour (ui::palette::sand);
                                            g.setFont (boldFont (14.4f));
                                            g.drawFittedText ("La4", { 3, 3, 94, 24 }, centred, 1, 0.6f);
                                        });
    EXPECT_TRUE (imagesMatch (scaled, expectedScaled, 1));
}

TEST (EmbeddedViewLayout, DashWhenThereIsNothingToShow)
{
    // An empty ViewState stands for nothing to show; each layout draws the sign at its own font
    // height.
    for (const auto& [w, h, fontHeight] : { std::tuple { 300, 60, 27.0f }, std::tuple { 100, 120, 28.0f } })
    {
        const auto view = renderView (w, h, 1.0f, {});
        const auto expected = render (
            w, h, 1.0f,
            [&, w = w, h = h, fontHeight = fontHeight] (juce::Graphics& g)
            {
                g.setColour (ui::palette::textDim);
                g.setFont (boldFont (fontHeight));
                // The sign is centred in the whole area inside the 3-pixel margin, in the dimmed
                // text colour.
                g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")),
                            juce::Rectangle<float> (3.0f, 3.0f, (float) w - 6.0f, (float) h - 6.0f), centred, true);
            });
        EXPECT_TRUE (imagesMatch (view, expected)) << w << " x " << h;
    }
}

TEST (EmbeddedViewLayout, ColoursFollowTheStability)
{
    struct Case
    {
        StabilityState state;
        double cents;
        juce::Colour accent, note;
    };

    // Within 3 cents (2.9 and -2.95), a stable reading takes turquoise. At 3.1 cents it falls
    // outside the band and takes sand, as any unstable reading does. Without pitch, note and
    // accent are both dimmed.
    const Case cases[] = {
        { StabilityState::Stable, 2.9, ui::palette::turquoise, ui::palette::text },
        { StabilityState::Stable, -2.95, ui::palette::turquoise, ui::palette::text },
        { StabilityState::Stable, 3.1, ui::palette::sand, ui::palette::text },
        { StabilityState::Unstable, 1.0, ui::palette::sand, ui::palette::text },
        { StabilityState::NoPitch, 1.0, ui::palette::textDim, ui::palette::textDim }, // a held note
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "state " << (int) c.state << ", " << c.cents << " cents");
        const auto view = renderView (300, 60, 1.0f, liveAt (c.cents, c.state));

        // The needle's fully covered column, in the row above the bar.
        const int needleColumn = (int) std::floor (213.74 + c.cents / 50.0 * 81.26);
        EXPECT_EQ (pixel (view, needleColumn, 46), c.accent.getARGB());

        // Counts pixels of exactly the expected colour: left of x 126 for the note, and from x 131
        // above the needle row for the cents text. The thresholds only require that some glyphs
        // took that colour.
        int noteInk = 0, accentInk = 0;
        for (int y = 3; y < 57; ++y)
            for (int x = 3; x < 297; ++x)
            {
                noteInk += x < 126 && pixel (view, x, y) == c.note.getARGB();
                accentInk += x >= 131 && y < 46 && pixel (view, x, y) == c.accent.getARGB();
            }

        EXPECT_GT (noteInk, 50);
        EXPECT_GT (accentInk, 20); // the cents text

        // The bar track and the band keep their colours.
        EXPECT_EQ (pixel (view, 150, 50), ui::palette::control.getARGB());
        // Column 211 lies inside the band and away from the needle in every case. Only green and
        // blue are compared, each within 1.
        const auto band = juce::Colour (pixel (view, 211, 50));
        const auto expectedBand = ui::palette::control.overlaidWith (juce::Colour (0x403cc8b4));
        EXPECT_NEAR (band.getGreen(), expectedBand.getGreen(), 1);
        EXPECT_NEAR (band.getBlue(), expectedBand.getBlue(), 1);
    }
}

TEST (EmbeddedViewLayout, LanguagesNameTheNoteDifferently)
{
    const auto english = renderView (300, 60, 1.0f, liveAt (25.0, StabilityState::Stable, true));
    const auto spanish = renderView (300, 60, 1.0f, liveAt (25.0, StabilityState::Stable, false));
    const auto expectedSpanish = render (
        300, 60, 1.0f,
        [] (juce::Graphics& g)
        {
            g.setColour (ui::palette::text);
            g.setFont (boldFont (45.9f));
            g.drawFittedText ("La4", { 3, 3, 123, 54 }, juce::Justification::centredLeft, 1, 0.6f);
        });

    // The two languages must differ somewhere. The Spanish note box, the left 127 columns, must
    // match a picture of "La4" alone.
    EXPECT_FALSE (imagesMatch (english, spanish));
    EXPECT_TRUE (
        imagesMatch (spanish.getClippedImage ({ 0, 0, 127, 60 }), expectedSpanish.getClippedImage ({ 0, 0, 127, 60 })));
}

//==============================================================================
class EmbeddedViewOfProcessor : public testing::Test
{
protected:
    // Each test starts in English and clears the setting afterwards, so the language does not
    // carry over to other tests.
    void SetUp() override { useLanguage (Language::english()); }
    void TearDown() override { forgetLanguage(); }

    /** Appends entries oldest first, so that entries.back() ends up newest. */
    void appendHistory (const std::vector<std::pair<float, float>>& entries)
    {
        // Each pair is a frequency and its confidence.
        for (const auto& [f, k] : entries)
            processor.analyser.history.append (f, k);
    }

    /** The view painted through the REAPER interface, and the view drawn
        for what it should have shown. */
    testing::AssertionResult paintsAs (const ViewState& expected, int w = 300, int h = 60)
    {
        // The processor's VST3 extensions object is the REAPER embed, so the paint message reaches
        // the view REAPER would paint.
        auto& embed = *static_cast<ReaperEmbed*> (processor.getVST3ClientExtensions());
        fakereaper::Bitmap bitmap (w, h);
        auto info = fakereaper::drawInfo (w, h);

        // A paint that returns anything but 1 was refused, and the bitmap is then not compared.
        if (embed.getEmbeddedUI().embed_message (reaper::embedMessage::paint, fakereaper::asParm (&bitmap),
                                                 fakereaper::asParm (&info))
            != 1)
            return testing::AssertionFailure() << "paint refused";

        // The bitmap REAPER receives must equal the view rendered directly from the expected state
        // at scale 1.
        return bitmapMatches (bitmap, renderView (w, h, 1.0f, expected));
    }

    OrvintalAudioProcessor processor;
};

TEST_F (EmbeddedViewOfProcessor, HoldsTheReliableNoteEightReadingsBeforeTheNewest)
{
    // 20 readings, newest last: the newest confident one (5 back) reads
    // 220 Hz; the one 13 back reads 221 Hz.
    auto history = [] (float olderConfidence)
    {
        // Twenty readings, index 19 the newest. The last five are 230 Hz at confidence 0.1.
        std::vector<std::pair<float, float>> entries (20, { 0.0f, 0.0f });
        entries[19 - 5] = { 220.0f, 0.9f };
        entries[19 - 13] = { 221.0f, olderConfidence };
        for (int back = 0; back < 5; ++back)
            entries[(size_t) (19 - back)] = { 230.0f, 0.1f };
        return entries;
    };

    appendHistory (history (0.7f));
    // With the older 221 Hz reading at 0.7 confidence, the held note is 221 Hz, drawn in the
    // NoPitch state.
    EXPECT_TRUE (paintsAs (viewOf (StabilityState::NoPitch, 221.0f, 440, true)));

    // These entries follow the first 20 rather than replacing them. With the newer 221 Hz reading
    // at 0.5 confidence, the held note becomes 220 Hz.
    appendHistory (history (0.5f));
    EXPECT_TRUE (paintsAs (viewOf (StabilityState::NoPitch, 220.0f, 440, true)));

    // Once the reliable reading has left the 1024 newest, the dash.
    appendHistory (std::vector<std::pair<float, float>> (1024, { 0.0f, 0.0f }));
    EXPECT_TRUE (paintsAs ({}));
}

TEST_F (EmbeddedViewOfProcessor, ShowsTheLiveReadingAgainstTheCurrentA4)
{
    // A4 is set to 442 while the reading is built on 440, so the cents shown must follow the
    // current A4.
    processor.a4->setValueNotifyingHost (processor.a4->convertTo0to1 (442.0f));
    processor.analyser.reading.frequency.store (frequencyAt (25.0));
    // Confidence 0.5 shows as unstable here and 0.9 as stable.
    processor.analyser.reading.confidence.store (0.5f);
    EXPECT_TRUE (paintsAs (viewOf (StabilityState::Unstable, frequencyAt (25.0), 442, true), 100, 120));

    // The language is read at paint time: switching it changes the next paint without any call to
    // the processor.
    useLanguage (Language::spanish());
    processor.analyser.reading.confidence.store (0.9f);
    EXPECT_TRUE (paintsAs (viewOf (StabilityState::Stable, frequencyAt (25.0), 442, false), 100, 120));
}
