// The interface language: one process-wide choice, read once from the user's
// settings file (or, when the file holds none, from the system language) and
// shared by every instance, editor and REAPER view.
#pragma once

#include "model/Texts.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

// Language::current() (model/Texts.h) reads the choice: the first call reads
// the settings file, or the system language when the file holds none; after
// that, and after useLanguage or chooseLanguage, it is one lock-free atomic
// load that never allocates.

/** [message thread] Makes the interface speak this language in every window
    of the process and stores the choice in the settings file. A file that
    cannot be written leaves the choice in effect for this process only. */
void chooseLanguage (Language language);

/** [any thread] Speaks this language from now on, as if it had been read,
    without reading or writing the settings file. */
void useLanguage (Language language);

/** [any thread] Forgets the language in use, so that the next look reads the
    settings file again, as a new process would. */
void forgetLanguage();

/** [any thread] The language in use, or nothing when it has not been read or
    chosen yet; never reads the settings file. */
std::optional<Language> cachedLanguage();

/** [any thread] A new properties file object for Orvintal.settings, loaded
    from disk; saved only when its owner calls save or saveIfNeeded. */
std::unique_ptr<juce::PropertiesFile> openSettings();

/** [any thread] The same for a settings file at another place. A file larger
    than maxSettingsBytes, or text the framework's XML parser could loop on,
    reads as empty and is never written over: a real one holds about 100
    bytes of UTF-8 XML, and the parser recurses once per nesting level (a
    large hostile file could exhaust the stack). */
std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file);

constexpr juce::int64 maxSettingsBytes = 4096;

/** [any thread] The language a loaded settings file selects: English when
    "lang" is 1, systemDefault when the file holds no "lang", else Spanish. */
Language languageFromSettings (const juce::PropertiesFile& settings, Language systemDefault);
