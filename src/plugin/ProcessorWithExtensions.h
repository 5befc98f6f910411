// The base of the plug-in's processor: the framework's AudioProcessor, which
// from JUCE 8 on asks the processor for its VST3 client extensions. JUCE 7's
// VST3 wrapper instead looks for the extensions by casting the processor, so
// there the processor is also the extensions and hands each call on to the
// object that getVST3ClientExtensions() returns.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_MAJOR_VERSION >= 8

using ProcessorWithExtensions = juce::AudioProcessor;

#else

class ProcessorWithExtensions : public juce::AudioProcessor, public juce::VST3ClientExtensions
{
public:
    using juce::AudioProcessor::AudioProcessor;

    /** The object every call below is handed to; never this object itself. */
    virtual juce::VST3ClientExtensions* getVST3ClientExtensions() = 0;

    int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override
    {
        return getVST3ClientExtensions()->queryIEditController (iid, obj);
    }

    int32_t queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override
    {
        return getVST3ClientExtensions()->queryIAudioProcessor (iid, obj);
    }

    void setIComponentHandler (Steinberg::FUnknown* handler) override
    {
        getVST3ClientExtensions()->setIComponentHandler (handler);
    }

    void setIHostApplication (Steinberg::FUnknown* host) override
    {
        getVST3ClientExtensions()->setIHostApplication (host);
    }

    bool getPluginHasMainInput() const override
    {
        // The extensions are created on first request, so asking for them
        // changes nothing the caller can see.
        return const_cast<ProcessorWithExtensions*> (this)->getVST3ClientExtensions()->getPluginHasMainInput();
    }
};

#endif
