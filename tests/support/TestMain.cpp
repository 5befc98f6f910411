// Entry point of the tests that use the framework in process (display,
// painting, editor, REAPER view, concurrency): a private home folder and XDG
// folders, so that no test can read or write the real user's settings however
// the binary is started, the framework's GUI initialisation for fonts and
// images, and the views' clock standing still (support/ViewsClock.h).
// Window tests (ORVINTAL_TESTS_BESIDE_MESSAGE_LOOP) run beside the message
// loop, which delivers menus' and alert windows' results.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "MessageLoop.h"
#include "support/TestHome.h"
#include "support/ViewsClock.h"

namespace
{
std::string privateHome;
}

const std::string& testHomeFolder()
{
    return privateHome;
}

int main (int argc, char** argv)
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/orvintal-tests-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        return 2;
    }

    privateHome = pattern;
    setenv ("HOME", privateHome.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (privateHome + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (privateHome + "/.local/share").c_str(), 1);

    views_clock::install();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::InitGoogleTest (&argc, argv);
#if ORVINTAL_TESTS_BESIDE_MESSAGE_LOOP
        result = runAllTestsBesideMessageLoop();
#else
        result = RUN_ALL_TESTS();
#endif
    }

    juce::File (privateHome).deleteRecursively();
    return result;
}
