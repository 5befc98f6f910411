#include "paint/PaintLock.h"

std::mutex& ui::paintMutex() noexcept
{
    static std::mutex mutex;
    return mutex;
}
