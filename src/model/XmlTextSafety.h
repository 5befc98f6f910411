// Which texts may be handed to the framework's XML parser. It reads past the
// end of text whose bytes are not UTF-8, and loops for ever on a processing
// instruction ("<?") after the declaration that starts a document. The
// plug-in only ever writes its state and its settings as UTF-8 XML with one
// declaration, so refusing these texts refuses nothing real.
#pragma once

#include <juce_core/juce_core.h>

namespace xmltext
{
/** [any thread] True when the first `size` bytes of text (up to a zero
    byte) are safe to parse. */
inline bool isSafeToParse (const char* text, int size) noexcept
{
    if (text == nullptr || size <= 0)
        return true;

    if (! juce::CharPointer_UTF8::isValidString (text, size))
        return false;

    for (int i = 1; i + 1 < size && text[i] != 0; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return false;

    return true;
}
} // namespace xmltext
