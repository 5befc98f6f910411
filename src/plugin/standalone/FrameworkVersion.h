// What differs between the framework versions the standalone app builds
// with (Debian's JUCE 7 and JUCE 8), behind small helpers.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_MAJOR_VERSION >= 8
#include <juce_audio_plugin_client/detail/juce_CreatePluginFilter.h>
#else
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#endif

namespace standalone
{
/** The processor as the framework's own standalone wrapper creates it: it
    knows itself to be running as a standalone app. */
inline std::unique_ptr<juce::AudioProcessor> createStandaloneProcessor()
{
    return juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
}
} // namespace standalone
