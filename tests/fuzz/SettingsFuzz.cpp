// Any bytes as the settings file: loading never crashes, leaks or hangs, and
// the language is English or Spanish, falling back to the system's default
// when the file holds no language. Inputs run up to twice the size limit, so
// that files too large to be read are tried as well.
#include "model/LanguageSetting.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The framework reads the settings through a file; one per process, so
    // that parallel fuzzing jobs do not share it.
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("orvintal-settings-fuzz-" + juce::String (getpid()) + ".settings");

    if (! file.replaceWithData (data, size))
        std::abort();

    const auto settings = openSettings (file);
    const bool holdsLanguage = settings->containsKey ("lang");

    // Whatever the file holds, it selects one of the two languages (the type
    // allows no third); without a "lang" it is the system's.
    for (const auto systemDefault : { Language::spanish(), Language::english() })
    {
        const auto language = languageFromSettings (*settings, systemDefault);

        if (! holdsLanguage && language != systemDefault)
        {
            std::fprintf (stderr, "settings fuzz: language %d with system default %d\n", language.isEnglish() ? 1 : 0,
                          systemDefault.isEnglish() ? 1 : 0);
            std::abort();
        }
    }

    return 0;
}
