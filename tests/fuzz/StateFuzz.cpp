// Any bytes as a saved state: the processor must never crash, leak or read
// past the blob, and A4 must stay an integer in 415..466 that saves and
// restores unchanged.
#include "plugin/OrvintalAudioProcessor.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
void fail (const char* what, int a4)
{
    std::fprintf (stderr, "state fuzz: %s (A4 %d)\n", what, a4);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One processor for the whole run, as a host keeps one instance through
    // many restores; each input starts from a different A4.
    static OrvintalAudioProcessor processor;
    *processor.a4 = 415 + (int) (size % 52);

    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    const int a4 = processor.a4->get();

    if (a4 < 415 || a4 > 466
        || (float) a4
               != processor.a4->convertFrom0to1 (
                   static_cast<juce::AudioProcessorParameter*> (processor.a4)->getValue()))
        fail ("A4 out of range or not an integer", a4);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (saved.getSize() != 80)
        fail ("saved state is not 80 bytes", a4);

    *processor.a4 = a4 == 440 ? 441 : 440;
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    if (processor.a4->get() != a4)
        fail ("saved state does not restore", a4);

    return 0;
}
