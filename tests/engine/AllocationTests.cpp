// The audio-thread calls allocate nothing once the analyser is prepared: the
// global allocation functions of this test binary count while armed.
#include "engine/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> armed { false };
std::atomic<long> allocations { 0 };

void* countedAllocation (std::size_t size)
{
    if (armed.load())
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* p) noexcept
{
    if (armed.load() && p != nullptr)
        allocations.fetch_add (1);
    std::free (p);
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }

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

        allocations = 0;
        armed = true;
        int frames = 0;
        for (const float x : samples)
            if (analyser.pushSample (x))
            {
                analyser.publish();
                ++frames;
            }
        armed = false;

        EXPECT_GT (frames, 300);
        EXPECT_EQ (allocations.load(), 0);
    }
}

TEST (Allocation, TheCounterSeesAnAllocation)
{
    allocations = 0;
    armed = true;
    auto* p = new int (3);
    delete p;
    armed = false;
    EXPECT_EQ (allocations.load(), 2);
}
} // namespace
