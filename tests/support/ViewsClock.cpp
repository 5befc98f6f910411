/*
 * A clock starting at 1000 that install() hands to ReadingFreshness and only advance() moves,
 * through one shared atomic.
 */
#include "support/ViewsClock.h"

#include "model/ViewState.h"

#include <atomic>

namespace views_clock
{
namespace
{
std::atomic<double> now { 1000.0 };

double read()
{
    return now.load();
}
} // namespace

void install()
{
    ReadingFreshness::useClock (read);
}

void advance (double milliseconds)
{
    now.store (now.load() + milliseconds);
}
} // namespace views_clock
