// The interface language: one process-wide choice, read once from the user's
// settings file (or, when the file holds none, from the system language) and
// shared by every instance, editor and REAPER view.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

/** -1: not yet known; 1: English; 0: Spanish. Filled by the first call of
    isEnglish(); afterwards written only by the language button, which also
    stores the choice through openSettings(). */
extern std::atomic<int> languageCache;

/** [any thread] True when the interface is in English. After the first call
    this is one atomic load. */
bool isEnglish();

/** [message thread] Makes the interface English (or Spanish) for every
    window of the process and stores the choice in the settings file. A file
    that cannot be written leaves the choice in effect for this process only. */
void chooseLanguage (bool english);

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

/** [any thread] The language a loaded settings file selects: 1 (English)
    when "lang" is 1, systemDefault when the file holds no "lang", else 0
    (Spanish). */
int languageFromSettings (const juce::PropertiesFile& settings, int systemDefault);
