// Any bytes as an audio file given to orvintal-analyse: its loading and
// analysis give readings or a clear reason, never a crash, a leak or a hang.
// Kept to the tool's public entry point so that it follows the tool's reader.
#include "FileAnalysis.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("orvintal-audio-fuzz-" + juce::String (getpid()) + ".bin");

    if (! file.replaceWithData (data, size))
        std::abort();

    bool opened = false;
    FileAnalysisCallbacks callbacks;
    callbacks.opened = [&opened] (const AudioFileDescription&, double) { opened = true; };
    callbacks.reading = [&opened] (const AnalysedReading& reading)
    {
        if (! opened || ! (std::isfinite (reading.frequency) && std::isfinite (reading.confidence)))
        {
            std::fprintf (stderr, "audio file fuzz: a reading before the file was opened, or not finite\n");
            std::abort();
        }
    };

    // A file that fails gives its reason; one that opens may still fail later.
    const auto outcome = analyseAudioFile (file.getFullPathName(), "fuzz", AnalysisSettings {}, callbacks);

    if (outcome.isDone() && ! opened)
        std::abort();

    return 0;
}
