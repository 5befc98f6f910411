// How every view writes a number: a decimal comma and the minus sign U+2212.
#pragma once

#include <juce_core/juce_core.h>

/** [any thread] The value with exactly `decimals` digits after a decimal
    comma, and U+2212 as the minus sign. A value that rounds to zero carries
    no sign. */
juce::String formatDecimal (double value, int decimals);
