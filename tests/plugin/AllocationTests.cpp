// Proves that processBlock allocates nothing: this test binary counts every
// call of the global allocation functions, armed only around the calls under
// test.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <cmath>
#include <limits>
#include <new>

// The global functions are called directly: a new-expression whose result is
// unused may be removed by the compiler, a call of ::operator new may not.
TEST (Allocation, TheCounterSeesAnAllocation)
{
    allocation_counter::Scope scope;
    ::operator delete (::operator new (16));
    EXPECT_EQ (scope.counts().allocations, 1);
}

TEST (Allocation, ProcessBlockAllocatesNothing)
{
    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        OrvintalAudioProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
        processor.prepareToPlay (44100.0, 4096);

        // A tone with bad samples in it, so that frames are analysed,
        // published and the conditioning runs, in blocks of odd sizes.
        const int channels = layout.size();
        juce::AudioBuffer<float> buffer (channels, 4096);
        juce::MidiBuffer midi;
        int index = 0;
        int totalFrames = 0;

        for (const int blockSize : { 1, 7, 512, 4096, 0, 1023, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096 })
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i,
                                      (index + i) % 997 == 0
                                          ? std::numeric_limits<float>::quiet_NaN()
                                          : (float) test_signals::sineAtSample (220.0, index + i, 44100.0));
            index += blockSize;

            // A view of the buffer with the block's size: no allocation here.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, blockSize);
            const auto before = processor.analyser.history.writeCount.load();
            long allocations = 0;
            {
                allocation_counter::Scope scope;
                processor.processBlock (block, midi);
                allocations = scope.counts().allocations;
            }
            ASSERT_EQ (allocations, 0) << "block of " << blockSize;
            totalFrames += (int) (processor.analyser.history.writeCount.load() - before);
        }

        EXPECT_GT (totalFrames, 50);
        EXPECT_GT (processor.analyser.reading.frequency.load(), 0.0f);
    }
}
