// Watches one thread for what real-time code must never do: this test
// binary replaces the heap functions, the mutex and wait functions and the
// blocking system calls of the C library, and notes every call made while the
// calling thread is armed. Nothing here allocates or locks while noting.
#pragma once

#include <string>
#include <vector>

namespace rtguard
{
enum class Kind
{
    heap,    // malloc, free, new, delete, mmap and their relatives
    lock,    // mutex, read-write lock, semaphore, condition, join
    blocking // file, socket and sleep system calls
};

struct Event
{
    Kind kind;
    const char* function;
    void* caller; // return address in the calling code
    void* object; // the mutex for locks, else null
};

/** [any thread] Arms or disarms the calling thread. */
void arm() noexcept;
void disarm() noexcept;

/** Forgets every event noted so far. Call while no thread is armed. */
void reset() noexcept;

/** The events noted since the last reset (the first 4096 of them), and how
    many there were in all. Call while no thread is armed. */
std::vector<Event> events();
long eventCount();

/** "function in library (symbol)" for the caller of an event. */
std::string describe (const Event& event);
} // namespace rtguard
