// The tuner window in process: layout, what each tick of its timer shows, the
// A4 control as the host hears it, the A4 list, the language switch and the
// about box. The display rules themselves are tested on the model's view
// function, in tests/display.
#include "paint/Palette.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "plugin/OrvintalEditor.h"

#include "MessageLoop.h"
#include "support/TestHome.h"
#include "model/LanguageSetting.h"
#include "model/Utf8.h"

#include <gtest/gtest.h>

#include "support/Cents.h"
#include "support/HandFed.h"
#include "support/ViewsClock.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
/** What the host is told about the parameter, in order. */
struct HostLog : juce::AudioProcessorListener
{
    // Listens from construction until destruction, so a HostLog declared inside a loop body
    // records only that pass's events.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float value) override
    {
        // Turns the normalised value back into hertz across the 415 to 466 Hz span, which is 51 Hz
        // wide. A value of 0 logs "value 415" and a value of 1 logs "value 466".
        events.push_back ("value " + std::to_string (juce::roundToInt (415.0f + 51.0f * value)));
    }

    // Changes other than parameter values are not logged.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Gesture ends are logged as plain words between the values, so a test can check that each
    // value sits inside exactly one begin and end pair.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.push_back ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.push_back ("end"); }

    juce::AudioProcessor& processor;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class EditorTest : public testing::Test
{
protected:
    // English is set and the settings file is removed before the window opens. Every test
    // therefore starts with an English window whatever an earlier test stored.
    void SetUp() override
    {
        useLanguage (Language::english());
        settingsFile().deleteFile();
        onMessageThread ([this] { openEditor(); });
    }

    void TearDown() override
    {
        // The editor goes on the message thread, and the pump delivers anything it posted before
        // the settings file and the language cache are cleared.
        onMessageThread ([this] { editor.reset(); });
        pumpMessages (50);
        settingsFile().deleteFile();
        forgetLanguage();
    }

    static juce::File settingsFile()
    {
        // Lives under the private test home, so deleting it never touches settings outside the
        // tests.
        return juce::File (juce::String (testHomeFolder())).getChildFile ("Ostrevalo/Orvintal.settings");
    }

    /** The "lang" value the settings file holds, or empty text. */
    static juce::String storedLanguage()
    {
        // A missing or unparsable file, or one with no VALUE named "lang", falls through to the
        // empty result.
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "lang")
                    return value->getStringAttribute ("val");

        return {};
    }

    /** A new window on the desktop, on the message thread: a window that
        cannot be seen does no display work. The tests deliver its ticks
        themselves: its own timer would add ticks whenever the message loop
        runs between two steps of a test. */
    void openEditor()
    {
        // Assigning the unique pointer builds the new window before the old one, if any, is
        // destroyed.
        editor = std::make_unique<OrvintalEditor> (processor, processor.tuner, *processor.a4);
        editor->stopTimer();
        editor->setVisible (true);
        editor->addToDesktop (0);
        findButtons();
    }

    // The five buttons in the order they were added, which is also their
    // order from left to right.
    void findButtons()
    {
        // Only direct children that are TextButtons are collected; other children are skipped.
        std::vector<juce::TextButton*> found;

        for (auto* child : editor->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                found.push_back (button);

        // A failed ASSERT here returns only from findButtons. The check keeps the five indexes
        // below it in range.
        ASSERT_EQ (found.size(), 5u);
        down = found[0];
        value = found[1];
        up = found[2];
        language = found[3];
        info = found[4];
    }

    // Runs one update directly; this is why openEditor stops the window's own timer.
    void tick() { editor->timerCallback(); }

    int a4() const { return processor.a4->get(); }
    // Goes through setValueNotifyingHost, so any HostLog already listening records the change.
    // Tests create their log after calling this when the start value must not appear.
    void setA4FromHost (int hz) { processor.a4->setValueNotifyingHost (processor.a4->convertTo0to1 ((float) hz)); }

    /** One wheel event through the window's peer, as the system delivers it,
        at a position in the editor's coordinates. */
    void wheelAt (juce::Point<int> position, float deltaX, float deltaY)
    {
        // A peer exists only for a component on the desktop, and the wheel event below needs one.
        if (! editor->isOnDesktop())
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }

        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        // The three flags mark the wheel as not reversed, not smooth and not inertial.
        const juce::MouseWheelDetails wheel { deltaX, deltaY, false, false, false };
        // Feeding the peer lets the framework pick the component under the position, so the
        // window's own hit testing is part of what is tested.
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                juce::Time::currentTimeMillis(), wheel);
    }

    // Declared first, so it is built before feed and editor and destroyed after both. The editor
    // holds references into it.
    OrvintalAudioProcessor processor;
    HandFedAnalyser feed { processor.analyser };
    std::unique_ptr<OrvintalEditor> editor;
    // These point at children the editor owns. findButtons refreshes them on each openEditor, and
    // they are stale after editor.reset().
    juce::TextButton* down = nullptr;
    juce::TextButton* value = nullptr;
    juce::TextButton* up = nullptr;
    juce::TextButton* language = nullptr;
    juce::TextButton* info = nullptr;
};

//==============================================================================
struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> down, value, up, language, info, display, history;
};

// Worked layouts. At 640 x 400 the info button ends at 628, leaving a 12 px right margin, and the
// buttons keep 28 px rows at y 10. The display starts at y 58, width 640 − 24 = 616, and is 159 px
// high. The history starts 10 px below it at 227 and ends at 390. At 520 x 340 the display sits at
// its 150 px floor.
const LayoutCase layoutCases[] = {
    { 640,
      400,
      { 386, 10, 28, 28 },
      { 416, 10, 104, 28 },
      { 522, 10, 28, 28 },
      { 562, 10, 34, 28 },
      { 600, 10, 28, 28 },
      { 12, 58, 616, 159 },
      { 12, 227, 616, 163 } },
    { 520,
      340,
      { 266, 10, 28, 28 },
      { 296, 10, 104, 28 },
      { 402, 10, 28, 28 },
      { 442, 10, 34, 28 },
      { 480, 10, 28, 28 },
      { 12, 58, 496, 150 },
      { 12, 218, 496, 112 } },
    { 1400,
      900,
      { 1146, 10, 28, 28 },
      { 1176, 10, 104, 28 },
      { 1282, 10, 28, 28 },
      { 1322, 10, 34, 28 },
      { 1360, 10, 28, 28 },
      { 12, 58, 1376, 399 },
      { 12, 467, 1376, 423 } },
};

TEST_F (EditorTest, OpensAt640By400WithItsButtonsAndLaysOutEveryWorkedSize)
{
    onMessageThread (
        [&]
        {
            EXPECT_EQ (editor->getWidth(), 640);
            EXPECT_EQ (editor->getHeight(), 400);
            // The minus button shows the single character U+2212, not an ASCII hyphen.
            EXPECT_EQ (down->getButtonText(), utf8 ("−"));
            EXPECT_EQ (down->getButtonText().length(), 1);
            EXPECT_EQ ((int) down->getButtonText()[0], 0x2212);
            EXPECT_EQ (value->getButtonText(), "A4 440 Hz");
            EXPECT_EQ (up->getButtonText(), "+");
            EXPECT_EQ (language->getButtonText(), "EN");
            EXPECT_EQ (info->getButtonText(), "?");
            EXPECT_TRUE (info->getTooltip().isEmpty());
            EXPECT_TRUE (editor->isResizable());

            for (const auto& c : layoutCases)
            {
                SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
                // Each size is set in turn on the same window, so the expected bounds cannot
                // depend on the previous size.
                editor->setSize (c.width, c.height);
                EXPECT_EQ (down->getBounds(), c.down);
                EXPECT_EQ (value->getBounds(), c.value);
                EXPECT_EQ (up->getBounds(), c.up);
                EXPECT_EQ (language->getBounds(), c.language);
                EXPECT_EQ (info->getBounds(), c.info);
                EXPECT_EQ (editor->getDisplayArea(), c.display);
                EXPECT_EQ (editor->getHistoryArea(), c.history);
            }
        });
}

TEST_F (EditorTest, HostResizesAreClampedToTheLimits)
{
    onMessageThread (
        [&]
        {
            struct Case
            {
                int width, height, expectedWidth, expectedHeight;
            };

            // Width and height are clamped separately, to 520 to 1400 and 340 to 900. For example,
            // 100 x 1000 becomes 520 x 900.
            for (const auto& c : { Case { 300, 200, 520, 340 }, Case { 2000, 1200, 1400, 900 },
                                   Case { 100, 1000, 520, 900 }, Case { 800, 500, 800, 500 } })
            {
                editor->setBoundsConstrained ({ 0, 0, c.width, c.height });
                EXPECT_EQ (editor->getWidth(), c.expectedWidth) << c.width << " x " << c.height;
                EXPECT_EQ (editor->getHeight(), c.expectedHeight) << c.width << " x " << c.height;
            }

            // At the smallest height the 150 px floor of the display wins.
            editor->setBoundsConstrained ({ 0, 0, 700, 100 });
            // A 700 x 100 request is clamped to a height of 340, where the display takes its 150
            // px floor as in the 520 x 340 layout.
            EXPECT_EQ (editor->getDisplayArea().getHeight(), 150);
        });
}

// A host's wrapper may set any size without asking (the framework's VST3
// wrapper does on the host's frame drag): the layout stays within the limits,
// as at the nearest size they allow, and the rest is the background.
TEST_F (EditorTest, ASizeForcedPastTheLimitsIsLaidOutAtTheNearestLimit)
{
    onMessageThread (
        [&]
        {
            struct Case
            {
                int width, height, nearestWidth, nearestHeight;
            };

            for (const auto& c : { Case { 1600, 1000, 1400, 900 }, Case { 400, 300, 520, 340 },
                                   Case { 1200, 1000, 1200, 900 }, Case { 800, 500, 800, 500 } })
            {
                SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.height));
                // Lays out at the allowed size first to record the areas the forced size must
                // reproduce.
                editor->setBounds (0, 0, c.nearestWidth, c.nearestHeight);
                const auto display = editor->getDisplayArea();
                const auto history = editor->getHistoryArea();

                // setBounds bypasses the constrainer that setBoundsConstrained applies in the test
                // above.
                editor->setBounds (0, 0, c.width, c.height);
                EXPECT_EQ (editor->getLayoutBounds(), juce::Rectangle<int> (c.nearestWidth, c.nearestHeight));
                EXPECT_EQ (editor->getDisplayArea(), display);
                EXPECT_EQ (editor->getHistoryArea(), history);

                // Only a forced size larger than the limit leaves area outside the layout to
                // sample. At 400 x 300 the layout instead extends past the window.
                if (c.width > c.nearestWidth || c.height > c.nearestHeight)
                {
                    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                    // Samples just below the layout near the right edge, and near the bottom in
                    // the middle. For 1200 x 1000 these are (1198, 902) and (600, 998).
                    EXPECT_EQ (image.getPixelAt (c.width - 2, c.nearestHeight + 2), ui::palette::background);
                    EXPECT_EQ (image.getPixelAt (c.nearestWidth / 2, c.height - 2), ui::palette::background);
                }
            }
        });
}

//==============================================================================
TEST_F (EditorTest, EachTickShowsWhatTheModelDecides)
{
    onMessageThread (
        [&]
        {
            // The constructor's two updates saw nothing; then this tick.
            ViewState expected;
            // Smoothing carries from one update to the next. Replaying the constructor's two empty
            // updates from a default ViewState starts the expected state where the editor's state
            // is.
            for (int i = 0; i < 2; ++i)
                expected = nextViewState (processor.tuner, expected);

            feed.play (440.0f, 0.5f);
            tick();
            // The same input fed through the model once more must give exactly the editor's state,
            // compared field by field with no tolerance.
            expected = nextViewState (processor.tuner, expected);

            const auto& state = editor->getViewState();
            EXPECT_EQ (state.noteIndex, expected.noteIndex);
            EXPECT_EQ (state.shownCents, expected.shownCents);
            EXPECT_EQ (state.smoothedConfidence, expected.smoothedConfidence);
            EXPECT_EQ (state.stability, StabilityState::Unstable);
        });
}

TEST_F (EditorTest, TicksWhileNothingCanChangeDoNoDisplayWorkAndTheFirstChangeShowsAtTheNextTick)
{
    onMessageThread (
        [&]
        {
            // Silence, as the audio thread publishes it between ticks.
            const auto silentTick = [&]
            {
                // The history grows by three silent entries per tick, so the input keeps moving
                // while the shown state must not.
                feed.appendHistory (0.0f, 0.0f, 3);
                tick();
            };

            silentTick();
            // The first silent tick may still redraw; the count after it is the baseline.
            const int settled = editor->getActivity().displayUpdates;

            for (int i = 0; i < 5; ++i)
                silentTick();

            EXPECT_EQ (editor->getActivity().displayUpdates, settled);

            // A4 moved by the host, then a note: each shows at the next tick.
            setA4FromHost (442);
            // No new reading arrives, yet the A4 change alone costs exactly one display update.
            tick();
            EXPECT_EQ (editor->getActivity().displayUpdates, settled + 1);
            EXPECT_EQ (editor->getViewState().a4, 442);

            feed.play (442.0f, 0.9f);
            tick();
            EXPECT_EQ (editor->getActivity().displayUpdates, settled + 2);
            EXPECT_EQ (editor->getViewState().noteIndex, 69);
            EXPECT_EQ (editor->getViewState().stability, StabilityState::Stable);
        });
}

TEST_F (EditorTest, AReadingNothingRenewsForHalfASecondIsShownHeldUntilTheNextOne)
{
    onMessageThread (
        [&]
        {
            feed.play (445.0f, 0.9f);
            tick();
            ASSERT_EQ (editor->getViewState().stability, StabilityState::Stable);

            // No new reading: the host stopped processing.
            views_clock::advance (staleReadingMilliseconds - 1.0);
            tick();
            EXPECT_EQ (editor->getViewState().stability, StabilityState::Stable);

            views_clock::advance (1.0);
            tick();
            EXPECT_TRUE (editor->getViewState().isHeld());
            EXPECT_EQ (editor->getViewState().noteIndex, 69);

            // A new reading changes the write count, which makes the reading fresh again at once.
            feed.play (445.0f, 0.9f);
            tick();
            EXPECT_EQ (editor->getViewState().stability, StabilityState::Stable);
        });
}

TEST_F (EditorTest, TheA4TextFollowsTheHostOnTheNextTickAndTheButtonsActFromIt)
{
    onMessageThread (
        [&]
        {
            feed.play (440.0f, 0.9f);
            tick();

            setA4FromHost (450);
            EXPECT_EQ (value->getButtonText(), "A4 440 Hz"); // not before the tick
            tick();
            EXPECT_EQ (value->getButtonText(), "A4 450 Hz");

            // The buttons act from the automated value.
            up->onClick();
            EXPECT_EQ (a4(), 451);

            // Also when no note is shown any more.
            feed.appendHistory (330.0f, 0.1f, 1025);
            feed.setLive (330.0f, 0.1f);
            setA4FromHost (430);
            tick();
            EXPECT_EQ (value->getButtonText(), "A4 430 Hz");
        });
}

//==============================================================================
TEST_F (EditorTest, EachButtonClickIsOneGestureAndTheEndsOfTheRangeSendNoValue)
{
    onMessageThread (
        [&]
        {
            struct Case
            {
                int start;
                bool raise;
                int expected;
                Events events;
            };

            // At the range ends, 466 going up and 415 going down, a click still opens and closes a
            // gesture but sends no value.
            const Case cases[] = {
                { 440, true, 441, { "begin", "value 441", "end" } },
                { 440, false, 439, { "begin", "value 439", "end" } },
                { 466, true, 466, { "begin", "end" } },
                { 415, false, 415, { "begin", "end" } },
            };

            for (const auto& c : cases)
            {
                // Set before the log exists, so the start value does not appear among its events.
                setA4FromHost (c.start);
                HostLog host (processor);
                (c.raise ? up : down)->onClick();
                EXPECT_EQ (a4(), c.expected) << c.start;
                EXPECT_EQ (host.events, c.events) << c.start;
            }
        });
}

TEST_F (EditorTest, SetA4ClampsToTheParameterRange)
{
    onMessageThread (
        [&]
        {
            HostLog host (processor);
            // Out-of-range hertz are clamped before sending: 1000 becomes 466 and −5 becomes 415,
            // each as its own gesture.
            setA4 (*processor.a4, 1000);
            setA4 (*processor.a4, -5);
            EXPECT_EQ (a4(), 415);
            EXPECT_EQ (host.events, (Events { "begin", "value 466", "end", "begin", "value 415", "end" }));
        });
}

TEST_F (EditorTest, TheWheelStepsA4OnlyOverTheA4Buttons)
{
    onMessageThread (
        [&]
        {
            struct Case
            {
                const char* where;
                juce::Point<int> position;
                float deltaX, deltaY;
                int expected;
            };

            // Positions are in the 640 x 400 layout. The minus button spans x 386–413, the value
            // 416–519 and the plus 522–549, with rows at y 10–37. The 2 px gap at x 415 and the
            // corner (549, 37) still step A4, while x 550 and y 38 do not. A delta of 5.0 still
            // steps a single hertz, and horizontal movement steps nothing.
            const Case cases[] = {
                { "value button, one notch up", { 468, 24 }, 0.0f, 0.2f, 441 },
                { "minus button, one notch down", { 400, 24 }, 0.0f, -0.2f, 439 },
                { "large delta", { 468, 24 }, 0.0f, 5.0f, 441 },
                { "gap between minus and value", { 415, 24 }, 0.0f, 0.2f, 441 },
                { "last column of plus", { 549, 37 }, 0.0f, 0.2f, 441 },
                { "right of plus", { 550, 24 }, 0.0f, 0.2f, 440 },
                { "below the buttons", { 468, 38 }, 0.0f, 0.2f, 440 },
                { "language button", { 579, 24 }, 0.0f, 0.2f, 440 },
                { "info button", { 614, 24 }, 0.0f, 0.2f, 440 },
                { "display area", { 300, 150 }, 0.0f, 0.2f, 440 },
                { "horizontal only", { 468, 24 }, 0.5f, 0.0f, 440 },
            };

            for (const auto& c : cases)
            {
                setA4FromHost (440);
                HostLog host (processor);
                wheelAt (c.position, c.deltaX, c.deltaY);
                EXPECT_EQ (a4(), c.expected) << c.where;
                // Whenever the wheel moves nothing, the log must stay empty, with not even a bare
                // begin and end pair.
                EXPECT_EQ (host.events.empty(), c.expected == 440) << c.where;
            }

            // A high-resolution wheel: many small deltas, one hertz each.
            setA4FromHost (440);
            // Each event steps one hertz however small its delta, so five deltas of 0.01 give 445.
            for (int i = 0; i < 5; ++i)
                wheelAt ({ 468, 24 }, 0.0f, 0.01f);
            EXPECT_EQ (a4(), 445);
        });
}

//==============================================================================
TEST (A4List, OffersTenReferencePitchesAndTicksOnlyTheCurrentOne)
{
    const int listed[] = { 415, 430, 432, 435, 440, 441, 442, 443, 444, 466 };

    // 439 is not among the listed pitches, so nothing is ticked for it; 415 and 466 test the ends
    // of the list.
    for (const int current : { 440, 439, 415, 466 })
    {
        std::vector<int> ids, ticked;
        const auto menu = buildA4Menu (current);
        juce::PopupMenu::MenuItemIterator items (menu);

        while (items.next())
        {
            const auto& item = items.getItem();
            ids.push_back (item.itemID);
            EXPECT_EQ (item.text, juce::String (item.itemID) + " Hz");
            EXPECT_TRUE (item.isEnabled);
            EXPECT_TRUE (item.subMenu == nullptr);
            EXPECT_FALSE (item.isSeparator || item.isSectionHeader);

            if (item.isTicked)
                ticked.push_back (item.itemID);
        }

        EXPECT_EQ (ids, std::vector<int> (std::begin (listed), std::end (listed)));
        // The ticked item must be the current pitch and nothing else, or no item at all when the
        // current pitch is not listed.
        EXPECT_EQ (ticked, current == 439 ? std::vector<int>() : std::vector<int> { current }) << current;
    }
}

class A4ListInWindow : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Runs after the base SetUp, so the editor already exists when it is put on the desktop
        // and shown.
        onMessageThread ([this] { showOnDesktop(); });
    }

    void showOnDesktop()
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    /** Opens the list as a click on the value button does; the menu is the
        modal component on top. */
    juce::Component* openList()
    {
        value->onClick();
        // The menu must already be modal when onClick returns, or this gives null and the tests
        // stop at their ASSERT.
        return juce::Component::getCurrentlyModalComponent();
    }

    static void press (juce::Component& menu, int keyCode, int times = 1)
    {
        // Keys go straight to the menu component, not through a window peer.
        for (int i = 0; i < times; ++i)
            menu.keyPressed (juce::KeyPress (keyCode));
    }
};

TEST_F (A4ListInWindow, ChoosingAnItemSetsItAsOneGestureAndTheMenuWearsTheWindowsLook)
{
    // Created outside the lambda, so the log also covers the message pumping that delivers the
    // choice.
    HostLog host (processor);
    onMessageThread (
        [&]
        {
            auto* menu = openList();
            ASSERT_NE (menu, nullptr);
            EXPECT_EQ (&menu->getLookAndFeel(), &editor->getLookAndFeel());

            press (*menu, juce::KeyPress::upKey); // from nothing highlighted: the last item
            press (*menu, juce::KeyPress::returnKey);
        });
    // The chosen item reaches A4 only through the message loop, so the value is checked after
    // pumping.
    pumpMessages (200);

    EXPECT_EQ (a4(), 466);
    EXPECT_EQ (host.events, (Events { "begin", "value 466", "end" }));
    onMessageThread ([] { EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr); });
}

TEST_F (A4ListInWindow, DismissingTheListChangesNothingAndSendsNoGesture)
{
    HostLog host (processor);
    onMessageThread (
        [&]
        {
            auto* menu = openList();
            ASSERT_NE (menu, nullptr);
            press (*menu, juce::KeyPress::escapeKey);
        });
    pumpMessages (200);

    EXPECT_EQ (a4(), 440);
    EXPECT_TRUE (host.events.empty());
    onMessageThread ([] { EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr); });
}

TEST_F (A4ListInWindow, AWindowClosedBeforeTheListsResultArrivesIsNotTouched)
{
    {
        // Chosen, then the window closes before the result is delivered.
        HostLog host (processor);
        onMessageThread (
            [&]
            {
                auto* menu = openList();
                ASSERT_NE (menu, nullptr);
                // Three downs from nothing highlighted land on the third item, 432.
                press (*menu, juce::KeyPress::downKey, 3); // 415, 430, 432
                press (*menu, juce::KeyPress::returnKey);
                // The window goes before the pumped result arrives. A4 must then stay at 440 with
                // nothing sent.
                editor.reset();
            });
        pumpMessages (200);

        EXPECT_EQ (a4(), 440);
        EXPECT_TRUE (host.events.empty());
    }

    {
        // Closed while the list is still open: the list closes with it.
        HostLog host (processor);
        onMessageThread (
            [&]
            {
                // The first block destroyed the editor, so a fresh window and its buttons are
                // needed here.
                openEditor();
                showOnDesktop();
                ASSERT_NE (openList(), nullptr);
                editor.reset();
                // Destroying the window must dismiss the list at once, before any message is
                // pumped.
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            });
        pumpMessages (400);

        EXPECT_EQ (a4(), 440);
        EXPECT_TRUE (host.events.empty());
        onMessageThread ([] { EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr); });
    }
}

//==============================================================================
/** Each number in text followed by a plain (breakable) space and a unit. */
juce::StringArray numbersBeforeBreakableUnits (const juce::String& text)
{
    juce::StringArray found;

    // Starting at 1 keeps text[i − 1] in range, and stopping one short of the end leaves a
    // character after the space.
    for (int i = 1; i + 1 < text.length(); ++i)
    {
        if (text[i] != ' ' || ! juce::CharacterFunctions::isDigit (text[i - 1]))
            continue;

        // The letter check rejects a longer word, so "2 seconds" is not taken for the unit "s".
        // Given "at 48 kHz", the space sits at index 5 and the match records " 48 kHz".
        for (const juce::String unit : { "Hz", "kHz", "s" })
            if (text.substring (i + 1).startsWith (unit)
                && ! juce::CharacterFunctions::isLetter (text[i + 1 + unit.length()]))
                found.add (text.substring (juce::jmax (0, i - 3), i + 1 + unit.length()));
    }

    return found;
}

struct LanguageTexts
{
    const char* code;
    const char* languageTooltip;
    const char* calibrationTooltip;
    const char* a4Text;
    const char* closeButton;
    const char* aboutFirstParagraph;
    const char* aboutLastParagraph;
};

const LanguageTexts english {
    "EN",
    "Language: English (click for Spanish)",
    "Calibration: the A4 frequency (415–466 Hz). Wheel or −/+ in 1 Hz steps; click for the list.",
    "A4 440 Hz",
    "Close",
    "Chromatic tuner by Ostrevalo. Free.",
    "A4: wheel or −/+ in 1 Hz steps; click the value for the list."
};

const LanguageTexts spanish {
    "ES",
    "Idioma: español (pulsa para inglés)",
    "Calibración: la frecuencia del La4 (415–466 Hz). Rueda o −/+ de 1 en 1; clic para la lista.",
    "LA4 440 Hz",
    "Cerrar",
    "Afinador cromático de Ostrevalo. Gratis.",
    "La4: rueda o −/+ de 1 en 1 Hz; clic en el valor para la lista."
};

class LanguageTest : public EditorTest
{
protected:
    void expectTexts (const LanguageTexts& texts)
    {
        EXPECT_EQ (language->getButtonText(), texts.code);
        EXPECT_EQ (language->getTooltip(), utf8 (texts.languageTooltip));
        EXPECT_EQ (value->getButtonText(), texts.a4Text);

        for (auto* button : { down, value, up })
            EXPECT_EQ (button->getTooltip(), utf8 (texts.calibrationTooltip));

        // Decoded as UTF-8: one en dash and one minus sign, no Latin-1 pairs.
        const auto calibration = value->getTooltip();
        // Checks the en dash directly after "415" and the minus sign directly before "/+". With
        // the equal length, this rules out extra characters from a bad decoding.
        EXPECT_EQ (calibration.indexOfChar (0x2013), calibration.indexOf ("415") + 3);
        EXPECT_EQ (calibration.indexOfChar (0x2212) + 1, calibration.indexOf ("/+"));
        EXPECT_EQ (calibration.length(), juce::String (juce::CharPointer_UTF8 (texts.calibrationTooltip)).length());
    }

    void reopen() { openEditor(); }
};

TEST_F (LanguageTest, TheFirstWindowFollowsTheSettingsFile)
{
    onMessageThread (
        [&]
        {
            // The stored values map "1" to English and "0" to Spanish, as the expected texts below
            // show.
            for (const auto* stored : { "0", "1" })
            {
                ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
                ASSERT_TRUE (
                    settingsFile().replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                                  "<PROPERTIES><VALUE name=\"lang\" val=\"")
                                                    + stored + "\"/></PROPERTIES>\n"));
                // Emptying the cache makes the new window read the file instead of the English set
                // in SetUp.
                forgetLanguage();
                reopen();
                SCOPED_TRACE (stored);
                expectTexts (juce::String (stored) == "1" ? english : spanish);
            }
        });
}

TEST_F (LanguageTest, AClickStoresTheOtherLanguageAndSwapsEveryTextAtOnce)
{
    onMessageThread (
        [&]
        {
            expectTexts (english);

            language->onClick();
            EXPECT_EQ (storedLanguage(), "0");
            EXPECT_EQ (cachedLanguage(), Language::spanish());
            expectTexts (spanish);

            // A reopened window keeps it, even with the cache emptied as in a new
            // process.
            reopen();
            expectTexts (spanish);
            forgetLanguage();
            reopen();
            expectTexts (spanish);

            language->onClick();
            EXPECT_EQ (storedLanguage(), "1");
            expectTexts (english);
        });
}

TEST_F (LanguageTest, TheAboutBoxWearsTheWindowsLookSpeaksItsLanguageAndClosesWithIt)
{
    for (const auto* texts : { &english, &spanish })
    {
        SCOPED_TRACE (texts->code);
        // The SafePointer turns null once the box is deleted, so the later look can tell the box
        // went.
        juce::Component::SafePointer<juce::AlertWindow> watch;

        onMessageThread (
            [&]
            {
                if (texts == &spanish)
                {
                    language->onClick();
                    ASSERT_EQ (language->getButtonText(), "ES");
                }

                info->onClick();
                auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
                ASSERT_NE (box, nullptr);
                watch = box;

                // The title is 14 characters once decoded, since the Á takes two bytes in UTF-8.
                const auto title = utf8 ("ORVINTÁL 1.0.0");
                EXPECT_EQ (box->getName(), title);
                EXPECT_EQ (box->getName().length(), 14);
                EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::NoIcon);
                EXPECT_EQ (&box->getLookAndFeel(), &editor->getLookAndFeel());
                EXPECT_EQ (box->getNumButtons(), 1);

                // The accessible description is the title, ". " and the
                // message: four paragraphs separated by empty lines, no
                // trailing line feed.
                const auto message = box->getDescription().fromFirstOccurrenceOf (title + ". ", false, false);
                juce::StringArray paragraphs;
                paragraphs.addTokens (message, "\n", "");
                // Four paragraphs with an empty line between each pair make seven tokens, because
                // addTokens keeps the empty token between two line feeds.
                ASSERT_EQ (paragraphs.size(), 7) << message;
                // Numbers stay on the line of their units ("2 kHz" broke
                // after the 2): joined by no-break spaces, read as spaces.
                EXPECT_EQ (numbersBeforeBreakableUnits (message), juce::StringArray()) << message;
                // No-break spaces are turned into plain spaces, so the paragraphs compare as read
                // against the expected texts.
                const auto asRead = [] (const juce::String& text) { return text.replaceCharacter (0xa0, ' '); };
                EXPECT_EQ (asRead (paragraphs[0]), utf8 (texts->aboutFirstParagraph));
                EXPECT_TRUE (paragraphs[1].isEmpty() && paragraphs[3].isEmpty() && paragraphs[5].isEmpty());
                EXPECT_EQ (asRead (paragraphs[6]), utf8 (texts->aboutLastParagraph));

                std::vector<juce::String> buttonTexts;
                for (auto* child : box->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (child))
                        buttonTexts.push_back (button->getButtonText());
                EXPECT_EQ (buttonTexts, std::vector<juce::String> { texts->closeButton });

                // Closed with its button, it goes and the window stays usable.
                box->triggerButtonClick (texts->closeButton);
            });
        // A fatal failure inside the lambda leaves only the lambda. This stops the loop before it
        // pumps and inspects a box that was never found.
        ASSERT_FALSE (HasFatalFailure());
        pumpMessages (200);

        onMessageThread (
            [&]
            {
                EXPECT_EQ (watch.getComponent(), nullptr);
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            });
    }

    // Left open, it closes with the window.
    onMessageThread (
        [&]
        {
            info->onClick();
            juce::Component::SafePointer<juce::Component> box (juce::Component::getCurrentlyModalComponent());
            ASSERT_NE (box.getComponent(), nullptr);
            // Destroying the window while the box is modal must delete the box immediately,
            // without pumping messages.
            editor.reset();
            EXPECT_EQ (box.getComponent(), nullptr);
        });
    pumpMessages (200);
    onMessageThread ([] { EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr); });
}
} // namespace
