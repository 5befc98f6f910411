// The table of texts: every id in both languages, decoded as UTF-8, and the
// language as a value.
#include "model/Texts.h"

#include <gtest/gtest.h>

namespace
{
TEST (Texts, EveryIdHasATextInBothLanguagesDecodedAsUtf8)
{
    // Walks every id below TextId::count, so an id added to the enum without a text in either
    // language fails here, with its number in the message.
    for (int i = 0; i < (int) TextId::count; ++i)
    {
        const auto id = (TextId) i;
        const auto english = Language::english().text (id);
        const auto spanish = Language::spanish().text (id);
        EXPECT_TRUE (english.isNotEmpty()) << i;
        EXPECT_TRUE (spanish.isNotEmpty()) << i;

        // Latin-1 decoding would turn each accent into two characters, the
        // first of them U+00C2, U+00C3 or U+00E2.
        for (const auto& text : { english, spanish })
            for (const juce::juce_wchar suspicious : { 0xc2, 0xc3, 0xe2 })
                EXPECT_LT (text.indexOfChar (suspicious), 0) << i << ": " << text;
    }

    // TextId::count lies past the table itself, and asking for it gives empty text rather than a
    // neighbouring entry's text.
    EXPECT_EQ (Language::english().text (TextId::count), juce::String());
}

TEST (Texts, NonAsciiTextsHaveTheirLengthInCharacters)
{
    struct Case
    {
        TextId id;
        bool english;
        int length;
        juce::juce_wchar character; // one character the text holds
    };

    // Each case pins the length in characters, so a text decoded byte by byte comes out longer and
    // fails. The listed character must also be present: the English product name is 8 characters
    // long and holds U+00C1.
    const Case cases[] = {
        { TextId::productName, true, 8, 0xc1 },
        { TextId::languageTooltip, false, 35, 0xf1 },
        { TextId::calibrationTooltip, true, 98, 0x2212 },
        { TextId::calibrationTooltip, false, 98, 0x2013 },
        { TextId::settingsButton, true, 9, 0x2026 },
        { TextId::settingsButton, false, 8, 0x2026 },
        { TextId::noInputButton, false, 12, 0x2026 },
        { TextId::bufferSize, false, 16, 0xfa },
        { TextId::about, true, 437, 0xa0 },
        { TextId::about, false, 417, 0xa0 },
    };

    for (const auto& c : cases)
    {
        const auto text = Language (c.english).text (c.id);
        EXPECT_EQ (text.length(), c.length) << (int) c.id << ": " << text;
        EXPECT_GE (text.indexOfChar (c.character), 0) << (int) c.id << ": " << text;
    }
}

TEST (Texts, TheLanguageIsAValue)
{
    EXPECT_TRUE (Language::english().isEnglish());
    EXPECT_FALSE (Language::spanish().isEnglish());
    EXPECT_EQ (Language::english().other(), Language::spanish());
    EXPECT_NE (Language (true), Language (false));
    EXPECT_EQ (Language::spanish().text (TextId::stable), "ESTABLE");
    // The product name is one text shared by both languages.
    EXPECT_EQ (Language::english().text (TextId::productName), Language::spanish().text (TextId::productName));
}
} // namespace
