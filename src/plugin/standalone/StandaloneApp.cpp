// The standalone app: the tuner's own window and audio in place of the
// framework's standalone wrapper, which mutes the input and offers MIDI.
#include "plugin/standalone/StandaloneAudio.h"
#include "plugin/standalone/StandaloneWindow.h"

#include "model/LanguageSetting.h"
#include "plugin/WindowManagerAtoms.h"

namespace standalone
{
namespace
{
/** The file the framework's own standalone app kept its settings in, so
    that a user's A4 carries over: ~/.config/ORVINTAL.settings on Linux. */
juce::File settingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
#endif
    return options.getDefaultFile();
}
} // namespace

class StandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before the framework's first connection to the display, which
        // the window below opens.
        windowManagerAtoms = std::make_unique<WindowManagerAtoms> (true);
        // The same hardened reader as the language setting: a broken or
        // hostile file reads as empty and is never written over.
        settings = openSettings (settingsFile());
        audio = std::make_unique<StandaloneAudio> (*settings);
        window = std::make_unique<StandaloneWindow> (*audio);
        // Where and how large the window was when the app last quit, as the
        // framework writes it; a broken or foreign value changes nothing,
        // and a place off every screen comes back onto one.
        const auto place = settings->getValue (windowPlaceKey);
        if (place.isNotEmpty())
            window->restoreWindowStateFromString (place);
        window->setVisible (true);
    }

    void shutdown() override
    {
        settings->setValue (windowPlaceKey, window->getWindowStateAsString());
        window.reset();
        audio->saveProcessorState();
        audio.reset();
        settings->saveIfNeeded();
        settings.reset();
    }

    void systemRequestedQuit() override
    {
        // An open list or dialog first, then quit.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        else
            quit();
    }

private:
    static constexpr const char* windowPlaceKey = "windowPlace";

    std::unique_ptr<WindowManagerAtoms> windowManagerAtoms;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneAudio> audio;
    std::unique_ptr<StandaloneWindow> window;
};
} // namespace standalone

JUCE_CREATE_APPLICATION_DEFINE (standalone::StandaloneApp)
