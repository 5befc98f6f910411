// Loads the built VST3 and LV2 bundles through their own entry points, as a
// host does, and proves that their audio thread never touches the heap,
// never waits and makes no blocking system call (AudioThreadGuard) across
// preparing, processing at 1..4096-sample blocks, state saving and restoring
// and parameter changes. What the framework's wrappers do around the
// plug-in is allowed only where it is known and bounded (see README): the
// callback lock once per process call, the parameter's listener lock once per
// automation point, the dynamic loader's one-off thread-local block for a
// thread's first automation point, and the LV2 wrapper's regrowing of its
// buffer when a run is longer than the one before.
#include <gtest/gtest.h>

#include "AudioThreadGuard.h"

// This file defines the interface identifiers it uses.
#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace Steinberg;

namespace
{
constexpr int maxBlock = 4096;

/** Block sizes of one run: every size from 1 to 64, then random ones up to
    4096 with the extremes among them. */
std::vector<int> blockSizes (unsigned seed)
{
    std::vector<int> sizes;
    for (int n = 1; n <= 64; ++n)
        sizes.push_back (n);

    std::mt19937 random (seed);
    for (int i = 0; i < 200; ++i)
        sizes.push_back (i % 20 == 0 ? maxBlock : 1 + (int) (random() % maxBlock));

    return sizes;
}

/** A 220 Hz tone with a NaN now and then, the same on both channels. */
void fillInput (std::vector<std::vector<float>>& channels, long& position, int n, double rate)
{
    for (int i = 0; i < n; ++i, ++position)
    {
        const auto x = position % 4999 == 0 ? std::nanf ("")
                                            : (float) (0.5 * std::sin (2.0 * M_PI * 220.0 * (double) position / rate));
        channels[0][(size_t) i] = x;
        channels[1][(size_t) i] = x;
    }
}

/** What the audio thread did, summed over a run. */
struct Findings
{
    long processCalls = 0;
    long automationPoints = 0;
    long audioThreads = 0;
    long wrapperHeapAllowed = 0; // the LV2 wrapper's known reallocations
    long heap = 0, loaderHeap = 0, blocking = 0, locks = 0;
    size_t mostMutexesInARun = 0;      // each instance has its own locks
    std::vector<std::string> offences; // heap and blocking calls

    /** Takes in the events of one run of one instance. */
    void collect()
    {
        std::set<void*> lockedMutexes;

        for (const auto& e : rtguard::events())
        {
            if (e.kind == rtguard::Kind::lock)
            {
                ++locks;
                lockedMutexes.insert (e.object);
                continue;
            }

            // The dynamic loader allocates a loaded library's thread-local
            // block on the thread's first use of it: once per thread.
            Dl_info info {};
            if (e.kind == rtguard::Kind::heap && dladdr (e.caller, &info) != 0 && info.dli_fname != nullptr
                && std::strstr (info.dli_fname, "ld-linux") != nullptr)
            {
                ++loaderHeap;
                continue;
            }

            ++(e.kind == rtguard::Kind::heap ? heap : blocking);

            if (offences.size() < 20)
                offences.push_back (rtguard::describe (e));
        }

        mostMutexesInARun = std::max (mostMutexesInARun, lockedMutexes.size());
        EXPECT_LT (rtguard::eventCount(), 4096) << "more events than were kept";
        rtguard::reset();
    }

    void expectRealtimeSafe (const char* format) const
    {
        std::string list;
        for (const auto& o : offences)
            list += "\n  " + o;

        EXPECT_GT (processCalls, 0);
        EXPECT_LE (heap, wrapperHeapAllowed) << format << ": heap calls on the audio thread:" << list;
        EXPECT_EQ (blocking, 0) << format << ": blocking calls on the audio thread:" << list;
        EXPECT_LE (loaderHeap, audioThreads) << format << ": the loader allocated more than once per thread";
        EXPECT_LE (locks, processCalls + automationPoints)
            << format << ": more locks than process calls and automation points";
        EXPECT_LE (mostMutexesInARun, (size_t) 2) << format << ": locks on more than the callback and parameter locks";
        std::printf ("%s: %ld process calls (%ld automation points, %ld threads): %ld heap calls (%ld allowed), "
                     "%ld loader thread-local blocks, %ld blocking calls, %ld locks, at most %zu mutex(es) per run\n",
                     format, processCalls, automationPoints, audioThreads, heap, wrapperHeapAllowed, loaderHeap,
                     blocking, locks, mostMutexesInARun);
    }
};

//==============================================================================
// VST3: the host's side of the interfaces, none of which allocates on the
// audio thread.
template <typename Interface> struct HostObject : Interface
{
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Owned by the test; the plug-in's references never free them.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct HostApplication : HostObject<Vst::IHostApplication>
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "ORVINTAL real-time test host";
        int i = 0;
        for (; text[i] != 0; ++i)
            name[i] = (Vst::TChar) text[i];
        name[i] = 0;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
};

struct MemoryStream : HostObject<IBStream>
{
    std::vector<char> bytes;
    int64 position = 0;

    tresult PLUGIN_API read (void* buffer, int32 n, int32* done) override
    {
        const auto count = (int32) std::max<int64> (0, std::min<int64> (n, (int64) bytes.size() - position));
        std::memcpy (buffer, bytes.data() + position, (size_t) count);
        position += count;
        if (done != nullptr)
            *done = count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 n, int32* done) override
    {
        if (bytes.size() < (size_t) (position + n))
            bytes.resize ((size_t) (position + n));
        std::memcpy (bytes.data() + position, buffer, (size_t) n);
        position += n;
        if (done != nullptr)
            *done = n;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        position = mode == kIBSeekSet ? pos : mode == kIBSeekCur ? position + pos : (int64) bytes.size() + pos;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
};

/** One parameter's automation points for the next process call. */
struct ParameterQueue : HostObject<Vst::IParamValueQueue>
{
    Vst::ParamID id = 0;
    int32 points = 0;
    int32 offsets[8] {};
    double values[8] {};

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return points; }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= points)
            return kResultFalse;
        offset = offsets[index];
        value = values[index];
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
};

struct ParameterChanges : HostObject<Vst::IParameterChanges>
{
    ParameterQueue queue;
    bool active = false;

    int32 PLUGIN_API getParameterCount() override { return active ? 1 : 0; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return active && index == 0 ? &queue : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }
};

template <typename Interface> Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk
             ? static_cast<Interface*> (result)
             : nullptr;
}

struct Vst3Plugin
{
    void* library = nullptr;
    IPtr<IPluginFactory> factory;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IAudioProcessor> processor;
    HostApplication host;
    Vst::ParamID a4Id = 0;

    ~Vst3Plugin()
    {
        if (component != nullptr)
        {
            if (auto* a = queryFrom<Vst::IConnectionPoint> (component))
                if (auto* b = queryFrom<Vst::IConnectionPoint> (controller))
                {
                    a->disconnect (b);
                    b->disconnect (a);
                    b->release();
                }
            controller->terminate();
            component->terminate();
        }

        processor = nullptr;
        controller = nullptr;
        component = nullptr;
        factory = nullptr;

        // Left loaded: the framework's threads may outlive the module's exit.
        if (library != nullptr)
            if (auto exit = (bool (*)()) dlsym (library, "ModuleExit"))
                exit();
    }
};
} // namespace

TEST (RealtimeHost, Vst3AudioThreadNeverAllocatesWaitsOrBlocks)
{
    Vst3Plugin plugin;
    plugin.library = dlopen (ORVINTAL_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (plugin.library, nullptr) << dlerror();

    auto entry = (bool (*) (void*)) dlsym (plugin.library, "ModuleEntry");
    auto getFactory = (IPluginFactory * (*) ()) dlsym (plugin.library, "GetPluginFactory");
    ASSERT_TRUE (entry != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (plugin.library));
    plugin.factory = owned (getFactory());
    ASSERT_NE (plugin.factory, nullptr);

    for (int32 i = 0; i < plugin.factory->countClasses(); ++i)
    {
        PClassInfo info;
        plugin.factory->getClassInfo (i, &info);

        if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            Vst::IComponent* component = nullptr;
            plugin.factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component);
            plugin.component = owned (component);
        }
    }

    ASSERT_NE (plugin.component, nullptr);
    ASSERT_EQ (plugin.component->initialize (&plugin.host), kResultOk);

    TUID controllerId;
    ASSERT_EQ (plugin.component->getControllerClassId (controllerId), kResultOk);
    Vst::IEditController* controller = nullptr;
    plugin.factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller);
    plugin.controller = owned (controller);
    ASSERT_NE (plugin.controller, nullptr);
    ASSERT_EQ (plugin.controller->initialize (&plugin.host), kResultOk);

    {
        auto* a = queryFrom<Vst::IConnectionPoint> (plugin.component);
        auto* b = queryFrom<Vst::IConnectionPoint> (plugin.controller);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        a->connect (b);
        b->connect (a);
        a->release();
        b->release();
    }

    for (int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        plugin.controller->getParameterInfo (i, info);

        if (info.title[0] == 'A' && info.title[1] == '4')
            plugin.a4Id = info.id;
    }

    plugin.processor = owned (queryFrom<Vst::IAudioProcessor> (plugin.component));
    ASSERT_NE (plugin.processor, nullptr);

    Findings findings;
    ParameterChanges changes;
    changes.queue.id = plugin.a4Id;
    std::vector<std::vector<float>> input (2, std::vector<float> (maxBlock)), output (2, std::vector<float> (maxBlock));
    float* inputPointers[] = { input[0].data(), input[1].data() };
    float* outputPointers[] = { output[0].data(), output[1].data() };
    bool passedThrough = true;
    long position = 0;

    // Prepared again at each rate, as a host does when the project's rate
    // changes. Stereo only: as a VST3 the plug-in refuses mono, so that no
    // host's mismatched buffers can make the wrapper silence a track.
    const struct
    {
        double rate;
        Vst::SpeakerArrangement arrangement;
        int channels;
    } runs[] = {
        { 48000.0, Vst::SpeakerArr::kStereo, 2 },
        { 44100.0, Vst::SpeakerArr::kStereo, 2 },
        { 96000.0, Vst::SpeakerArr::kStereo, 2 },
    };

    for (const auto& run : runs)
    {
        auto arrangement = run.arrangement;
        ASSERT_EQ (plugin.processor->setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
        plugin.component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        plugin.component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, run.rate };
        ASSERT_EQ (plugin.processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (plugin.component->setActive (true), kResultOk);
        plugin.processor->setProcessing (true);

        // The host's other threads: state saved and restored, and the A4
        // parameter moved from the controller, all while audio runs.
        std::atomic<bool> audioDone { false };
        std::thread other (
            [&]
            {
                int step = 0;

                while (! audioDone.load())
                {
                    MemoryStream stream;
                    plugin.component->getState (&stream);
                    stream.position = 0;
                    plugin.component->setState (&stream);
                    plugin.controller->setParamNormalized (plugin.a4Id, (step++ % 52) / 51.0);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

        std::thread audio (
            [&]
            {
                Vst::AudioBusBuffers inBus {}, outBus {};
                inBus.numChannels = outBus.numChannels = run.channels;
                inBus.channelBuffers32 = inputPointers;
                outBus.channelBuffers32 = outputPointers;

                Vst::ProcessContext context {};
                context.sampleRate = run.rate;

                Vst::ProcessData data;
                data.processMode = Vst::kRealtime;
                data.symbolicSampleSize = Vst::kSample32;
                data.numInputs = data.numOutputs = 1;
                data.inputs = &inBus;
                data.outputs = &outBus;
                data.inputParameterChanges = &changes;
                data.processContext = &context;

                int call = 0;

                for (const int n : blockSizes ((unsigned) run.rate))
                {
                    fillInput (input, position, n, run.rate);

                    // Automation in every third block.
                    changes.active = call % 3 == 0;
                    changes.queue.points = 2;
                    changes.queue.offsets[0] = 0;
                    changes.queue.values[0] = (call % 52) / 51.0;
                    changes.queue.offsets[1] = n - 1;
                    changes.queue.values[1] = ((call + 7) % 52) / 51.0;

                    data.numSamples = n;
                    findings.automationPoints += changes.active ? changes.queue.points : 0;
                    rtguard::arm();
                    plugin.processor->process (data);
                    rtguard::disarm();

                    for (int ch = 0; ch < run.channels; ++ch)
                        passedThrough = passedThrough
                                     && std::memcmp (input[(size_t) ch].data(), output[(size_t) ch].data(),
                                                     sizeof (float) * (size_t) n)
                                            == 0;

                    context.projectTimeSamples += n;
                    ++call;
                }

                findings.processCalls += call;
                findings.audioThreads += 1;
                audioDone = true;
            });

        audio.join();
        other.join();
        findings.collect();

        plugin.processor->setProcessing (false);
        plugin.component->setActive (false);
    }

    EXPECT_TRUE (passedThrough) << "the output differs from the input";
    findings.expectRealtimeSafe ("VST3");
}

//==============================================================================
// LV2: the host's side, from the bundle's own description and C interface.
namespace
{
/** Interns URIs. Called by the plug-in while it is instantiated; were it
    called on the audio thread, its lock and allocations would show. */
struct UridMap
{
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }
};

std::string readText (const std::string& path)
{
    std::ifstream file (path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/** The index of the port with this symbol in the bundle's description. */
int portIndex (const std::string& ttl, const std::string& symbol)
{
    const auto at = ttl.find ("lv2:symbol \"" + symbol + "\"");
    if (at == std::string::npos)
        return -1;

    const auto open = ttl.rfind ('[', at), close = ttl.find (']', at);
    std::smatch match;
    const auto block = ttl.substr (open, close - open);
    return std::regex_search (block, match, std::regex ("lv2:index ([0-9]+)")) ? std::stoi (match[1]) : -1;
}

/** State saved by the plug-in, kept by the host. */
struct StoredState
{
    std::map<uint32_t, std::pair<uint32_t, std::vector<char>>> values; // key -> (type, bytes)
};

LV2_State_Status storeValue (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                             uint32_t)
{
    auto* state = static_cast<StoredState*> (handle);
    const auto* bytes = static_cast<const char*> (value);
    state->values[key] = { type, std::vector<char> (bytes, bytes + size) };
    return LV2_STATE_SUCCESS;
}

const void* retrieveValue (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto* state = static_cast<StoredState*> (handle);
    const auto it = state->values.find (key);
    if (it == state->values.end())
        return nullptr;
    *size = it->second.second.size();
    *type = it->second.first;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return it->second.second.data();
}
} // namespace

TEST (RealtimeHost, Lv2AudioThreadNeverAllocatesWaitsOrBlocks)
{
    const std::string bundle = std::string (ORVINTAL_LV2_BUNDLE) + "/";
    const auto ttl = readText (bundle + "dsp.ttl");
    const int audioIn[] = { portIndex (ttl, "audio_in_1"), portIndex (ttl, "audio_in_2") };
    const int audioOut[] = { portIndex (ttl, "audio_out_1"), portIndex (ttl, "audio_out_2") };
    const int atomIn = portIndex (ttl, "in"), atomOut = portIndex (ttl, "out");
    const int latency = portIndex (ttl, "latency"), freeWheeling = portIndex (ttl, "freeWheeling"),
              enabled = portIndex (ttl, "enabled");
    ASSERT_TRUE (audioIn[1] >= 0 && audioOut[1] >= 0 && atomIn >= 0 && atomOut >= 0) << "ports not found in dsp.ttl";

    std::smatch prefix;
    ASSERT_TRUE (std::regex_search (ttl, prefix, std::regex ("@prefix plug: *<([^>]*)>")));
    const std::string a4Uri = prefix[1].str() + "a4";

    void* library = dlopen ((bundle + "libORVINTAL.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    auto getDescriptor = (const LV2_Descriptor* (*) (uint32_t)) dlsym (library, "lv2_descriptor");
    ASSERT_NE (getDescriptor, nullptr);
    const auto* descriptor = getDescriptor (0);
    ASSERT_NE (descriptor, nullptr);

    UridMap uridMap;
    LV2_URID_Map map { &uridMap,
                       [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmap { &uridMap, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                           { return static_cast<UridMap*> (h)->unmap (id); } };
    const int32_t maxLength = maxBlock, minLength = 1;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
          map.map (map.handle, LV2_ATOM__Int), &maxLength },
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t),
          map.map (map.handle, LV2_ATOM__Int), &minLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        optionsFeature { LV2_OPTIONS__options, (void*) options },
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    const auto sequenceType = map.map (map.handle, LV2_ATOM__Sequence);
    const auto chunkType = map.map (map.handle, LV2_ATOM__Chunk);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    const auto patchSet = map.map (map.handle, LV2_PATCH__Set);
    const auto patchProperty = map.map (map.handle, LV2_PATCH__property);
    const auto patchValue = map.map (map.handle, LV2_PATCH__value);
    const auto a4Urid = map.map (map.handle, a4Uri.c_str());

    Findings findings;
    StoredState saved;
    std::vector<std::vector<float>> input (2, std::vector<float> (maxBlock)), output (2, std::vector<float> (maxBlock));
    alignas (8) uint8_t atomInput[8264] {}, atomOutput[8264] {};
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
    bool passedThrough = true;
    long position = 0;

    // LV2 has no change of rate: a host makes a new instance, restoring the
    // state the previous one saved.
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        auto* instance = descriptor->instantiate (descriptor, rate, bundle.c_str(), features);
        ASSERT_NE (instance, nullptr);
        const auto* state = descriptor->extension_data != nullptr ? static_cast<const LV2_State_Interface*> (
                                descriptor->extension_data (LV2_STATE__interface))
                                                                  : nullptr;
        ASSERT_NE (state, nullptr);

        if (! saved.values.empty())
            ASSERT_EQ (state->restore (instance, retrieveValue, &saved, 0, features), LV2_STATE_SUCCESS);

        for (int ch = 0; ch < 2; ++ch)
        {
            descriptor->connect_port (instance, (uint32_t) audioIn[ch], input[(size_t) ch].data());
            descriptor->connect_port (instance, (uint32_t) audioOut[ch], output[(size_t) ch].data());
        }
        descriptor->connect_port (instance, (uint32_t) atomIn, atomInput);
        descriptor->connect_port (instance, (uint32_t) atomOut, atomOutput);
        if (latency >= 0)
            descriptor->connect_port (instance, (uint32_t) latency, &latencyValue);
        if (freeWheeling >= 0)
            descriptor->connect_port (instance, (uint32_t) freeWheeling, &freeWheelingValue);
        if (enabled >= 0)
            descriptor->connect_port (instance, (uint32_t) enabled, &enabledValue);
        descriptor->activate (instance);

        // The host saves the state while audio runs, as LV2 allows.
        std::atomic<bool> audioDone { false };
        std::thread other (
            [&]
            {
                while (! audioDone.load())
                {
                    StoredState snapshot;
                    state->save (instance, storeValue, &snapshot, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

        std::thread audio (
            [&]
            {
                int call = 0;
                int previous = maxBlock;

                for (const int n : blockSizes ((unsigned) rate + 1))
                {
                    // The framework's LV2 wrapper resizes its buffer to each run,
                    // keeping the content: a longer run than the last one
                    // reallocates it (one malloc, one free).
                    if (n > previous)
                        findings.wrapperHeapAllowed += 2;
                    previous = n;

                    fillInput (input, position, n, rate);

                    // The input sequence, with a patch:Set of A4 in every third
                    // block, written by the host before the call.
                    lv2_atom_forge_set_buffer (&forge, atomInput, sizeof (atomInput));
                    LV2_Atom_Forge_Frame sequence;
                    lv2_atom_forge_sequence_head (&forge, &sequence, 0);

                    if (call % 3 == 0)
                    {
                        LV2_Atom_Forge_Frame object;
                        lv2_atom_forge_frame_time (&forge, 0);
                        lv2_atom_forge_object (&forge, &object, 0, patchSet);
                        lv2_atom_forge_key (&forge, patchProperty);
                        lv2_atom_forge_urid (&forge, a4Urid);
                        lv2_atom_forge_key (&forge, patchValue);
                        lv2_atom_forge_float (&forge, (float) (415 + call % 52));
                        lv2_atom_forge_pop (&forge, &object);
                        ++findings.automationPoints;
                    }

                    lv2_atom_forge_pop (&forge, &sequence);

                    // The output sequence offers its whole capacity.
                    auto* out = reinterpret_cast<LV2_Atom*> (atomOutput);
                    out->size = (uint32_t) (sizeof (atomOutput) - sizeof (LV2_Atom));
                    out->type = chunkType;

                    rtguard::arm();
                    descriptor->run (instance, (uint32_t) n);
                    rtguard::disarm();

                    for (int ch = 0; ch < 2; ++ch)
                        passedThrough = passedThrough
                                     && std::memcmp (input[(size_t) ch].data(), output[(size_t) ch].data(),
                                                     sizeof (float) * (size_t) n)
                                            == 0;
                    ++call;
                }

                findings.processCalls += call;
                findings.audioThreads += 1;
                audioDone = true;
            });

        audio.join();
        other.join();
        findings.collect();

        saved = {};
        ASSERT_EQ (state->save (instance, storeValue, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features),
                   LV2_STATE_SUCCESS);
        EXPECT_FALSE (saved.values.empty());
        descriptor->deactivate (instance);
        descriptor->cleanup (instance);
    }

    (void) sequenceType;
    EXPECT_TRUE (passedThrough) << "the output differs from the input";
    findings.expectRealtimeSafe ("LV2");
}
