#include "model/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#if ! (defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L)
#include <locale>
#include <sstream>
#endif

namespace
{
/** The magnitude in fixed notation with a point, exactly rounded, in no
    locale: a host that changed the global locale must not bring its own
    separators or digit grouping. */
std::string fixedDigits (double magnitude, int decimals)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Room for any double with up to 90 digits after the point; one that
    // does not fit still prints, in its shortest form.
    std::array<char, 400> text {};
    auto written = std::to_chars (text.data(), text.data() + text.size(), magnitude, std::chars_format::fixed,
                                  decimals);

    if (written.ec != std::errc())
        written = std::to_chars (text.data(), text.data() + text.size(), magnitude);

    return { text.data(), written.ptr };
#else
    // A standard library without floating-point to_chars: a stream in the
    // classic locale prints the same.
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios_base::fixed);
    stream.precision (decimals);
    stream << magnitude;
    return stream.str();
#endif
}
} // namespace

juce::String formatDecimal (double value, int decimals)
{
    decimals = juce::jmax (0, decimals);

    // Anything smaller than half of the last digit prints as zero, unsigned.
    const double half = 0.5 * std::pow (10.0, -decimals);
    double magnitude = std::abs (value);

    if (magnitude < half)
        magnitude = 0.0;

    const auto digits = juce::String (fixedDigits (magnitude, decimals)).replaceCharacter ('.', ',');

    if (value < 0.0 && half <= std::abs (value))
        return juce::String::fromUTF8 ("\u2212") + digits;

    return digits;
}
