// The process-wide language: system default, settings file, cache.
#include "model/LanguageSetting.h"

#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>

namespace
{
// These are the three locale variables the fixture saves before each test and restores after it.
const char* const localeVariables[] = { "LC_ALL", "LC_MESSAGES", "LANG" };

using Environment = std::map<std::string, std::string>;

// Each test starts and ends with no settings file and no cached language, with the process's
// locale variables as they were.
class LanguageSetting : public testing::Test
{
protected:
    void SetUp() override
    {
        // Never touch a real user's folder: main points HOME at a private one.
        ASSERT_FALSE (testHomeFolder().empty());
        // juce::File ("~") expands to the home folder, so this proves HOME is the private folder
        // before anything is deleted.
        ASSERT_EQ (juce::File ("~"), juce::File (juce::String (testHomeFolder())));

        // Only variables that are set are saved. One that was unset is unset again in TearDown,
        // not set to empty.
        for (auto* name : localeVariables)
            if (auto* value = std::getenv (name))
                savedEnvironment[name] = value;

        // This is kept to show later that deciding the language leaves the process's C locale as
        // the host had it.
        initialLocale = std::setlocale (LC_ALL, nullptr);
        settingsFile().deleteFile();
        // With the cache cleared, the next Language::current() decides again from the environment
        // and the file.
        forgetLanguage();
    }

    void TearDown() override
    {
        for (auto* name : localeVariables)
        {
            if (auto it = savedEnvironment.find (name); it != savedEnvironment.end())
                setenv (name, it->second.c_str(), 1);
            else
                unsetenv (name);
        }

        settingsFile().deleteFile();
        forgetLanguage();
    }

    static juce::File settingsFile()
    {
        // This is the same path that openSettings is checked to use in the last test.
        return juce::File (juce::String (testHomeFolder())).getChildFile ("Ostrevalo/Orvintal.settings");
    }

    static void setEnvironment (const Environment& environment)
    {
        // All three variables are unset first, so a variable from an earlier case cannot outrank
        // the ones given.
        for (auto* name : localeVariables)
            unsetenv (name);

        for (const auto& [name, value] : environment)
            setenv (name.c_str(), value.c_str(), 1);
    }

    static void writeSettings (const juce::String& content)
    {
        // createDirectory also succeeds when the folder is already there.
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (content));
    }

    static juce::String settingsWithLang (const juce::String& value)
    {
        // The file is in the framework's XML properties layout, holding only the lang key with the
        // given text as its val.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lang\" val=\"" + value
             + "\"/>\n</PROPERTIES>\n";
    }

    std::map<std::string, std::string> savedEnvironment;
    std::string initialLocale;
};

TEST_F (LanguageSetting, WithoutAFileTheSystemLanguageDecidesAndNothingChanges)
{
    struct Case
    {
        Environment environment;
        bool english;
    };

    const Case cases[] = {
        { { { "LANG", "es" } }, false },
        { { { "LANG", "es_ES.UTF-8" } }, false },
        { { { "LANG", "ES" } }, false },
        { { { "LANG", "es_MX" } }, false },
        { { { "LANG", "es-ES" } }, false },
        { { { "LANG", "es@euro" } }, false },
        { { { "LANG", "Es_AR.ISO-8859-1" } }, false },
        { { { "LANG", "en_US.UTF-8" } }, true },
        { { { "LANG", "fr" } }, true },
        { { { "LANG", "pt" } }, true },
        { { { "LANG", "pt_BR.UTF-8" } }, true },
        { { { "LANG", "C" } }, true },
        { { { "LANG", "C.UTF-8" } }, true },
        { { { "LANG", "POSIX" } }, true },
        { {}, true },
        { { { "LANG", "" } }, true },
        // LC_ALL, then LC_MESSAGES, then LANG; empty values are skipped.
        { { { "LC_ALL", "es_ES.UTF-8" }, { "LANG", "en_US.UTF-8" } }, false },
        { { { "LC_ALL", "en_GB.UTF-8" }, { "LC_MESSAGES", "es_ES" }, { "LANG", "es_ES" } }, true },
        { { { "LC_MESSAGES", "es_CL.UTF-8" }, { "LANG", "en_US.UTF-8" } }, false },
        { { { "LC_MESSAGES", "en_US.UTF-8" }, { "LANG", "es_ES.UTF-8" } }, true },
        { { { "LC_ALL", "" }, { "LC_MESSAGES", "" }, { "LANG", "es_ES.UTF-8" } }, false },
        { { { "LC_ALL", "C.UTF-8" }, { "LANG", "es_ES.UTF-8" } }, true },
    };

    // Each case sets its own environment and clears the cache, so no case depends on the one
    // before.
    for (const auto& c : cases)
    {
        std::string description;

        for (const auto& [name, value] : c.environment)
            description += name + "=" + value + " ";

        setEnvironment (c.environment);
        forgetLanguage();

        EXPECT_EQ (Language::current().isEnglish(), c.english) << description;
        // The decided language is also what the cache now holds.
        EXPECT_EQ (cachedLanguage(), Language (c.english)) << description;

        // The default is not written back, and the process's C locale, which
        // belongs to the host, is left as it was.
        EXPECT_FALSE (settingsFile().exists()) << description;
        EXPECT_FALSE (settingsFile().getParentDirectory().exists()) << description;
        EXPECT_EQ (std::string (std::setlocale (LC_ALL, nullptr)), initialLocale) << description;
        // Under a Spanish numeric locale, strtod would stop at the point and return 3, so 3.5
        // shows the C locale is still in force.
        EXPECT_EQ (std::strtod ("3.5", nullptr), 3.5) << description;
    }
}

TEST_F (LanguageSetting, StoredValueOverridesTheSystemLanguage)
{
    struct Case
    {
        const char* stored;
        const char* systemLanguage;
        bool english;
    };

    // In these cases only a stored 1 (also with a leading space) gives English. Every other value
    // shown gives Spanish, whatever the system language.
    const Case cases[] = {
        { "0", "en_US.UTF-8", false },
        { "1", "es_ES.UTF-8", true },
        { "7", "en_US.UTF-8", false },
        { "not a number", "en_US.UTF-8", false },
        { "", "en_US.UTF-8", false },
        { "-1", "en_US.UTF-8", false },
        { "4294967295", "en_US.UTF-8", false }, // wraps to -1 when read
        { "-2147483649", "en_US.UTF-8", false },
        { " 1", "es_ES.UTF-8", true },
    };

    for (const auto& c : cases)
    {
        setEnvironment ({ { "LANG", c.systemLanguage } });
        writeSettings (settingsWithLang (c.stored));
        // The content is kept so it can be written back after the file is deleted below.
        const auto contentBefore = settingsFile().loadFileAsString();
        // The cache is cleared only after the file is in place, so the next call reads it.
        forgetLanguage();

        EXPECT_EQ (Language::current().isEnglish(), c.english) << "lang=\"" << c.stored << "\"";

        // One read puts a language in use, whatever the file holds, so the
        // file is read once.
        EXPECT_EQ (cachedLanguage(), Language (c.english)) << "lang=\"" << c.stored << "\"";
        settingsFile().deleteFile();
        EXPECT_EQ (Language::current().isEnglish(), c.english) << "lang=\"" << c.stored << "\" after deleting the file";

        // Writing the kept content back must reproduce it exactly, so writeSettings round-trips
        // the file unchanged.
        writeSettings (contentBefore);
        EXPECT_EQ (settingsFile().loadFileAsString(), contentBefore);
    }
}

TEST_F (LanguageSetting, UnreadableFileFallsBackToTheSystemLanguageAndIsLeftAlone)
{
    // Each broken file is tried under both system languages. A result that always follows the
    // system shows the file was ignored, not read as either value.
    const juce::String broken[] = {
        "<PROPERTIES><VALUE name=\"lang\" val=\"1\"",      // cut short
        "<OTHER><VALUE name=\"lang\" val=\"1\"/></OTHER>", // another root element
        "lang=1",                                          // not XML
        juce::String(),                                    // empty file
        // Nested deeper than the XML parser's recursion fits on a stack.
        "<PROPERTIES>" + juce::String::repeatedString ("<a>", 300000),
    };

    for (const auto& content : broken)
    {
        for (const bool englishSystem : { true, false })
        {
            setEnvironment ({ { "LANG", englishSystem ? "en_US.UTF-8" : "es_ES.UTF-8" } });
            writeSettings (content);
            forgetLanguage();

            EXPECT_EQ (Language::current().isEnglish(), englishSystem) << content.substring (0, 60);
            // The file is neither repaired nor rewritten.
            EXPECT_EQ (settingsFile().loadFileAsString(), content);
        }
    }

    // The framework's own binary formats are not ours, even when they hold
    // a language: one with a negative count would overflow its reader.
    for (const int count : { 1, std::numeric_limits<int>::min() })
    {
        juce::MemoryOutputStream binary;
        binary.write ("PROP", 4);
        binary.writeInt (count);
        binary.writeString ("lang");
        binary.writeString ("1");
        // With a Spanish system and a lang of 1 in these bytes, English would mean the binary had
        // been read.
        ASSERT_TRUE (settingsFile().replaceWithData (binary.getData(), binary.getDataSize()));
        setEnvironment ({ { "LANG", "es_ES.UTF-8" } });
        forgetLanguage();

        EXPECT_FALSE (Language::current().isEnglish()) << count;
        // An unchanged size shows the file was left as written.
        EXPECT_EQ (settingsFile().getSize(), (juce::int64) binary.getDataSize());
    }

    // A folder where the file should be is unreadable as well.
    settingsFile().deleteFile();
    // With a directory at the settings path, reading must fail quietly and the system's Spanish
    // must decide.
    ASSERT_TRUE (settingsFile().createDirectory());
    setEnvironment ({ { "LANG", "es_ES.UTF-8" } });
    forgetLanguage();
    EXPECT_FALSE (Language::current().isEnglish());
    settingsFile().deleteRecursively();
}

// Once a language is decided, changes to the file do not reach Language::current() until the cache
// is cleared.
TEST_F (LanguageSetting, CacheIsNotRefreshedFromTheFile)
{
    setEnvironment ({ { "LANG", "es_ES.UTF-8" } });
    writeSettings (settingsWithLang ("1"));
    // SetUp already cleared the cache, so this first call reads the file's 1 over the Spanish
    // system.
    EXPECT_TRUE (Language::current().isEnglish());

    writeSettings (settingsWithLang ("0"));
    EXPECT_TRUE (Language::current().isEnglish());
    settingsFile().deleteFile();
    EXPECT_TRUE (Language::current().isEnglish());

    // The language button stores the new choice into the cache directly.
    useLanguage (Language::spanish());
    EXPECT_FALSE (Language::current().isEnglish());
    // A later English value in the file still leaves the cached Spanish in force.
    writeSettings (settingsWithLang ("1"));
    EXPECT_FALSE (Language::current().isEnglish());
}

// openSettings opens a properties object on the fixture's path that saves the framework's XML
// form, one VALUE element per key.
TEST_F (LanguageSetting, SettingsFileIsTheFrameworksXmlPropertiesWithOneKey)
{
    setEnvironment ({ { "LANG", "en_US.UTF-8" } });

    {
        auto settings = openSettings();
        EXPECT_EQ (settings->getFile(), settingsFile());
        EXPECT_FALSE (settingsFile().exists()); // opening alone creates nothing
        settings->setValue ("lang", juce::var (0));
        // saveIfNeeded returns true once the write succeeded.
        EXPECT_TRUE (settings->saveIfNeeded());
    }

    auto xml = juce::parseXML (settingsFile());
    ASSERT_TRUE (xml != nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    // Exactly one child element means nothing besides lang is stored.
    ASSERT_EQ (xml->getNumChildElements(), 1);

    auto* value = xml->getChildElement (0);
    EXPECT_EQ (value->getTagName(), "VALUE");
    // Only name and val are present, and the integer 0 is stored as its text.
    EXPECT_EQ (value->getNumAttributes(), 2);
    EXPECT_EQ (value->getStringAttribute ("name"), "lang");
    EXPECT_EQ (value->getStringAttribute ("val"), "0");

    // What was written is what the next process reads, over the system's English.
    EXPECT_FALSE (Language::current().isEnglish());

    // Keys are case-sensitive and a new object reads the file afresh.
    auto reopened = openSettings();
    // A default of 5 tells a stored 0 apart from a key that is missing.
    EXPECT_EQ (reopened->getIntValue ("lang", 5), 0);
    EXPECT_EQ (reopened->getIntValue ("LANG", 5), 5);
    reopened->setValue ("lang", 1);
    EXPECT_TRUE (reopened->saveIfNeeded());
    // A third, fresh object reads back the saved 1 as the text "1".
    EXPECT_EQ (openSettings()->getValue ("lang"), "1");
}
} // namespace
