// Text written in the sources as UTF-8, as the framework's String: it would
// read a plain const char* literal as Latin-1.
#pragma once

#include <juce_core/juce_core.h>

/** [any thread] The UTF-8 text as a String. */
inline juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
