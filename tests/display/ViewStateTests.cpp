// The display rules on the model's view function, update by update as the
// window's timer and the REAPER view call it: stability, smoothing, the held
// note and A4, from hand-set readings and history.
#include "model/LanguageSetting.h"
#include "model/ViewState.h"

#include <gtest/gtest.h>

#include "support/Cents.h"
#include "support/HandFed.h"

#include <cmath>

namespace
{
class ViewStateTest : public testing::Test
{
protected:
    void SetUp() override { useLanguage (Language::english()); }
    void TearDown() override { forgetLanguage(); }

    /** One update, as one tick of the window's timer. */
    void tick() { view = nextViewState (tuner, view); }

    void setA4FromHost (int hz) { tuner.a4.store (hz); }

    TunerState tuner;
    HandFedAnalyser feed { tuner.analyser };
    ViewState view;
};

TEST_F (ViewStateTest, StartsWithNoNoteAndShowsNoneWhileHistoryAndReadingAreEmpty)
{
    for (int i = 0; i < 3; ++i)
        tick();

    const auto state = view;
    EXPECT_EQ (state.noteIndex, -1);
    EXPECT_EQ (state.shownFrequency, 0.0);
    EXPECT_EQ (state.stability, StabilityState::NoPitch);
    EXPECT_EQ (state.smoothedConfidence, 0.0f);
}

TEST_F (ViewStateTest, UnstableReadingIsShownLiveAndConfidenceIsSmoothed)
{
    feed.play (440.0f, 0.5f);
    tick();

    auto state = view;
    EXPECT_EQ (state.stability, StabilityState::Unstable);
    EXPECT_EQ (state.noteIndex, 69);
    EXPECT_EQ (state.shownFrequency, 440.0);
    EXPECT_NEAR (state.shownCents, 0.0, 1.0e-9);

    // The view starts at confidence 0.
    float expected = 0.0f;
    expected = expected + (0.5f - expected) * 0.4f;
    EXPECT_EQ (state.smoothedConfidence, expected);
    tick();
    expected = expected + (0.5f - expected) * 0.4f;
    EXPECT_EQ (view.smoothedConfidence, expected);
}

TEST_F (ViewStateTest, CentsAreSmoothedOnTheSameNoteAndANewNoteStartsUnsmoothed)
{
    feed.play (hzAt (69, 10.0), 0.9f);
    tick();
    EXPECT_EQ (view.noteIndex, 69);
    EXPECT_NEAR (view.shownCents, 10.0, 1.0e-3);

    feed.play (440.0f, 0.9f);
    tick();
    EXPECT_NEAR (view.shownCents, 6.5, 1.0e-3);

    feed.play (hzAt (72, -20.0), 0.9f);
    tick();
    EXPECT_EQ (view.noteIndex, 72);
    EXPECT_NEAR (view.shownCents, -20.0, 1.0e-3);
}

TEST_F (ViewStateTest, WhenTheSoundStopsTheEntryEightReadingsOlderIsHeldUnsmoothed)
{
    feed.play (440.0f, 0.9f);
    tick();
    ASSERT_EQ (view.noteIndex, 69);

    // The note dies away: the last reliable readings drift towards 445 Hz;
    // the one eight readings before the newest was 452 Hz.
    feed.appendHistory (452.0f, 0.9f);
    feed.appendHistory (446.0f, 0.9f, 7);
    feed.appendHistory (445.0f, 0.9f);
    feed.appendHistory (445.0f, 0.1f, 3);
    feed.setLive (0.0f, 0.0f);

    const auto held = noteFromFrequency (452.0, 440);
    tick();
    auto state = view;
    EXPECT_EQ (state.stability, StabilityState::NoPitch);
    EXPECT_EQ (state.shownFrequency, 452.0);
    EXPECT_EQ (state.noteIndex, held.note);
    EXPECT_DOUBLE_EQ (state.shownCents, held.cents); // not smoothed from 0 cents

    // It stays put, and follows a change of A4.
    tick();
    EXPECT_DOUBLE_EQ (view.shownCents, held.cents);
    setA4FromHost (450);
    tick();
    EXPECT_DOUBLE_EQ (view.shownCents, noteFromFrequency (452.0, 450).cents);
}

TEST_F (ViewStateTest, AHeldNoteStaysPutWhileTheHistoryScrollsAndTheSameNoteReturnsUnsmoothed)
{
    // 445 Hz held for a while, dying away towards 449 Hz in its last
    // eight readings; then silence, ticked every three readings (about
    // 32 ms at 48 kHz) until the history has scrolled past the
    // look-back and beyond.
    for (int i = 0; i < 100; ++i)
        feed.play (445.0f, 0.9f);

    for (int i = 0; i < 8; ++i)
        feed.play (446.0f + (float) i * 0.5f, 0.9f);

    feed.setLive (0.0f, 0.0f);
    tick();
    const auto held = view;
    ASSERT_EQ (held.shownFrequency, 445.0);
    ASSERT_EQ (held.noteIndex, 69);

    for (int readings = 0; readings < 1200; readings += 3)
    {
        feed.appendHistory (0.0f, 0.0f, 3);
        tick();
        const auto state = view;

        if (state.shownFrequency != held.shownFrequency || state.shownCents != held.shownCents
            || state.noteIndex != held.noteIndex)
        {
            ADD_FAILURE() << "after " << readings + 3 << " silent readings: " << state.shownFrequency << " Hz, "
                          << state.shownCents << " ct";
            break;
        }
    }

    // The same note again, 10 ct lower than the held one: the cents
    // start from the new reading, not from the held value.
    const float again = hzAt (69, held.shownCents - 10.0);
    feed.play (again, 0.9f);
    tick();
    EXPECT_EQ (view.noteIndex, 69);
    EXPECT_NEAR (view.shownCents, held.shownCents - 10.0, 1.0e-3);
}

TEST_F (ViewStateTest, AfterMoreThan1024UnusableReadingsTheLastNoteStaysAndNoLongerFollowsA4)
{
    feed.play (hzAt (64, 12.0), 0.9f);
    tick();
    const auto before = view;
    ASSERT_EQ (before.noteIndex, 64);

    feed.appendHistory (330.0f, 0.1f, 1025);
    feed.setLive (330.0f, 0.1f);
    tick();
    auto state = view;
    EXPECT_EQ (state.stability, StabilityState::NoPitch);
    EXPECT_EQ (state.noteIndex, 64);
    EXPECT_EQ (state.shownCents, before.shownCents);
    EXPECT_EQ (state.shownFrequency, before.shownFrequency);

    setA4FromHost (430);
    tick();
    state = view;
    EXPECT_EQ (state.noteIndex, 64);
    EXPECT_EQ (state.shownCents, before.shownCents);
}

TEST_F (ViewStateTest, HostAutomationOfA4ReachesTheNoteOnTheNextUpdate)
{
    feed.play (440.0f, 0.9f);
    tick();
    ASSERT_NEAR (view.shownCents, 0.0, 1.0e-9);

    setA4FromHost (450);
    tick();
    const auto against450 = noteFromFrequency (440.0, 450);
    EXPECT_EQ (view.noteIndex, against450.note);
    // Still a live reading on the same note, so smoothed from 0 cents.
    EXPECT_NEAR (view.shownCents, against450.cents * 0.35, 1.0e-9);
}
//==============================================================================
TEST (ViewStateDerived, InTuneMeterAndTextsFollowTheShownNote)
{
    struct Case
    {
        double cents;
        StabilityState stability;
        bool inTune;
        double meter;
        const char* text;
    };

    const Case cases[] = {
        { 3.0, StabilityState::Stable, true, 0.06, "+3,0 ct" },
        { -3.0, StabilityState::Stable, true, -0.06, "\u22123,0 ct" },
        { 3.0001, StabilityState::Stable, false, 3.0001 / 50.0, "+3,0 ct" },
        { 0.0, StabilityState::Unstable, false, 0.0, "0,0 ct" },
        { 0.0, StabilityState::NoPitch, false, 0.0, "0,0 ct" },
        { -80.0, StabilityState::Stable, false, -1.0, "\u221280,0 ct" },
        { 80.0, StabilityState::Stable, false, 1.0, "+80,0 ct" },
    };

    for (const auto& c : cases)
    {
        ViewState shown;
        shown.noteIndex = 70;
        shown.shownCents = c.cents;
        shown.stability = c.stability;
        EXPECT_EQ (shown.isInTune(), c.inTune) << c.cents;
        EXPECT_DOUBLE_EQ (shown.meter(), c.meter) << c.cents;
        EXPECT_EQ (shown.centsText(), juce::String::fromUTF8 (c.text)) << c.cents;
        EXPECT_EQ (shown.isHeld(), c.stability == StabilityState::NoPitch);
    }

    ViewState shown;
    shown.noteIndex = 70;
    EXPECT_EQ (shown.octave(), 4);
    EXPECT_EQ (shown.noteText(), juce::String::fromUTF8 ("A\u266f4"));
    EXPECT_EQ (shown.noteText().length(), 3);
    shown.english = false;
    EXPECT_EQ (shown.noteText(), juce::String::fromUTF8 ("La\u266f4"));
}

TEST (ViewStateFromNothing, OneLookAsTheReaperViewTakesItShowsTheReadingUnsmoothedOrNothing)
{
    const ViewState none;
    EXPECT_FALSE (nextViewState (TunerReading {}, none).hasNote());

    TunerReading now;
    now.frequency = 0.0f;
    now.confidence = 0.0f;
    now.displayFrequency = (float) (440.0 * std::pow (2.0, 25.0 / 1200.0)); // held from the history
    auto shown = nextViewState (now, none);
    EXPECT_EQ (shown.noteIndex, 69);
    EXPECT_NEAR (shown.shownCents, 25.0, 1.0e-3);
    EXPECT_TRUE (shown.isHeld());

    now.frequency = now.displayFrequency;
    now.confidence = 0.9f;
    now.a4 = 441;
    now.english = false;
    shown = nextViewState (now, none);
    EXPECT_EQ (shown.stability, StabilityState::Stable);
    EXPECT_EQ (shown.a4, 441);
    EXPECT_FALSE (shown.english);
    EXPECT_DOUBLE_EQ (shown.shownCents, noteFromFrequency (now.displayFrequency, 441).cents);
    EXPECT_EQ (shown.smoothedConfidence, 0.9f * 0.4f);
}
} // namespace

TEST (ReadingFreshness, StaleOnceTheWriteCountStandsStillForHalfASecondFreshAgainAtItsNextChange)
{
    ReadingFreshness freshness;

    // { write count, time in ms, fresh? }, one view's looks in order.
    const struct
    {
        uint32_t writeCount;
        double milliseconds;
        bool fresh;
    } looks[] = {
        { 7, 1000.0, true },    // fresh when first asked, whatever the count
        { 7, 1499.9, true },    // still within half a second of the first look
        { 7, 1500.0, false },   // half a second without a new reading
        { 7, 9000.0, false },   // and so on
        { 8, 9001.0, true },    // a new reading
        { 8, 9501.0, false },   // half a second after it
        { 0, 9600.0, true },    // the count wraps or restarts: a change all the same
        { 900, 10099.0, true }, // readings arriving in a burst, as a large host block brings them
        { 900, 10598.9, true }, // just under half a second after the burst
    };

    for (const auto& look : looks)
        EXPECT_EQ (freshness.isFresh (look.writeCount, look.milliseconds), look.fresh)
            << "count " << look.writeCount << " at " << look.milliseconds << " ms";
}

TEST_F (ViewStateTest, AStaleReadingIsNoPitchAndTheNoteIsHeldFromTheHistory)
{
    // A tone, and then no more processing: the published reading stays.
    for (int i = 0; i < 10; ++i)
        feed.play (445.0f, 0.9f);
    tick();
    ASSERT_EQ (view.stability, StabilityState::Stable);

    const auto stale = readTuner (tuner, false);
    EXPECT_EQ (stale.frequency, 0.0f);
    EXPECT_EQ (stale.confidence, 0.0f);
    EXPECT_EQ (stale.displayFrequency, 445.0f);

    view = nextViewState (stale, view);
    EXPECT_TRUE (view.isHeld());
    EXPECT_EQ (view.noteIndex, 69);
    EXPECT_DOUBLE_EQ (view.shownCents, noteFromFrequency (445.0, 440).cents);

    // Fresh again, the live reading counts as before.
    view = nextViewState (readTuner (tuner, true), view);
    EXPECT_EQ (view.stability, StabilityState::Stable);
}
