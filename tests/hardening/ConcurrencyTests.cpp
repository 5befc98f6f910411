// The audio thread publishing while every kind of reader runs at once: the
// editor's timer, the history graph, the host's state calls and automation.
// Built into the thread-sanitizer tree as well, where any unsynchronised
// access between them fails the run.
#include <gtest/gtest.h>

#include "editor/LanguageSetting.h"
#include "editor/NoteLogic.h"
#include "processor/OrvintalAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
/** One reader: runs over and over on its own thread until the audio thread
    is done, and reports anything a view or host must never see. */
struct Reader
{
    const char* name;
    std::function<void (OrvintalAudioProcessor&)> readOnce;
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

// A view that joins later (the REAPER paint, the editor's own timer
// callback) adds one line here.
const std::vector<Reader> readers {
    { "editor timer",
      [] (OrvintalAudioProcessor& p)
      {
          const auto live = stabilityOf (p.analyser.reading.frequency.load(), p.analyser.reading.confidence.load());
          const auto shown = findDisplayFrequency (p.analyser);
          const auto a4 = p.a4->get();
          expectUsableReading (shown, "editor timer");
          expectA4InRange (a4, "editor timer");

          if (shown > 0.0f)
              (void) noteName (noteFromFrequency (shown, a4).note, isEnglish());

          EXPECT_GT (p.analyser.secondsPerReading.load(), 0.0);
          (void) live;
      } },
    { "history graph",
      [] (OrvintalAudioProcessor& p)
      {
          for (uint32_t i = 0; i < ReadingHistory::historySize; ++i)
          {
              const auto entry = p.analyser.history.entryBack (i);
              EXPECT_TRUE (std::isfinite (entry.frequency) && std::isfinite (entry.confidence));
          }
      } },
    { "host state calls",
      [] (OrvintalAudioProcessor& p)
      {
          juce::MemoryBlock blob;
          p.getStateInformation (blob);
          ASSERT_EQ (blob.getSize(), (size_t) 80);
          p.setStateInformation (blob.getData(), (int) blob.getSize());
          expectA4InRange (p.a4->get(), "state calls");
      } },
    { "host automation",
      [] (OrvintalAudioProcessor& p)
      {
          static thread_local int step = 0;
          p.a4->setValueNotifyingHost ((float) (step++ % 52) / 51.0f);
      } },
};

/** Blocks of a 220 Hz tone of varied sizes, so that frames are analysed and
    published throughout. */
void runAudioThread (OrvintalAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    double phase = 0.0;
    const int sizes[] = { 1, 64, 4096, 511, 2048, 128, 3000 };

    for (int b = 0; b < blocks; ++b)
    {
        const int size = sizes[b % (int) std::size (sizes)];

        for (int i = 0; i < size; ++i)
        {
            const auto x = (float) (0.5 * std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, size);
        processor.processBlock (block, midi);
    }
}
} // namespace

TEST (Concurrency, AudioThreadPublishesWhileEveryReaderRuns)
{
    OrvintalAudioProcessor processor;
    processor.prepareToPlay (48000.0, 4096);

    std::atomic<bool> audioDone { false };
    std::vector<std::atomic<int>> rounds (readers.size());
    std::vector<std::thread> threads;

    for (size_t r = 0; r < readers.size(); ++r)
        threads.emplace_back (
            [&, r]
            {
                // Every reader runs at least a few rounds, even on a busy machine.
                while (! audioDone.load() || rounds[r].load() < 3)
                {
                    readers[r].readOnce (processor);
                    rounds[r].fetch_add (1);
                    std::this_thread::yield();
                }
            });

    std::thread audio (
        [&]
        {
            runAudioThread (processor, 1500);
            audioDone = true;
        });

    audio.join();

    for (auto& t : threads)
        t.join();

    EXPECT_GT (processor.analyser.history.writeCount.load(), 100u);
    EXPECT_NEAR (processor.analyser.reading.frequency.load(), 220.0f, 2.0f);

    for (size_t r = 0; r < readers.size(); ++r)
        EXPECT_GE (rounds[r].load(), 3) << readers[r].name;
}
