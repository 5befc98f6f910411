// Every text the plug-in's windows and the standalone app show, by id, with
// its English and Spanish side by side in one table (Texts.cpp), and the
// interface language as an object that gives them.
#pragma once

#include <juce_core/juce_core.h>

/** The id of one text. The table in Texts.cpp lists them in this order. */
enum class TextId
{
    productName, // the same in both languages

    // The window's buttons, tooltips and about box.
    languageButton,
    languageTooltip,
    calibrationTooltip, // LOWEST and HIGHEST stand for A4's range in Hz
    a4Prefix,
    about,
    aboutClose,

    // The main display's status word and the history graph.
    stable,
    unstable,
    noPitch,
    now,
    playPrompt,

    // The standalone app.
    settingsButton,
    noInputButton,
    settingsTooltip,
    monitorButton,
    monitorTooltip,
    settingsTitle,
    audioSystem,
    input,
    output,
    sampleRate,
    bufferSize,
    noDevice,
    noInput,
    samplesUnit, // after a number of samples, with its space

    count
};

/** One of the two interface languages; a small value, copied freely. */
class Language
{
public:
    static constexpr Language english() noexcept { return Language (true); }
    static constexpr Language spanish() noexcept { return Language (false); }

    /** [any thread] The language the user chose (see model/LanguageSetting.h).
        The first call may read the settings file, so the audio thread looks
        only once a call off it has read the choice. */
    static Language current();

    constexpr explicit Language (bool isEnglishToUse) noexcept : englishChosen (isEnglishToUse) {}

    constexpr bool isEnglish() const noexcept { return englishChosen; }
    constexpr Language other() const noexcept { return Language (! englishChosen); }
    constexpr bool operator== (Language language) const noexcept { return englishChosen == language.englishChosen; }
    constexpr bool operator!= (Language language) const noexcept { return ! operator== (language); }

    /** [any thread] The text in this language, decoded from UTF-8. */
    juce::String text (TextId id) const;

private:
    bool englishChosen;
};
