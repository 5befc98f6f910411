// The audio thread publishing while every kind of reader runs at once: a
// real editor on the desktop (its timer and the paints of its window, its A4
// list and its about box, on the message thread), a REAPER paint on REAPER's own thread, Ardour's inline
// display rendering on Ardour's GUI thread (while the audio thread asks it for redraws), the history graph,
// the host's state calls and automation. Built into the thread-sanitizer tree
// as well, where any unsynchronised access between them fails the run.
#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "model/LanguageSetting.h"
#include "model/NoteLogic.h"
#include "model/ViewState.h"
#include "plugin/OrvintalEditor.h"
#include "plugin/Lv2InlineDisplay.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "reaper/FakeReaper.h"
#include "plugin/ReaperEmbed.h"
#include "support/Signals.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
/** The real editor, counting the work its timer and its window do. */
class WatchedEditor : public OrvintalEditor
{
public:
    using OrvintalEditor::OrvintalEditor;

    /** The editor's buttons in the order they were added: "-", the A4
        value, "+", the language and "?". */
    juce::Button& button (size_t index)
    {
        std::vector<juce::Button*> buttons;

        for (auto* child : getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child))
                buttons.push_back (b);

        return *buttons.at (index);
    }

    /** The window's own tooltip window, which lives while the mouse is over
        the window; nullptr otherwise. */
    juce::TooltipWindow* tooltipWindow()
    {
        for (auto* child : getChildren())
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (child))
                return tip;

        return nullptr;
    }

    void timerCallback() override
    {
        OrvintalEditor::timerCallback();
        ticks.fetch_add (1);
    }

    void paint (juce::Graphics& g) override
    {
        OrvintalEditor::paint (g);
        paints.fetch_add (1);
    }

    std::atomic<int> ticks { 0 }, paints { 0 };
    int menusShown = 0, aboutBoxesShown = 0, tooltipsShown = 0;
};

/** Waits until `done`, asked on the message thread, or for a while at most,
    while the message loop delivers the editor's timer and paints. */
void waitUntil (const std::function<bool()>& done, juce::uint32 milliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + milliseconds;

    for (;;)
    {
        bool finished = false;
        onMessageThread ([&] { finished = done(); });

        if (finished || juce::Time::getMillisecondCounter() >= end)
            return;

        juce::Thread::sleep (1);
    }
}

/** Until the editor's own 30 Hz timer has ticked and its window has painted
    again, both delivered through the message queue. */
void waitForTickAndPaint (WatchedEditor& editor)
{
    const int ticks = editor.ticks.load(), paints = editor.paints.load();
    waitUntil ([&] { return editor.ticks.load() != ticks && editor.paints.load() != paints; });
}

/** Clicks one of the editor's buttons that opens a modal window (the A4 list
    or the about box), lets it show and paint while the editor ticks, closes
    it and says whether it was open. */
bool openAndClose (WatchedEditor& editor, size_t button)
{
    const auto modalCount = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); };
    onMessageThread ([&] { editor.button (button).triggerClick(); });

    // Without a window manager the menu may close itself again at once, when
    // no window of the process has the keyboard focus.
    bool opened = false;
    waitUntil ([&] { return opened = modalCount() > 0; }, 1000);

    waitForTickAndPaint (editor);
    waitForTickAndPaint (editor);
    onMessageThread ([] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
    waitUntil ([&] { return modalCount() == 0; });
    return opened;
}

/** What the readers read from: the processor and its editor. */
struct Subject
{
    OrvintalAudioProcessor& processor;
    WatchedEditor& editor;
    lv2inline::InlineDisplay& inlineDisplay;
};

/** One reader: runs over and over until the audio thread is done, on its
    own thread or, for the window, on the test's thread handing each step to
    the message thread, and reports anything a view or host must never see. */
struct Reader
{
    const char* name;
    bool drivesTheWindow;
    std::function<void (Subject&)> readOnce;
};

void expectUsableReading (float frequency, const char* who)
{
    // 0 (no pitch) or a frequency inside the analyser's range.
    EXPECT_TRUE (frequency == 0.0f || (frequency >= 29.0f && frequency <= 2050.0f)) << who << ": " << frequency;
}

void expectA4InRange (int a4, const char* who)
{
    EXPECT_TRUE (a4 >= 415 && a4 <= 466) << who << ": " << a4;
}

// A view that joins later adds one line here.
const std::vector<Reader> readers {
    { "editor timer and windows", true,
      [] (Subject& s)
      {
          // The window alone, then with its A4 list open, then with its about
          // box open: the framework draws their text itself.
          auto& editor = s.editor;
          waitForTickAndPaint (editor);

          editor.menusShown += openAndClose (editor, 1) ? 1 : 0;
          editor.aboutBoxesShown += openAndClose (editor, 4) ? 1 : 0;

          // A tooltip, shown as hovering over the A4 value would show it: the
          // mouse goes there first, and the window's tooltip window with it.
          onMessageThread ([&] { juce::Desktop::setMousePosition (editor.button (1).getScreenBounds().getCentre()); });
          waitUntil ([&] { return editor.tooltipWindow() != nullptr; });
          onMessageThread (
              [&]
              {
                  if (auto* tip = editor.tooltipWindow())
                  {
                      tip->displayTip (editor.button (1).getScreenBounds().getCentre(), editor.button (1).getTooltip());
                      editor.tooltipsShown += tip->isVisible() ? 1 : 0;
                  }
              });
          waitForTickAndPaint (editor);
          onMessageThread (
              [&]
              {
                  if (auto* tip = editor.tooltipWindow())
                      tip->hideTip();
              });

          ViewState shown;
          onMessageThread ([&] { shown = editor.getViewState(); });
          expectUsableReading ((float) shown.shownFrequency, "editor");
      } },
    { "REAPER paint", false,
      [] (Subject& s)
      {
          // Wide, tall and compact layouts, upright and flipped, at 100 % and
          // 200 %, in turn.
          static thread_local int round = 0;
          const std::tuple<int, int, std::intptr_t> sizes[] = {
              { 300, 60, 0 }, { 100, 120, 512 }, { 65, 40, 256 }, { 200, 60, 512 }
          };
          const auto [w, h, scale] = sizes[round % (int) std::size (sizes)];
          fakereaper::Bitmap bitmap (w, h, w, round++ % 2 == 1, scale);
          auto info = fakereaper::drawInfo (w, h);

          auto& ui = static_cast<ReaperEmbed*> (s.processor.getVST3ClientExtensions())->getEmbeddedUI();
          EXPECT_EQ (
              ui.embed_message (reaper::embedMessage::paint, fakereaper::asParm (&bitmap), fakereaper::asParm (&info)),
              1u);
          EXPECT_EQ (bitmap.at (w - 1, h - 1) >> 24, 0xffu);
      } },
    { "Ardour's inline display", false,
      [] (Subject& s)
      {
          // Strip widths in turn, so that the image is made anew now and then.
          static thread_local int round = 0;
          constexpr uint32_t widths[] = { 90, 90, 120, 60, 200 };
          const auto width = widths[round++ % (int) std::size (widths)];
          const auto* surface = s.inlineDisplay.render (width, 200);
          ASSERT_NE (surface, nullptr);
          EXPECT_EQ (surface->width, (int) width);
          EXPECT_EQ (surface->data[3], 0xffu) << "the first pixel is opaque";
      } },
    { "view snapshot off the message thread", false,
      [] (Subject& s)
      {
          auto& p = s.processor;
          const auto shown = findDisplayFrequency (p.analyser);
          const auto a4 = p.a4->get();
          expectUsableReading (shown, "snapshot");
          expectA4InRange (a4, "snapshot");

          if (shown > 0.0f)
              (void) noteName (noteFromFrequency (shown, a4).note, Language::current().isEnglish());

          // The view function, as the REAPER view calls it on its own thread.
          const auto view = nextViewState (p.tuner, ViewState {});
          expectUsableReading ((float) view.shownFrequency, "view state");
          expectA4InRange (view.a4, "view state");

          if (view.hasNote())
              (void) (view.noteText() + view.centsText());

          EXPECT_GT (p.analyser.secondsPerReading.load(), 0.0);
      } },
    { "history graph", false,
      [] (Subject& s)
      {
          for (uint32_t i = 0; i < ReadingHistory::historySize; ++i)
          {
              const auto entry = s.processor.analyser.history.entryBack (i);
              EXPECT_TRUE (std::isfinite (entry.frequency) && std::isfinite (entry.confidence));
          }
      } },
    { "host state calls", false,
      [] (Subject& s)
      {
          juce::MemoryBlock blob;
          s.processor.getStateInformation (blob);
          ASSERT_EQ (blob.getSize(), (size_t) 80);
          s.processor.setStateInformation (blob.getData(), (int) blob.getSize());
          expectA4InRange (s.processor.a4->get(), "state calls");
      } },
    { "host automation", false,
      [] (Subject& s)
      {
          static thread_local int step = 0;
          s.processor.a4->setValueNotifyingHost ((float) (step++ % 52) / 51.0f);
      } },
};

/** Blocks of a 220 Hz tone of varied sizes, so that frames are analysed and
    published throughout. */
void runAudioThread (OrvintalAudioProcessor& processor, lv2inline::InlineDisplay& inlineDisplay, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    test_signals::Oscillator tone (48000.0);
    const int sizes[] = { 1, 64, 4096, 511, 2048, 128, 3000 };

    for (int b = 0; b < blocks; ++b)
    {
        const int size = sizes[b % (int) std::size (sizes)];

        for (int i = 0; i < size; ++i)
        {
            const auto x = (float) (0.5 * tone.next (220.0));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);
        processor.processBlock (block, midi);
        // As the LV2 entry point's run does after the framework's.
        inlineDisplay.afterRun ((uint32_t) size);
    }
}
} // namespace

TEST (Concurrency, AudioThreadPublishesWhileEveryReaderRuns)
{
    OrvintalAudioProcessor processor;
    processor.prepareToPlay (48000.0, 4096);

    std::unique_ptr<WatchedEditor> window;
    onMessageThread (
        [&]
        {
            window = std::make_unique<WatchedEditor> (processor, processor.tuner, *processor.a4);
            window->addToDesktop (0);
            window->setVisible (true);
        });
    auto& editor = *window;

    std::atomic<int> redrawRequests { 0 };
    lv2inline::QueueDraw queueDraw { &redrawRequests,
                                     [] (void* count) { static_cast<std::atomic<int>*> (count)->fetch_add (1); } };
    lv2inline::InlineDisplay inlineDisplay (processor.tuner, &queueDraw, 48000.0);
    Subject subject { processor, editor, inlineDisplay };

    std::atomic<bool> audioDone { false };
    std::vector<std::atomic<int>> rounds (readers.size());
    std::vector<std::thread> threads;

    // Every reader runs at least a few rounds, even on a busy machine.
    const auto keepReading = [&] (size_t r) { return ! audioDone.load() || rounds[r].load() < 3; };

    for (size_t r = 0; r < readers.size(); ++r)
        if (! readers[r].drivesTheWindow)
            threads.emplace_back (
                [&, r]
                {
                    while (keepReading (r))
                    {
                        readers[r].readOnce (subject);
                        rounds[r].fetch_add (1);
                        std::this_thread::yield();
                    }
                });

    std::thread audio (
        [&]
        {
            runAudioThread (processor, inlineDisplay, 1500);
            audioDone = true;
        });

    for (bool more = true; more;)
    {
        more = false;

        for (size_t r = 0; r < readers.size(); ++r)
            if (readers[r].drivesTheWindow && keepReading (r))
            {
                readers[r].readOnce (subject);
                rounds[r].fetch_add (1);
                more = true;
            }
    }

    audio.join();

    for (auto& t : threads)
        t.join();

    EXPECT_GT (processor.analyser.history.writeCount.load(), 100u);
    EXPECT_NEAR (processor.analyser.reading.frequency.load(), 220.0f, 2.0f);
    // Automation moves A4, and with it the needle: the audio thread asked.
    EXPECT_GT (redrawRequests.load(), 0);

    for (size_t r = 0; r < readers.size(); ++r)
        EXPECT_GE (rounds[r].load(), 3) << readers[r].name;

    // The editor's own timer ticked and its windows painted while the audio
    // thread ran, and the timer read the tone.
    EXPECT_GE (editor.ticks.load(), 3);
    EXPECT_GE (editor.paints.load(), 3);
    EXPECT_GE (editor.menusShown, 1);
    EXPECT_GE (editor.aboutBoxesShown, 1);
    EXPECT_GE (editor.tooltipsShown, 1);
    // The tone's last reading stays: a tick after the audio thread's last
    // block shows it, however late a busy machine brings that tick.
    waitUntil ([&] { return std::abs (editor.getViewState().shownFrequency - 220.0) <= 2.0; }, 30000);
    onMessageThread (
        [&]
        {
            EXPECT_NEAR (editor.getViewState().shownFrequency, 220.0, 2.0);
            window.reset();
        });
}
