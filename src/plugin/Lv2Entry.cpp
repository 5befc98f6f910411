// The LV2 bundle's plug-in entry point: the framework's descriptor (compiled
// under the name frameworkLv2Descriptor, see cmake/OrvintalLv2Entry.cmake)
// with Ardour's inline display added. Each instance stays the framework's own handle; the
// display is found by it (lv2inline::registry). Built into the LV2 format
// target only.
#include "plugin/Lv2InlineDisplay.h"

#include "model/LanguageSetting.h"
#include "plugin/OrvintalAudioProcessor.h"

#include <lv2/core/lv2.h>

#include <cstring>
#include <memory>

extern "C" const LV2_Descriptor* frameworkLv2Descriptor (uint32_t index);

namespace
{
const LV2_Descriptor* framework() noexcept
{
    static const LV2_Descriptor* const descriptor = frameworkLv2Descriptor (0);
    return descriptor;
}

const lv2inline::QueueDraw* findQueueDraw (const LV2_Feature* const* features) noexcept
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if ((*feature)->URI != nullptr && std::strcmp ((*feature)->URI, lv2inline::queueDrawUri) == 0)
            return static_cast<const lv2inline::QueueDraw*> ((*feature)->data);

    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    LV2_Handle handle = nullptr;
    OrvintalAudioProcessor* processor = nullptr;

    // Nothing may be thrown back into the host: an instance that cannot be
    // made is a null handle.
    try
    {
        const lv2inline::ConstructionCapture capture;
        handle = framework()->instantiate (framework(), sampleRate, bundlePath, features);
        processor = capture.get();
    }
    catch (...)
    {
        return nullptr;
    }

    if (handle == nullptr || processor == nullptr)
        return handle;

    // Without memory for the display the instance goes on without one.
    try
    {
        // The language is read once here, off the audio thread, so that the
        // redraw check there only loads the cached value.
        Language::current();

        auto display = std::make_unique<lv2inline::InlineDisplay> (processor->tuner, findQueueDraw (features),
                                                                   sampleRate);

        if (lv2inline::registry::add (handle, display.get()))
            display.release();
    }
    catch (...)
    {
    }

    return handle;
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    framework()->run (handle, numSamples);

    if (auto* display = lv2inline::registry::find (handle))
        display->afterRun (numSamples);
}

void cleanup (LV2_Handle handle)
{
    const std::unique_ptr<lv2inline::InlineDisplay> display (lv2inline::registry::remove (handle));
    framework()->cleanup (handle);
}

lv2inline::ImageSurface* render (void* handle, uint32_t width, uint32_t maxHeight)
{
    auto* display = lv2inline::registry::find (handle);

    if (display == nullptr)
        return nullptr;

    // Nothing may be thrown back into the host.
    try
    {
        return display->render (width, maxHeight);
    }
    catch (...)
    {
        return nullptr;
    }
}

const void* extensionData (const char* uri)
{
    static const lv2inline::Interface inlineDisplay { render };

    if (uri != nullptr && std::strcmp (uri, lv2inline::interfaceUri) == 0)
        return &inlineDisplay;

    return framework()->extension_data (uri);
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0 || framework() == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        auto result = *framework();
        result.instantiate = instantiate;
        result.run = run;
        result.cleanup = cleanup;
        result.extension_data = extensionData;
        return result;
    }();

    return &descriptor;
}
