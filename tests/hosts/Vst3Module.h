// A built VST3 module loaded as a Linux host loads it: dlopen, ModuleEntry,
// the factory, and the class id of its audio effect; ModuleExit when done.
// Shared by the tests that host the bundle themselves (the real-time proof
// and the stand-in REAPER). Needs only the VST3 SDK's interfaces.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace testhosts
{
class Vst3Module
{
public:
    /** Loads the module's binary (the .so inside the bundle). On failure,
        error says why and factory is null. */
    explicit Vst3Module (const std::string& binary)
    {
        library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
        {
            error = dlerror();
            return;
        }

        // The Linux module convention: ModuleEntry before anything else.
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<Steinberg::IPluginFactory*(PLUGIN_API*) ()> (
            dlsym (library, "GetPluginFactory"));

        if (entry == nullptr || getFactory == nullptr || ! entry (library) || (factory = getFactory()) == nullptr)
        {
            error = "no module entry or factory";
            return;
        }

        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info;

            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (componentId, info.cid, sizeof (Steinberg::TUID));
                hasComponent = true;
            }
        }

        if (! hasComponent)
            error = "no audio effect class";
    }

    /** Releases the factory and calls ModuleExit; the library stays loaded,
        since the framework's threads may outlive the module's exit. Every
        object made from the factory must be gone by then. */
    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();

        if (library != nullptr)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
                exit();
    }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool isLoaded() const noexcept { return error.empty(); }

    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr; // owned: released by the destructor
    Steinberg::TUID componentId {};               // the audio effect's class
    bool hasComponent = false;
    std::string error;
};
} // namespace testhosts
