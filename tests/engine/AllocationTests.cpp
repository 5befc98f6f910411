// The audio-thread calls allocate nothing once the analyser is prepared: the
// global allocation functions of this test binary count while armed.
#include "engine/EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
TEST (Allocation, PushSampleAndPublishNeverAllocate)
{
    for (const double sampleRate : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        PitchAnalyser analyser;
        analyser.prepare (sampleRate);
        analyser.resetPublication();

        // Voiced, unvoiced and out-of-range stretches: every branch of a frame.
        auto samples = test_signals::tone (110.0, sampleRate, 2.0, 6);
        const auto high = test_signals::tone (2400.0, sampleRate, 1.0);
        samples.insert (samples.end(), high.begin(), high.end());
        samples.resize (samples.size() + (size_t) sampleRate, 0.0f);

        allocation_counter::Counts counts;
        int frames = 0;
        {
            allocation_counter::Scope scope;
            for (const float x : samples)
                if (analyser.pushSample (x))
                {
                    analyser.publish();
                    ++frames;
                }
            counts = scope.counts();
        }

        EXPECT_GT (frames, 300);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.deallocations, 0);
    }
}

// The global functions are called directly: a new-expression whose result is
// unused may be removed by the compiler, a call of ::operator new may not.
TEST (Allocation, TheCounterSeesAnAllocation)
{
    allocation_counter::Scope scope;
    void* p = ::operator new (16);
    ::operator delete (p);
    EXPECT_EQ (scope.counts().allocations, 1);
    EXPECT_EQ (scope.counts().deallocations, 1);
}
} // namespace
