/*
 * Replaces the global operators new and delete with functions that forward to malloc,
 * aligned_alloc and free, counting calls only while a Scope has armed the counter. A Scope zeroes
 * both tallies, then arms; its destructor disarms; counts() reads the tallies at any moment in
 * between. The counters are relaxed atomics shared by all threads, so allocations made on any
 * thread during the Scope are included. The nothrow forms call the throwing helpers and turn
 * bad_alloc into nullptr.
 */
#include "support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> armed { false };
std::atomic<long> allocations { 0 };
std::atomic<long> deallocations { 0 };

void* countedAllocation (std::size_t size)
{
    // Relaxed ordering is enough: only the totals matter, not their order against other memory
    // operations.
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    // A zero-byte request still asks malloc for one byte, so operator new returns a distinct
    // non-null pointer as the language requires.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* countedAlignedAllocation (std::size_t size, std::align_val_t alignment)
{
    if (armed.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);

    // aligned_alloc takes a size that is a multiple of the alignment.
    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    // Rounds up to the alignment, e.g. size 10 with alignment 16 gives (10 + 15) / 16 * 16 = 16.
    const auto rounded = (size + align - 1) / align * align;

    // A zero size rounds to 0, so one alignment unit is requested instead to keep the result
    // non-null.
    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}

void countedRelease (void* p) noexcept
{
    // Deleting null is a no-op in the language and is not counted.
    if (p != nullptr && armed.load (std::memory_order_relaxed))
        deallocations.fetch_add (1, std::memory_order_relaxed);

    // Memory from aligned_alloc is also released with free, so every delete form can share this
    // path.
    std::free (p);
}
} // namespace

namespace allocation_counter
{
Scope::Scope() noexcept
{
    // The tallies are cleared before arming, so no allocation counted between clearing and arming
    // can leak into the new Scope.
    allocations = 0;
    deallocations = 0;
    armed = true;
}

Scope::~Scope()
{
    armed = false;
}

Counts Scope::counts() const noexcept
{
    return { allocations.load(), deallocations.load() };
}
} // namespace allocation_counter

void* operator new (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new[] (std::size_t size)
{
    return countedAllocation (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return countedAlignedAllocation (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return countedAlignedAllocation (size, a);
}

// The nothrow forms reuse the counting helpers, so a failed attempt is still counted once before
// nullptr is returned.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocation (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocation (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlignedAllocation (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlignedAllocation (size, a);
    }
    catch (...)
    {
        return nullptr;
    }
}

void operator delete (void* p) noexcept
{
    countedRelease (p);
}
void operator delete[] (void* p) noexcept
{
    countedRelease (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    countedRelease (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    countedRelease (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    countedRelease (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    countedRelease (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    countedRelease (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    countedRelease (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    countedRelease (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    countedRelease (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedRelease (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedRelease (p);
}
