#include "model/NumberText.h"

#include <cmath>
#include <locale>
#include <sstream>

juce::String formatDecimal (double value, int decimals)
{
    decimals = juce::jmax (0, decimals);

    // Anything smaller than half of the last digit prints as zero, unsigned.
    const double half = 0.5 * std::pow (10.0, -decimals);
    double magnitude = std::abs (value);

    if (magnitude < half)
        magnitude = 0.0;

    // Fixed notation in the classic locale: a host that changed the global
    // C++ locale must not bring its own separators or digit grouping.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios_base::fixed);
    stream.precision (decimals);
    stream << magnitude;

    auto digits = juce::String (stream.str()).replaceCharacter ('.', ',');

    if (value < 0.0 && half <= std::abs (value))
        return juce::String::fromUTF8 ("\u2212") + digits;

    return digits;
}
