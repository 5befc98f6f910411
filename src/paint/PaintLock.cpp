/*
 * Every PaintLock locks one shared function-local mutex for its lifetime.
 */
#include "paint/PaintLock.h"

namespace
{
std::mutex& paintMutex() noexcept
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

ui::PaintLock::PaintLock() : held (paintMutex()) {}

ui::PaintLock::~PaintLock() = default;
