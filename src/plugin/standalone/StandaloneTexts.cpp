/*
 * Builds the settings' rate and buffer list items; a buffer item adds its length in milliseconds,
 * worked out from the sample rate.
 */
#include "plugin/standalone/StandaloneTexts.h"

#include "model/NumberText.h"

namespace standalone::texts
{
juce::String rateItem (double hz)
{
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String bufferItem (int samples, double sampleRate, Language language)
{
    const auto count = juce::String (samples) + language.text (TextId::samplesUnit);

    // A zero or negative rate gives no length, so the count is shown alone.
    if (sampleRate <= 0.0)
        return count;

    // For example, 256 samples at 48000 Hz last 1000 × 256 / 48000 ≈ 5.33 ms, passed with one
    // decimal.
    return count + " (" + formatDecimal (1000.0 * samples / sampleRate, 1) + " ms)";
}
} // namespace standalone::texts
