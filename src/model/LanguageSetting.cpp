#include "model/LanguageSetting.h"

#include "model/XmlTextSafety.h"

#include <cstdlib>
#include <cstring>

#if JUCE_MAC || JUCE_IOS
#include <CoreFoundation/CoreFoundation.h>
#endif

#include <atomic>

namespace
{
// The language in use, shared by every instance, editor and REAPER view of
// the process: one of these three values.
constexpr int notRead = -1, spanishInUse = 0, englishInUse = 1;
std::atomic<int> languageInUse { notRead };

static_assert (std::atomic<int>::is_always_lock_free);

constexpr int cacheValue (Language language) noexcept
{
    return language.isEnglish() ? englishInUse : spanishInUse;
}

// The language code of the user's current locale, for example "es" or "en".
// The framework's own query is not used: on Linux it returns a language name
// rather than a code and leaves the host's C locale switched to the user's.
juce::String systemLanguageCode()
{
#if JUCE_MAC || JUCE_IOS
    juce::String code;

    if (auto locale = CFLocaleCopyCurrent())
    {
        if (auto value = (CFStringRef) CFLocaleGetValue (locale, kCFLocaleLanguageCode))
            code = juce::String::fromCFString (value);

        CFRelease (locale);
    }

    return code;
#else
    // The same precedence as the C library's LC_MESSAGES category: the first
    // non-empty of these names the locale, as in "es_ES.UTF-8@euro".
    for (auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        if (auto* value = std::getenv (name); value != nullptr && *value != 0)
            return juce::String::fromUTF8 (value).initialSectionNotContaining ("_.@");
    }

    return {};
#endif
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Orvintal";
    options.filenameSuffix = ".settings";
    options.folderName = "Ostrevalo";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
/** True when a file starts as the framework's binary property formats do
    ("PROP", or "CPRP" when compressed). */
bool isBinaryProperties (const juce::MemoryBlock& content)
{
    if (content.getSize() < 4)
        return false;

    const auto* bytes = static_cast<const char*> (content.getData());

    for (const auto* magic : { "PROP", "CPRP" })
        if (std::memcmp (bytes, magic, 4) == 0)
            return true;

    return false;
}

/** False for a file the framework cannot read safely. It tries its binary
    formats before XML, and its binary reader counts down a stored count
    without checking it (a negative one overflows); the plug-in writes XML
    only, so a binary file is refused like any broken one. */
bool isSafeToParse (const juce::File& file)
{
    juce::MemoryBlock content;

    if (file.existsAsFile() && ! file.loadFileAsData (content))
        return false;

    return ! isBinaryProperties (content)
        && xmltext::isSafeToParse (static_cast<const char*> (content.getData()), (int) content.getSize());
}
} // namespace

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    return openSettings (settingsOptions().getDefaultFile());
}

std::unique_ptr<juce::PropertiesFile> openSettings (const juce::File& file)
{
    // Without a file the framework's object loads nothing and saves nothing.
    if (file.getSize() > maxSettingsBytes || ! isSafeToParse (file))
        return std::make_unique<juce::PropertiesFile> (juce::File(), settingsOptions());

    return std::make_unique<juce::PropertiesFile> (file, settingsOptions());
}

Language languageFromSettings (const juce::PropertiesFile& settings, Language systemDefault)
{
    // Only 1 means English; any other stored number is Spanish.
    return Language (settings.getIntValue ("lang", systemDefault.isEnglish() ? 1 : 0) == 1);
}

Language Language::current()
{
    if (const auto cached = cachedLanguage())
        return *cached;

    const auto systemDefault = systemLanguageCode().startsWithIgnoreCase ("es") ? spanish() : english();
    const auto language = languageFromSettings (*openSettings(), systemDefault);
    useLanguage (language);
    return language;
}

void useLanguage (Language language)
{
    languageInUse.store (cacheValue (language));
}

void forgetLanguage()
{
    languageInUse.store (notRead);
}

std::optional<Language> cachedLanguage()
{
    const int value = languageInUse.load();

    if (value == notRead)
        return std::nullopt;

    return Language (value == englishInUse);
}

void chooseLanguage (Language language)
{
    useLanguage (language);

    auto settings = openSettings();
    settings->setValue ("lang", language.isEnglish() ? 1 : 0);
    settings->saveIfNeeded();
}
