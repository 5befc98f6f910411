// A built VST3 module loaded as a Linux host loads it (dlopen, ModuleEntry,
// the factory, and the class id of its audio effect; ModuleExit when done),
// and instances of its audio effect made as a host makes them. Shared by the
// tests that host the bundle themselves (the real-time proof and the
// stand-in REAPER). Needs only the VST3 SDK's interfaces.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <string_view>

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

/** One instance of a module's audio effect as a host makes it: the component
    and its edit controller, each initialised with the host's context and
    connected to the other directly (as a host in one process may), and the
    component's audio processor. On failure, error says why; what was made
    is taken down by the destructor, which must run before the module's. */
class Vst3Instance
{
public:
    Vst3Instance (const Vst3Module& module, Steinberg::FUnknown* hostContext)
    {
        using namespace Steinberg;

        if (! module.isLoaded())
        {
            error = module.error;
            return;
        }

        if (module.factory->createInstance (module.componentId, Vst::IComponent_iid, (void**) &component) != kResultOk
            || component == nullptr)
        {
            component = nullptr;
            error = "the factory made no component";
            return;
        }

        if (component->initialize (hostContext) != kResultOk)
        {
            error = "the component did not initialise";
            return;
        }

        if (component->queryInterface (Vst::IAudioProcessor_iid, (void**) &processor) != kResultOk)
        {
            processor = nullptr;
            error = "the component is no audio processor";
            return;
        }

        TUID controllerId;

        if (component->getControllerClassId (controllerId) != kResultOk
            || module.factory->createInstance (controllerId, Vst::IEditController_iid, (void**) &controller)
                   != kResultOk
            || controller == nullptr)
        {
            controller = nullptr;
            error = "the factory made no edit controller";
            return;
        }

        if (controller->initialize (hostContext) != kResultOk)
        {
            error = "the edit controller did not initialise";
            return;
        }

        // The framework installs the processor in the controller here and
        // hands the extensions the controller's host context.
        if (component->queryInterface (Vst::IConnectionPoint_iid, (void**) &componentPoint) != kResultOk)
            componentPoint = nullptr;
        if (controller->queryInterface (Vst::IConnectionPoint_iid, (void**) &controllerPoint) != kResultOk)
            controllerPoint = nullptr;

        if (componentPoint == nullptr || controllerPoint == nullptr)
        {
            error = "component and controller cannot be connected";
            return;
        }

        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        connected = true;
    }

    ~Vst3Instance()
    {
        stop();

        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (processor != nullptr)
            processor->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    /** True while nothing has failed. */
    bool isMade() const noexcept { return error.empty(); }

    /** The id of the controller's parameter with this title, if it has one. */
    std::optional<Steinberg::Vst::ParamID> parameterTitled (std::u16string_view title) const
    {
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};

            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk
                && std::u16string_view (reinterpret_cast<const char16_t*> (info.title)) == title)
                return info.id;
        }

        return std::nullopt;
    }

    /** Prepares for stereo at this rate and blocks of up to maxBlock samples
        and starts processing, as a host does (again whenever the project's
        rate changes, after stop). False, with error saying why, when the
        effect refuses a step. */
    bool start (double rate, Steinberg::int32 maxBlock)
    {
        using namespace Steinberg;

        auto arrangement = Vst::SpeakerArr::kStereo;

        if (processor->setBusArrangements (&arrangement, 1, &arrangement, 1) != kResultTrue)
            return failed ("stereo buses refused");

        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, rate };

        if (processor->setupProcessing (setup) != kResultOk)
            return failed ("the process set-up refused");

        if (component->setActive (true) != kResultOk)
            return failed ("the component did not activate");

        processor->setProcessing (true);
        started = true;
        return true;
    }

    /** Stops processing and deactivates, when started. */
    void stop()
    {
        if (! started)
            return;

        processor->setProcessing (false);
        component->setActive (false);
        started = false;
    }

    Steinberg::Vst::IComponent* component = nullptr;                                        // owned
    Steinberg::Vst::IAudioProcessor* processor = nullptr;                                   // owned: the component's
    Steinberg::Vst::IEditController* controller = nullptr;                                  // owned
    Steinberg::Vst::IConnectionPoint *componentPoint = nullptr, *controllerPoint = nullptr; // owned
    std::string error;

private:
    bool failed (const char* why)
    {
        error = why;
        return false;
    }

    bool connected = false, started = false;
};
} // namespace testhosts
