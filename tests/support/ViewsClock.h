// The clock by which the views of the tests' own processes tell a stale
// reading: it stands still unless a test moves it, so that no test that
// paints or ticks for a while on a slow machine finds its reading gone stale.
#pragma once

namespace views_clock
{
/** [test main] Makes the views read this clock. */
void install();

/** Moves it on by milliseconds. */
void advance (double milliseconds);
} // namespace views_clock
