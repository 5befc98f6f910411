// Proves that processBlock allocates nothing: this test binary replaces the
// global allocation functions with counting ones, armed only around the
// calls under test.
#include <gtest/gtest.h>

#include "PluginTestSupport.h"
#include "processor/OrvintalAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace
{
std::atomic<bool> armed { false };
std::atomic<int> allocations { 0 };

void* countedAllocate (std::size_t size)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    const auto rounded = (size + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}

struct ScopedArm
{
    ScopedArm() { allocations = 0; armed = true; }
    ~ScopedArm() { armed = false; }
};
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

TEST (Allocation, TheCounterSeesAnAllocation)
{
    {
        ScopedArm arm;
        auto* p = new int (3);
        delete p;
    }
    EXPECT_EQ (allocations.load(), 1);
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
                    buffer.setSample (ch, i, (index + i) % 997 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                                    : (float) std::sin (0.0313 * (index + i)));
            index += blockSize;

            // A view of the buffer with the block's size: no allocation here.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, blockSize);
            const auto before = processor.analyser.history.writeCount.load();
            {
                ScopedArm arm;
                processor.processBlock (block, midi);
            }
            ASSERT_EQ (allocations.load(), 0) << "block of " << blockSize;
            totalFrames += (int) (processor.analyser.history.writeCount.load() - before);
        }

        EXPECT_GT (totalFrames, 50);
        EXPECT_GT (processor.analyser.reading.frequency.load(), 0.0f);
    }
}
