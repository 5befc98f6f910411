// What the engine is fed: the mix of a host's or a file's channels, each
// sample made finite and bounded. The plug-in's processor and the
// command-line tool both feed the engine through feedAnalyser, so they read
// the same audio alike.
#pragma once

#include "analysis/PitchAnalyser.h"

#include <algorithm>
#include <cmath>

/** The value the engine takes for one mixed input sample: within +-100, and
    0 for anything not finite. */
inline float conditionSample (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -100.0f, 100.0f) : 0.0f;
}

/** [audio thread] Feeds numSamples samples to the analyser, publishing each
    reading a sample completes: the mean of left and right, or left alone
    when right is null. Which channels are mixed is the caller's choice, made
    from the layout alone, never from the samples, so that it cannot switch
    from one block to the next. Denormals are flushed to zero while it runs,
    on every caller's thread alike. Never allocates, locks or throws. */
void feedAnalyser (PitchAnalyser& analyser, const float* left, const float* right, int numSamples) noexcept;
