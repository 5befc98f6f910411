// The standalone app's lists of rates and buffer sizes, as its settings show
// them. Its other texts are in the model's table (model/Texts.h).
#pragma once

#include "model/Texts.h"

namespace standalone::texts
{
/** "48000 Hz": a rate in whole hertz. */
juce::String rateItem (double hz);

/** "256 samples (5,3 ms)" / "256 muestras (5,3 ms)". */
juce::String bufferItem (int samples, double sampleRate, Language language);
} // namespace standalone::texts
