// Counts every call of the global allocation and deallocation functions while
// armed. Linking any function of this unit replaces the global operators new
// and delete of the whole program, so a test binary that uses it uses it for
// every test it holds.
#pragma once

namespace allocation_counter
{
struct Counts
{
    long allocations = 0;
    long deallocations = 0;
};

/** Counts the allocations and deallocations of this thread and every other
    one while it lives. Not nestable. */
class Scope
{
public:
    Scope() noexcept;
    ~Scope();

    /** What was counted so far. */
    Counts counts() const noexcept;

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;
};
} // namespace allocation_counter
