// Loads the built VST3 and LV2 bundles through their own entry points, as a
// host does (with the loaders in tests/hosts), and proves that their audio
// thread never touches the heap, never waits and makes no blocking system
// call (AudioThreadGuard) across preparing, processing at 1..4096-sample
// blocks, state saving and restoring and parameter changes, and while
// editors open and close in a real X window (HostWindow). What the framework's wrappers do around the plug-in
// is allowed only where it is known and bounded (see docs/hosts.md): the VST3
// wrapper's callback lock once per process call (the LV2 bundle's run takes
// none), the parameter's listener lock once per
// automation point, the dynamic loader's one-off thread-local block for a
// thread's first automation point, and the LV2 wrapper's regrowing of its
// buffer when a run is longer than the one before.
#include <gtest/gtest.h>

#include "AudioThreadGuard.h"
#include "HostWindow.h"
#include "support/Signals.h"

// This file defines the interface identifiers it uses.
#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

// After the interfaces, whose identifiers this file defines.
#include "hosts/Lv2Module.h"
#include "hosts/Vst3Module.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <random>
#include <set>
#include <thread>
#include <time.h>
#include <tuple>

using namespace Steinberg;

namespace
{
/** What the loaded editors report they did: paints, and timer ticks that
    did display work. */
std::atomic<long> editorPaints { 0 }, editorDisplayUpdates { 0 };
} // namespace

// The bundles' editors look this up when loaded and report each paint and
// display update through it; the test exports it (ENABLE_EXPORTS).
extern "C" __attribute__ ((visibility ("default"))) void orvintal_editor_activity (int kind)
{
    (kind == 1 ? editorPaints : editorDisplayUpdates) += 1;
}

namespace
{
/** How long a hidden editor is watched for any paint or display work. */
constexpr auto hiddenWatch = std::chrono::seconds (10);

/** The window's background colour, as the server shows it. */
constexpr unsigned long backgroundPixel = 0x0c1112;

/** Writes what the host window shows to the screenshot folder, as PPM. */
void keepScreenshot (const HostWindow& window, const std::string& name, int width, int height)
{
    window.saveImage (std::string (ORVINTAL_SIZE_SHOTS) + "/" + name + ".ppm", width, height);
}

/** CPU time of the calling thread, s. */
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The CPU share of one core the host's GUI thread used during the last
    activityWhile: the editor's timer and window, and the host's own loop. */
double guiThreadShare = 0.0;

/** How long the host waits at most for something it expects of an editor
    (a paint, a size, a blank window). A loaded machine takes its time; an
    editor that never does it fails only after this. */
constexpr auto patience = std::chrono::seconds (30);

/** The paints and display updates the editors report while pump runs for
    at least duration, and then on until seenEnough() (at most patience
    more), so that a busy machine that delivers the editor's timer late
    still shows what the editor does. */
template <typename Pump>
std::pair<long, long> activityWhile (
    std::chrono::milliseconds duration, Pump pumpOnce, const std::function<bool()>& seenEnough = [] { return true; })
{
    editorPaints = 0;
    editorDisplayUpdates = 0;
    const auto cpuBefore = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + duration;

    for (auto now = start; now < end || (! seenEnough() && now < end + patience);
         now = std::chrono::steady_clock::now())
        pumpOnce();

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    guiThreadShare = (threadSeconds() - cpuBefore) / elapsed.count();
    return { editorPaints.load(), editorDisplayUpdates.load() };
}

/** Pumps until the editor has reported nothing for a second: what it had
    under way when its window was hidden (a tick's repaint, a paint waiting
    for the server) is done then, however late a busy machine delivers it.
    An editor that never stops runs into the watch after it. */
template <typename Pump> void pumpUntilQuiet (Pump pumpOnce)
{
    const auto quiet = std::chrono::seconds (1);
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    auto lastActivity = std::chrono::steady_clock::now();
    long seen = editorPaints.load() + editorDisplayUpdates.load();

    for (auto now = lastActivity; now - lastActivity < quiet && now < giveUp; now = std::chrono::steady_clock::now())
    {
        pumpOnce();

        if (const long count = editorPaints.load() + editorDisplayUpdates.load(); count != seen)
        {
            seen = count;
            lastActivity = std::chrono::steady_clock::now();
        }
    }
}

/** Calls pumpOnce until done() or for patience at most; returns done(). */
template <typename Pump> bool pumpUntil (const std::function<bool()>& done, Pump pumpOnce)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;

    while (! done())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return done();

        pumpOnce();
    }

    return true;
}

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
                                            : (float) test_signals::sineAtSample (220.0, (double) position, rate, 0.5);
        channels[0][(size_t) i] = x;
        channels[1][(size_t) i] = x;
    }
}

/** What the audio thread did, summed over a run. */
struct Findings
{
    long locksPerProcessCall = 1; // what the format's wrapper takes around each call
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
        EXPECT_LE (locks, locksPerProcessCall * processCalls + automationPoints)
            << format << ": more locks than " << locksPerProcessCall
            << " per process call and one per automation point";
        EXPECT_LE (mostMutexesInARun, (size_t) (locksPerProcessCall + 1))
            << format << ": locks on more than " << (locksPerProcessCall > 0 ? "the callback and " : "")
            << "the parameter's lock";
        std::printf ("%s: %ld process calls (%ld automation points, %ld threads): %ld heap calls (%ld allowed), "
                     "%ld loader thread-local blocks, %ld blocking calls, %ld locks, at most %zu mutex(es) per run\n",
                     format, processCalls, automationPoints, audioThreads, heap, wrapperHeapAllowed, loaderHeap,
                     blocking, locks, mostMutexesInARun);
    }
};

/** The VST3 wrapper takes the processor's callback lock around each process
    call; the LV2 bundle's run takes none (cmake/OrvintalLv2Entry.cmake). */
constexpr long vst3LocksPerProcessCall = 1, lv2LocksPerProcessCall = 0;

/** Why a case that opens editors skips. */
constexpr const char* noDisplay = "no X display: set DISPLAY (the suite runs under xvfb-run) to open editors";

/** The editor's first size, px. */
constexpr int editorWidth = 640, editorHeight = 400;

/** Editors opened and closed, one after another, in each format's run. */
constexpr int editorCycles = 10;

/** A painted editor shows its palette, its text's smoothed edges and its
    emblem: far more colours than the one of an empty window. */
constexpr int paintedColours = 16;

/** The host's audio thread for a run with editors: calls processBlock for
    blockSizes (pass), pass after pass, until stopped (at least one pass),
    resting briefly after each block as it would between a device's periods,
    and takes in the guard's events after each pass. Stopped and joined when
    destroyed, so that a failed assertion elsewhere leaves no thread behind. */
class AudioThread
{
public:
    AudioThread (Findings& findings, std::function<void (int)> processBlock)
        : thread (
            [this, &findings, processBlock]
            {
                for (unsigned pass = 0; pass == 0 || ! stopping.load(); ++pass)
                {
                    for (const int n : blockSizes (pass))
                    {
                        processBlock (n);
                        std::this_thread::sleep_for (std::chrono::microseconds (500));
                    }

                    findings.collect();
                }

                findings.audioThreads += 1;
            })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Calls pumpOnce until the window shows nothing but its own background,
    for patience at most; returns whether it does. */
template <typename Pump> bool pumpUntilBlank (const HostWindow& window, Pump pumpOnce)
{
    return pumpUntil ([&] { return window.distinctColours (editorWidth, editorHeight) <= 1; }, pumpOnce);
}

/** Calls pumpOnce until the window shows a painted editor of the given size,
    for at least minimum and at most patience; returns the colours seen. */
template <typename Pump>
int pumpUntilPainted (const HostWindow& window, int width, int height, std::chrono::milliseconds minimum, Pump pumpOnce)
{
    const auto start = std::chrono::steady_clock::now();
    int colours = 0;

    for (;;)
    {
        pumpOnce();
        const auto elapsed = std::chrono::steady_clock::now() - start;

        if (elapsed >= minimum && (colours = window.distinctColours (width, height)) >= paintedColours)
            return colours;
        if (elapsed > minimum + patience)
            return colours;
    }
}

/** What a window forced to 1200 x 1000 shows of an editor laid out at its
    largest height, 900 px: the history panel down to 890 px, then the
    background, never black. */
bool showsForcedSize (const HostWindow& window)
{
    return window.pixelAt (600, 950) == backgroundPixel && window.pixelAt (20, 995) == backgroundPixel
        && window.pixelAt (600, 880) != window.pixelAt (600, 950);
}

void expectForcedSizeShown (const HostWindow& window)
{
    EXPECT_EQ (window.pixelAt (600, 950), backgroundPixel) << "the framework's wrapper shows black there";
    EXPECT_EQ (window.pixelAt (20, 995), backgroundPixel);
    EXPECT_NE (window.pixelAt (600, 880), window.pixelAt (600, 950)) << "the history panel ends at 890 px";
}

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

/** The built module and one instance of its audio effect, made, initialised
    and connected as a host does (tests/hosts), with the host's context. */
struct Vst3Plugin
{
    HostApplication host;
    testhosts::Vst3Module module { ORVINTAL_VST3_BINARY };
    testhosts::Vst3Instance instance { module, &host };
    Vst::ParamID a4Id = 0;
};

/** Checks that the module loaded and the instance was made, and finds A4. */
void load (Vst3Plugin& plugin)
{
    ASSERT_TRUE (plugin.module.isLoaded()) << plugin.module.error;
    ASSERT_TRUE (plugin.instance.isMade()) << plugin.instance.error;

    const auto a4 = plugin.instance.parameterTitled (u"A4 (Hz)");
    ASSERT_TRUE (a4.has_value()) << "no A4 parameter";
    plugin.a4Id = *a4;
}

/** Prepares for stereo at this rate and starts processing, as a host does
    also whenever the project's rate changes. Stereo only: as a VST3 the
    plug-in refuses mono, so that no host's mismatched buffers can make the
    wrapper silence a track. */
void start (Vst3Plugin& plugin, double rate)
{
    ASSERT_TRUE (plugin.instance.start (rate, maxBlock)) << plugin.instance.error;
}

void stop (Vst3Plugin& plugin)
{
    plugin.instance.stop();
}

/** The host's audio side of a started instance: stereo buffers of a tone,
    the process data, and A4 automated in every third block. */
struct Vst3Audio
{
    Vst3Plugin& plugin;
    double rate;
    std::vector<std::vector<float>> input, output;
    float* inputPointers[2];
    float* outputPointers[2];
    Vst::AudioBusBuffers inBus {}, outBus {};
    Vst::ProcessContext context {};
    Vst::ProcessData data;
    ParameterChanges changes;
    long position = 0;
    int call = 0;
    bool passedThrough = true;

    Vst3Audio (Vst3Plugin& p, double r)
        : plugin (p), rate (r), input (2, std::vector<float> (maxBlock)), output (2, std::vector<float> (maxBlock)),
          inputPointers { input[0].data(), input[1].data() }, outputPointers { output[0].data(), output[1].data() }
    {
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers32 = inputPointers;
        outBus.channelBuffers32 = outputPointers;
        context.sampleRate = rate;

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        data.processContext = &context;
        changes.queue.id = plugin.a4Id;
    }

    Vst3Audio (const Vst3Audio&) = delete;

    /** [audio thread] One process call of n samples, the guard armed
        around it and nothing else. */
    void process (int n, Findings& findings)
    {
        fillInput (input, position, n, rate);

        changes.active = call % 3 == 0;
        changes.queue.points = 2;
        changes.queue.offsets[0] = 0;
        changes.queue.values[0] = (call % 52) / 51.0;
        changes.queue.offsets[1] = n - 1;
        changes.queue.values[1] = ((call + 7) % 52) / 51.0;

        data.numSamples = n;
        findings.automationPoints += changes.active ? changes.queue.points : 0;
        rtguard::arm();
        plugin.instance.processor->process (data);
        rtguard::disarm();

        for (size_t ch = 0; ch < 2; ++ch)
            passedThrough = passedThrough
                         && std::memcmp (input[ch].data(), output[ch].data(), sizeof (float) * (size_t) n) == 0;

        context.projectTimeSamples += n;
        ++call;
        ++findings.processCalls;
    }
};

/** The host's window frame and run loop for a VST3 editor. On Linux the
    wrapper hands the run loop its X connection's and message queue's file
    descriptors (and may ask for timers) and expects the host to serve them
    on its GUI thread, which then becomes the framework's message thread:
    pump() does that on the calling thread. */
struct Vst3Frame : IPlugFrame, Linux::IRunLoop
{
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    std::vector<std::pair<Linux::IEventHandler*, int>> handlers;
    std::vector<Timer> timers;
    int resizes = 0;

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPlugFrame::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        return kResultOk;
    }

    // Owned by the test; unregistered by the wrapper before it lets go.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        ++resizes;
        return view != nullptr && newSize != nullptr ? view->onSize (newSize) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.emplace_back (handler, fd);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (
            std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
            handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        const std::chrono::milliseconds interval ((long) milliseconds);
        timers.push_back ({ handler, interval, std::chrono::steady_clock::now() + interval });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (
            std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
            timers.end());
        return kResultTrue;
    }

    /** Waits up to 10 ms for the registered descriptors, serves the ready
        ones and the timers that are due. A handler may register and
        unregister while served, so each is checked before it is called. */
    void pumpOnce()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.second, POLLIN, 0 });

        poll (fds.data(), (nfds_t) fds.size(), 10);

        for (const auto& fd : fds)
        {
            if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;

            const auto ready = handlers;
            for (const auto& h : ready)
                if (h.second == fd.fd && std::find (handlers.begin(), handlers.end(), h) != handlers.end())
                    h.first->onFDIsSet (fd.fd);
        }

        const auto now = std::chrono::steady_clock::now();
        const auto due = timers;
        for (const auto& t : due)
            if (t.due <= now)
            {
                for (auto& kept : timers)
                    if (kept.handler == t.handler)
                        kept.due = now + kept.interval;

                t.handler->onTimer();
            }
    }

    void pump (std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            pumpOnce();
    }
};
} // namespace

TEST (RealtimeHost, Vst3AudioThreadNeverAllocatesWaitsOrBlocks)
{
    Vst3Plugin plugin;
    ASSERT_NO_FATAL_FAILURE (load (plugin));

    Findings findings { vst3LocksPerProcessCall };
    bool passedThrough = true;

    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        ASSERT_NO_FATAL_FAILURE (start (plugin, rate));
        Vst3Audio audio (plugin, rate);

        // The host's other threads: state saved and restored, and the A4
        // parameter moved from the controller, all while audio runs.
        std::atomic<bool> audioDone { false }, otherStarted { false };
        std::thread other (
            [&]
            {
                for (int step = 0; step == 0 || ! audioDone.load();)
                {
                    otherStarted = true;
                    MemoryStream stream;
                    plugin.instance.component->getState (&stream);
                    stream.position = 0;
                    plugin.instance.component->setState (&stream);
                    plugin.instance.controller->setParamNormalized (plugin.a4Id, (step++ % 52) / 51.0);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

        std::thread audioThread (
            [&]
            {
                // Not before the other thread is under way, however late a
                // busy machine starts it.
                while (! otherStarted.load())
                    std::this_thread::yield();

                for (const int n : blockSizes ((unsigned) rate))
                    audio.process (n, findings);

                findings.audioThreads += 1;
                audioDone = true;
            });

        audioThread.join();
        other.join();
        findings.collect();
        passedThrough = passedThrough && audio.passedThrough;
        stop (plugin);
    }

    EXPECT_TRUE (passedThrough) << "the output differs from the input";
    findings.expectRealtimeSafe ("VST3");
}

TEST (RealtimeHost, Vst3EditorsOpenAndCloseWhileAudioRuns)
{
    HostWindow window (editorWidth + 160, editorHeight + 200);
    if (! window.isOpen())
        GTEST_SKIP() << noDisplay;
    const int xErrors = HostWindow::errorCount();

    Vst3Plugin plugin;
    ASSERT_NO_FATAL_FAILURE (load (plugin));
    ASSERT_NO_FATAL_FAILURE (start (plugin, 48000.0));

    Findings findings { vst3LocksPerProcessCall };
    Vst3Audio audio (plugin, 48000.0);
    Vst3Frame frame;
    int fewestColours = 256;

    {
        AudioThread audioThread (findings, [&] (int n) { audio.process (n, findings); });

        // This thread is the host's GUI thread: it makes, shows and removes
        // each editor and serves the run loop in between.
        for (int cycle = 0; cycle < editorCycles; ++cycle)
        {
            SCOPED_TRACE ("editor " + std::to_string (cycle + 1));
            auto view = owned (plugin.instance.controller->createView (Vst::ViewType::kEditor));
            ASSERT_NE (view, nullptr) << "no editor (is the last one still open?)";
            EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

            ViewRect size;
            ASSERT_EQ (view->getSize (&size), kResultTrue);
            EXPECT_EQ (size.getWidth(), editorWidth);
            EXPECT_EQ (size.getHeight(), editorHeight);

            ASSERT_EQ (view->setFrame (&frame), kResultTrue);
            ASSERT_EQ (view->attached (window.parentHandle(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            EXPECT_FALSE (frame.handlers.empty()) << "the wrapper gave the run loop no file descriptor";

            // A4 moved as a host does when it plays automation back, and long
            // enough for the editor's 30 Hz timer to show it a few times.
            plugin.instance.controller->setParamNormalized (plugin.a4Id, (cycle % 52) / 51.0);
            const auto colours = pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200),
                                                   [&] { frame.pumpOnce(); });
            EXPECT_GE (colours, paintedColours) << "the editor did not paint into the window";
            fewestColours = std::min (fewestColours, colours);

            ASSERT_EQ (view->getSize (&size), kResultTrue);
            EXPECT_EQ (size.getWidth(), editorWidth);
            EXPECT_EQ (size.getHeight(), editorHeight);

            EXPECT_EQ (view->removed(), kResultOk);
            view->setFrame (nullptr);
            view = nullptr;
            EXPECT_TRUE (pumpUntilBlank (window, [&] { frame.pumpOnce(); })) << "the editor's window outlived it";
        }

        EXPECT_TRUE (frame.handlers.empty()) << "file descriptors left registered after the last editor closed";
        EXPECT_TRUE (frame.timers.empty()) << "timers left registered after the last editor closed";
    }

    stop (plugin);
    EXPECT_TRUE (audio.passedThrough) << "the output differs from the input";
    EXPECT_EQ (HostWindow::errorCount(), xErrors) << "X errors, the last: " << HostWindow::lastError();
    std::printf ("VST3 editors: %d opened and closed, each painted with at least %d colours, %d resize requests\n",
                 editorCycles, fewestColours, frame.resizes);
    findings.expectRealtimeSafe ("VST3 with editors");
}

// Ardour hides a closed plug-in window and keeps the editor in it: while
// hidden, the editor must neither paint nor work out what to show.
TEST (RealtimeHost, Vst3HiddenEditorDoesNothing)
{
    HostWindow window (editorWidth + 160, editorHeight + 200);
    if (! window.isOpen())
        GTEST_SKIP() << noDisplay;

    Vst3Plugin plugin;
    ASSERT_NO_FATAL_FAILURE (load (plugin));
    ASSERT_NO_FATAL_FAILURE (start (plugin, 48000.0));

    Findings findings { vst3LocksPerProcessCall };
    Vst3Audio audio (plugin, 48000.0);
    Vst3Frame frame;
    long hiddenPaints = -1, hiddenUpdates = -1;
    double seenShare = 0.0, hiddenShare = 0.0;

    {
        // A tone keeps the history moving: a seen editor paints on.
        AudioThread audioThread (findings, [&] (int n) { audio.process (n, findings); });

        auto view = owned (plugin.instance.controller->createView (Vst::ViewType::kEditor));
        ASSERT_NE (view, nullptr);
        ASSERT_EQ (view->setFrame (&frame), kResultTrue);
        ASSERT_EQ (view->attached (window.parentHandle(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        const auto pump = [&] { frame.pumpOnce(); };
        EXPECT_GE (pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200), pump),
                   paintedColours);

        const auto seen = activityWhile (std::chrono::seconds (2), pump,
                                         [] { return editorPaints.load() > 0 && editorDisplayUpdates.load() > 0; });
        seenShare = guiThreadShare;
        EXPECT_GT (seen.first, 0) << "a seen editor with a tone playing did not paint";
        EXPECT_GT (seen.second, 0) << "a seen editor did no display work";

        window.setShown (false);
        pumpUntilQuiet (pump); // what was under way before it hid
        std::tie (hiddenPaints, hiddenUpdates) = activityWhile (hiddenWatch, pump);
        hiddenShare = guiThreadShare;
        EXPECT_EQ (hiddenPaints, 0) << "paints while hidden";
        EXPECT_EQ (hiddenUpdates, 0) << "display updates while hidden";

        window.setShown (true);
        editorPaints = 0;
        EXPECT_GE (pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200), pump),
                   paintedColours)
            << "the editor did not paint when shown again";
        EXPECT_GT (editorPaints.load(), 0);

        EXPECT_EQ (view->removed(), kResultOk);
        view->setFrame (nullptr);
    }

    stop (plugin);
    std::printf ("VST3 editor: while hidden for %d s, %ld paints and %ld display updates; the host's GUI thread "
                 "used %.2f %% of a core (%.2f %% while seen with a tone)\n",
                 (int) hiddenWatch.count(), hiddenPaints, hiddenUpdates, 100.0 * hiddenShare, 100.0 * seenShare);
}

// Sizes a host asks for: the view's limits, and a size forced past them
// (Ardour's frame drag) laid out at the limit with the rest in the
// background colour.
TEST (RealtimeHost, Vst3EditorKeepsItsLimitsWhateverSizeTheHostForces)
{
    HostWindow window (1260, 1010);
    if (! window.isOpen())
        GTEST_SKIP() << noDisplay;

    Vst3Plugin plugin;
    ASSERT_NO_FATAL_FAILURE (load (plugin));
    ASSERT_NO_FATAL_FAILURE (start (plugin, 48000.0));
    Vst3Frame frame;

    {
        auto view = owned (plugin.instance.controller->createView (Vst::ViewType::kEditor));
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->canResize(), kResultTrue);

        struct Case
        {
            int width, height, expectedWidth, expectedHeight;
        };

        for (const auto& c :
             { Case { 400, 300, 520, 340 }, Case { 1600, 1000, 1400, 900 }, Case { 600, 380, 600, 380 } })
        {
            ViewRect rect (0, 0, c.width, c.height);
            EXPECT_EQ (view->checkSizeConstraint (&rect), kResultTrue);
            EXPECT_EQ (std::make_pair (rect.getWidth(), rect.getHeight()),
                       std::make_pair (c.expectedWidth, c.expectedHeight))
                << c.width << " x " << c.height;
        }

        ASSERT_EQ (view->setFrame (&frame), kResultTrue);
        ASSERT_EQ (view->attached (window.parentHandle(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        const auto pump = [&] { frame.pumpOnce(); };
        EXPECT_GE (pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200), pump),
                   paintedColours);
        keepScreenshot (window, "vst3-1-opened-640x400", 1260, 1010);

        // Past the largest height: the layout stays at 900 px, the rest is
        // the background, never black.
        ViewRect forced (0, 0, 1200, 1000);
        EXPECT_EQ (view->onSize (&forced), kResultTrue);
        pumpUntil ([&] { return showsForcedSize (window); }, pump);
        keepScreenshot (window, "vst3-2-forced-1200x1000", 1260, 1010);
        expectForcedSizeShown (window);

        EXPECT_EQ (view->removed(), kResultOk);
        view->setFrame (nullptr);
    }

    stop (plugin);
}

//==============================================================================
// LV2: the host's side, from the bundle's own description and C interface.
namespace
{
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

/** Ardour's inline display, declared as a host declares it: the picture,
    the extension data and the redraw request's URI. */
struct InlineDisplaySurface
{
    unsigned char* data;
    int width, height, stride;
};
struct InlineDisplayInterface
{
    InlineDisplaySurface* (*render) (LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};
constexpr const char* inlineDisplayInterfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
constexpr const char* inlineDisplayQueueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

/** The host's side of the bundle (tests/hosts), with Ardour's inline
    display: its interface, and a redraw request offered to every instance. */
struct Lv2Host : testhosts::Lv2Module
{
    std::string a4Uri;
    const InlineDisplayInterface* inlineDisplay = nullptr;

    // Ardour's redraw request for the inline display, counted; the audio
    // thread calls it.
    std::atomic<long> redrawRequests { 0 };
    struct QueueDraw
    {
        void* handle;
        void (*queueDraw) (void*);
    } queueDraw { &redrawRequests, [] (void* count) { static_cast<std::atomic<long>*> (count)->fetch_add (1); } };
    LV2_Feature queueDrawFeature { inlineDisplayQueueDrawUri, &queueDraw };

    Lv2Host() : Lv2Module (ORVINTAL_LV2_BUNDLE, maxBlock) { offer (&queueDrawFeature); }

    /** Checks that the bundle loaded with the state interface, and finds A4
        and the inline display. */
    void load()
    {
        ASSERT_TRUE (isLoaded()) << error;
        ASSERT_NE (state, nullptr);
        a4Uri = pluginPrefix + "a4";
        inlineDisplay = static_cast<const InlineDisplayInterface*> (extensionData (inlineDisplayInterfaceUri));
    }
};

/** The host's audio side of one instance: its ports' buffers, a tone in,
    and a patch:Set of A4 in the input sequence of every third run. */
struct Lv2Audio
{
    Lv2Host& host;
    LV2_Handle instance;
    double rate;
    std::vector<std::vector<float>> input, output;
    alignas (8) uint8_t atomInput[8264] {};
    alignas (8) uint8_t atomOutput[8264] {};
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
    LV2_Atom_Forge forge;
    LV2_URID patchSet, patchProperty, patchValue, a4, chunk;
    long position = 0;
    int call = 0;
    int previous = maxBlock;
    bool passedThrough = true;

    Lv2Audio (Lv2Host& h, LV2_Handle i, double r)
        : host (h), instance (i), rate (r), input (2, std::vector<float> (maxBlock)),
          output (2, std::vector<float> (maxBlock)), patchSet (h.urid (LV2_PATCH__Set)),
          patchProperty (h.urid (LV2_PATCH__property)), patchValue (h.urid (LV2_PATCH__value)),
          a4 (h.urid (h.a4Uri.c_str())), chunk (h.urid (LV2_ATOM__Chunk))
    {
        lv2_atom_forge_init (&forge, &host.map);
        const auto* d = host.descriptor;

        for (int ch = 0; ch < 2; ++ch)
        {
            d->connect_port (instance, (uint32_t) host.audioIn[ch], input[(size_t) ch].data());
            d->connect_port (instance, (uint32_t) host.audioOut[ch], output[(size_t) ch].data());
        }
        d->connect_port (instance, (uint32_t) host.atomIn, atomInput);
        d->connect_port (instance, (uint32_t) host.atomOut, atomOutput);
        if (host.latency >= 0)
            d->connect_port (instance, (uint32_t) host.latency, &latencyValue);
        if (host.freeWheeling >= 0)
            d->connect_port (instance, (uint32_t) host.freeWheeling, &freeWheelingValue);
        if (host.enabled >= 0)
            d->connect_port (instance, (uint32_t) host.enabled, &enabledValue);
    }

    Lv2Audio (const Lv2Audio&) = delete;

    /** [audio thread] One run of n samples, the guard armed around it and
        nothing else. */
    void run (int n, Findings& findings)
    {
        // The framework's LV2 wrapper resizes its buffer to each run,
        // keeping the content: a longer run than the last one reallocates
        // it (one malloc, one free).
        if (n > previous)
            findings.wrapperHeapAllowed += 2;
        previous = n;

        fillInput (input, position, n, rate);

        // The input sequence, written by the host before the call.
        lv2_atom_forge_set_buffer (&forge, atomInput, sizeof (atomInput));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        if (call % 3 == 0)
        {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, patchSet);
            lv2_atom_forge_key (&forge, patchProperty);
            lv2_atom_forge_urid (&forge, a4);
            lv2_atom_forge_key (&forge, patchValue);
            lv2_atom_forge_float (&forge, (float) (415 + call % 52));
            lv2_atom_forge_pop (&forge, &object);
            ++findings.automationPoints;
        }

        lv2_atom_forge_pop (&forge, &sequence);

        // The output sequence offers its whole capacity.
        auto* out = reinterpret_cast<LV2_Atom*> (atomOutput);
        out->size = (uint32_t) (sizeof (atomOutput) - sizeof (LV2_Atom));
        out->type = chunk;

        rtguard::arm();
        host.descriptor->run (instance, (uint32_t) n);
        rtguard::disarm();

        for (size_t ch = 0; ch < 2; ++ch)
            passedThrough = passedThrough
                         && std::memcmp (input[ch].data(), output[ch].data(), sizeof (float) * (size_t) n) == 0;

        ++call;
        ++findings.processCalls;
    }
};

/** What the host gives an editor: the window to open in, the plug-in
    instance, URIDs, its scale as an option, and a way to ask for a size. */
struct Lv2UiFeatures
{
    LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle handle, int width, int height)
                          {
                              static_cast<Lv2UiFeatures*> (handle)->requested = { width, height };
                              return 0;
                          } };
    std::pair<int, int> requested { 0, 0 };
    float scale = 1.0f;
    LV2_Options_Option options[2] {};
    LV2_Feature parent, instanceAccess, map, unmap, resizeFeature, optionsFeature;
    const LV2_Feature* all[7];

    Lv2UiFeatures (Lv2Host& host, void* window, LV2_Handle instance)
        : parent { LV2_UI__parent, window }, instanceAccess { LV2_INSTANCE_ACCESS_URI, instance },
          map { LV2_URID__map, &host.map }, unmap { LV2_URID__unmap, &host.unmap }, resizeFeature { LV2_UI__resize,
                                                                                                    &resize },
          optionsFeature { LV2_OPTIONS__options, options }, all { &parent,        &instanceAccess, &map,   &unmap,
                                                                  &resizeFeature, &optionsFeature, nullptr }
    {
        options[0] = { LV2_OPTIONS_INSTANCE,        0,     host.urid (LV2_UI__scaleFactor), sizeof (float),
                       host.urid (LV2_ATOM__Float), &scale };
    }

    Lv2UiFeatures (const Lv2UiFeatures&) = delete;
};

/** What the LV2 editor cases share: a host window of their size, the bundle
    with its editor's idle interface, one instance at 48 kHz (deactivated if
    activated, and cleaned up, when this goes), the host's audio side of it,
    and the port writes its editors make. */
struct Lv2EditorHost
{
    Lv2EditorHost (int width, int height) : window (width, height) {}

    ~Lv2EditorHost()
    {
        if (instance == nullptr)
            return;

        if (active)
            host.descriptor->deactivate (instance);

        audio.reset();
        host.descriptor->cleanup (instance);
    }

    Lv2EditorHost (const Lv2EditorHost&) = delete;

    /** Loads the bundle and makes the instance, connected to the audio side. */
    void load()
    {
        ASSERT_NO_FATAL_FAILURE (host.load());
        ASSERT_NE (host.ui, nullptr) << "no editor";
        idle = static_cast<const LV2UI_Idle_Interface*> (host.uiExtensionData (LV2_UI__idleInterface));
        ASSERT_NE (idle, nullptr);

        instance = host.descriptor->instantiate (host.descriptor, 48000.0, host.bundle.c_str(),
                                                 host.instanceFeatures());
        ASSERT_NE (instance, nullptr);
        audio.emplace (host, instance, 48000.0);
    }

    void activate()
    {
        host.descriptor->activate (instance);
        active = true;
    }

    HostWindow window;
    Lv2Host host;
    const LV2UI_Idle_Interface* idle = nullptr;
    LV2_Handle instance = nullptr;
    std::optional<Lv2Audio> audio;
    bool active = false;
    int writes = 0;
};

/** One editor of the instance in the host's window, made as a host makes it
    (Lv2UiFeatures); it counts its port writes in the host's writes and is
    cleaned up by close or when it goes. */
struct Lv2Editor
{
    explicit Lv2Editor (Lv2EditorHost& hostToUse)
        : lv2 (hostToUse), features (hostToUse.host, hostToUse.window.parentHandle(), hostToUse.instance)
    {
        const auto* ui = lv2.host.ui;
        handle = ui->instantiate (ui, lv2.host.descriptor->URI, lv2.host.bundle.c_str(), write, &lv2.writes, &widget,
                                  features.all);
    }

    ~Lv2Editor() { close(); }

    Lv2Editor (const Lv2Editor&) = delete;

    void close()
    {
        if (handle != nullptr)
            lv2.host.ui->cleanup (handle);

        handle = nullptr;
    }

    /** [host's GUI thread] The editor's idle function, where the framework's
        message loop runs, then a rest as between a host's idle calls. */
    void idleOnce()
    {
        lv2.idle->idle (handle);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    static void write (LV2UI_Controller controller, uint32_t, uint32_t, uint32_t, const void*)
    {
        ++*static_cast<int*> (controller);
    }

    Lv2EditorHost& lv2;
    Lv2UiFeatures features;
    LV2UI_Widget widget = nullptr;
    LV2UI_Handle handle = nullptr;
};
} // namespace

TEST (RealtimeHost, Lv2AudioThreadNeverAllocatesWaitsOrBlocks)
{
    Lv2Host host;
    ASSERT_NO_FATAL_FAILURE (host.load());
    const auto* descriptor = host.descriptor;
    const auto* state = host.state;

    Findings findings { lv2LocksPerProcessCall };
    StoredState saved;
    bool passedThrough = true;
    int renders = 0;
    ASSERT_NE (host.inlineDisplay, nullptr);

    // LV2 has no change of rate: a host makes a new instance, restoring the
    // state the previous one saved.
    for (const double rate : { 48000.0, 44100.0, 96000.0 })
    {
        auto* instance = descriptor->instantiate (descriptor, rate, host.bundle.c_str(), host.instanceFeatures());
        ASSERT_NE (instance, nullptr);

        if (! saved.values.empty())
            ASSERT_EQ (state->restore (instance, retrieveValue, &saved, 0, host.instanceFeatures()), LV2_STATE_SUCCESS);

        Lv2Audio audio (host, instance, rate);
        descriptor->activate (instance);

        // The host saves the state while audio runs, as LV2 allows, and
        // draws the inline display at strip widths, as Ardour's GUI thread does.
        std::atomic<bool> audioDone { false }, otherStarted { false };
        std::thread other (
            [&]
            {
                for (uint32_t width = 60, round = 0; round == 0 || ! audioDone.load();
                     width = width >= 200 ? 60 : width + 35, ++round)
                {
                    otherStarted = true;
                    StoredState snapshot;
                    state->save (instance, storeValue, &snapshot, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                 host.instanceFeatures());
                    const auto* surface = host.inlineDisplay->render (instance, width, 200);
                    EXPECT_TRUE (surface != nullptr && surface->width == (int) width);
                    ++renders;
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

        std::thread audioThread (
            [&]
            {
                // Not before the other thread is under way, however late a
                // busy machine starts it.
                while (! otherStarted.load())
                    std::this_thread::yield();

                for (const int n : blockSizes ((unsigned) rate + 1))
                    audio.run (n, findings);

                findings.audioThreads += 1;
                audioDone = true;
            });

        audioThread.join();
        other.join();
        findings.collect();
        passedThrough = passedThrough && audio.passedThrough;

        saved = {};
        ASSERT_EQ (state->save (instance, storeValue, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                host.instanceFeatures()),
                   LV2_STATE_SUCCESS);
        EXPECT_FALSE (saved.values.empty());
        descriptor->deactivate (instance);
        descriptor->cleanup (instance);
    }

    EXPECT_TRUE (passedThrough) << "the output differs from the input";
    // The tone and the moving A4 change what the view shows: the audio
    // thread asked for redraws, each inside the runs checked.
    EXPECT_GT (host.redrawRequests.load(), 0);
    EXPECT_GT (renders, 0);
    std::printf ("LV2: %ld redraw requests from the audio thread, %d renders beside it\n", host.redrawRequests.load(),
                 renders);
    findings.expectRealtimeSafe ("LV2");
}

TEST (RealtimeHost, Lv2EditorsOpenAndCloseWhileAudioRuns)
{
    Lv2EditorHost lv2 (editorWidth + 160, editorHeight + 200);
    if (! lv2.window.isOpen())
        GTEST_SKIP() << noDisplay;
    const int xErrors = HostWindow::errorCount();

    ASSERT_NO_FATAL_FAILURE (lv2.load());
    auto& host = lv2.host;

    // The editor comes from the same library, under the URI ui.ttl describes.
    EXPECT_NE (host.bundleText ("ui.ttl").find ("<" + std::string (host.ui->URI) + ">"), std::string::npos);

    Findings findings { lv2LocksPerProcessCall };
    auto& audio = *lv2.audio;
    lv2.activate();

    // A patch:Set of A4 as the plug-in's output port would carry it.
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &host.map);
    alignas (8) uint8_t a4Event[128] {};
    lv2_atom_forge_set_buffer (&forge, a4Event, sizeof (a4Event));
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object (&forge, &object, 0, host.urid (LV2_PATCH__Set));
    lv2_atom_forge_key (&forge, host.urid (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, host.urid (host.a4Uri.c_str()));
    lv2_atom_forge_key (&forge, host.urid (LV2_PATCH__value));
    lv2_atom_forge_float (&forge, 442.0f);
    lv2_atom_forge_pop (&forge, &object);
    const auto* a4Atom = reinterpret_cast<const LV2_Atom*> (a4Event);

    int fewestColours = 256;

    {
        AudioThread audioThread (findings, [&] (int n) { audio.run (n, findings); });

        // This thread is the host's GUI thread: it makes each editor, calls
        // its idle function (the framework's message loop runs there) and
        // destroys it.
        for (int cycle = 0; cycle < editorCycles; ++cycle)
        {
            SCOPED_TRACE ("editor " + std::to_string (cycle + 1));
            Lv2Editor editor (lv2);
            ASSERT_NE (editor.handle, nullptr);
            EXPECT_NE (editor.widget, nullptr);
            EXPECT_EQ (editor.features.requested, std::make_pair (editorWidth, editorHeight));

            host.ui->port_event (editor.handle, (uint32_t) host.atomOut, lv2_atom_total_size (a4Atom),
                                 host.urid (LV2_ATOM__eventTransfer), a4Atom);

            const auto colours = pumpUntilPainted (lv2.window, editorWidth, editorHeight,
                                                   std::chrono::milliseconds (200), [&] { editor.idleOnce(); });
            EXPECT_GE (colours, paintedColours) << "the editor did not paint into the window";
            fewestColours = std::min (fewestColours, colours);

            editor.close();
            EXPECT_TRUE (
                pumpUntilBlank (lv2.window, [] { std::this_thread::sleep_for (std::chrono::milliseconds (5)); }))
                << "the editor's window outlived it";
        }
    }

    EXPECT_EQ (lv2.writes, 0) << "the editor wrote to a port; it talks to the processor directly";
    EXPECT_TRUE (audio.passedThrough) << "the output differs from the input";
    EXPECT_EQ (HostWindow::errorCount(), xErrors) << "X errors, the last: " << HostWindow::lastError();
    std::printf ("LV2 editors: %d opened and closed, each painted with at least %d colours\n", editorCycles,
                 fewestColours);
    findings.expectRealtimeSafe ("LV2 with editors");
}

TEST (RealtimeHost, Lv2HiddenEditorDoesNothing)
{
    Lv2EditorHost lv2 (editorWidth + 160, editorHeight + 200);
    if (! lv2.window.isOpen())
        GTEST_SKIP() << noDisplay;

    ASSERT_NO_FATAL_FAILURE (lv2.load());
    auto& window = lv2.window;

    Findings findings { lv2LocksPerProcessCall };
    lv2.activate();
    long hiddenPaints = -1, hiddenUpdates = -1;
    double seenShare = 0.0, hiddenShare = 0.0;

    {
        AudioThread audioThread (findings, [&] (int n) { lv2.audio->run (n, findings); });

        Lv2Editor editor (lv2);
        ASSERT_NE (editor.handle, nullptr);

        const auto pump = [&] { editor.idleOnce(); };
        EXPECT_GE (pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200), pump),
                   paintedColours);

        const auto seen = activityWhile (std::chrono::seconds (2), pump,
                                         [] { return editorPaints.load() > 0 && editorDisplayUpdates.load() > 0; });
        seenShare = guiThreadShare;
        EXPECT_GT (seen.first, 0) << "a seen editor with a tone playing did not paint";
        EXPECT_GT (seen.second, 0) << "a seen editor did no display work";

        window.setShown (false);
        pumpUntilQuiet (pump);
        std::tie (hiddenPaints, hiddenUpdates) = activityWhile (hiddenWatch, pump);
        hiddenShare = guiThreadShare;
        EXPECT_EQ (hiddenPaints, 0) << "paints while hidden";
        EXPECT_EQ (hiddenUpdates, 0) << "display updates while hidden";

        window.setShown (true);
        editorPaints = 0;
        EXPECT_GE (pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200), pump),
                   paintedColours)
            << "the editor did not paint when shown again";
        EXPECT_GT (editorPaints.load(), 0);

        editor.close();
    }

    std::printf ("LV2 editor: while hidden for %d s, %ld paints and %ld display updates; the host's GUI thread "
                 "used %.2f %% of a core (%.2f %% while seen with a tone)\n",
                 (int) hiddenWatch.count(), hiddenPaints, hiddenUpdates, 100.0 * hiddenShare, 100.0 * seenShare);
}

// Sizes as a host embedding the window (suil, for jalv and Ardour) reads and
// requests them: the window's size hints keep the true limits and the
// natural size through every resize, and a size forced past the limits
// shows the editor at its limit with the rest in the background colour.
TEST (RealtimeHost, Lv2EditorTellsItsLimitsAndKeepsThemWhateverSizeTheHostForces)
{
    Lv2EditorHost lv2 (1260, 1010);
    if (! lv2.window.isOpen())
        GTEST_SKIP() << noDisplay;

    ASSERT_NO_FATAL_FAILURE (lv2.load());
    auto& window = lv2.window;
    const auto* resize = static_cast<const LV2UI_Resize*> (lv2.host.uiExtensionData (LV2_UI__resize));
    ASSERT_NE (resize, nullptr);

    {
        Lv2Editor editor (lv2);
        ASSERT_NE (editor.handle, nullptr);
        const auto widget = editor.widget;

        const auto pump = [&] { editor.idleOnce(); };
        EXPECT_GE (pumpUntilPainted (window, editorWidth, editorHeight, std::chrono::milliseconds (200), pump),
                   paintedColours);
        keepScreenshot (window, "lv2-1-opened-640x400", 1260, 1010);

        // The host resizes as a user drags its frame: inwards twice, then
        // past the largest height. After each, the hints are the limits.
        struct Step
        {
            const char* name;
            int width, height;
        };

        for (const auto& step :
             { Step { "opened", 640, 400 }, Step { "dragged-in", 600, 380 }, Step { "smallest", 520, 340 },
               Step { "below-smallest", 400, 300 }, Step { "forced-1200x1000", 1200, 1000 } })
        {
            SCOPED_TRACE (step.name);
            resize->ui_resize (editor.handle, step.width, step.height);
            const auto size = std::make_pair (step.width, step.height);
            activityWhile (std::chrono::milliseconds (300), pump, [&] { return window.sizeOf (widget) == size; });

            EXPECT_EQ (window.sizeOf (widget), size);

            HostWindow::SizeHints hints;
            ASSERT_TRUE (window.sizeHintsOf (widget, hints));
            const auto limits = HostWindow::SizeHints::minSize | HostWindow::SizeHints::maxSize
                              | HostWindow::SizeHints::baseSize;
            EXPECT_EQ (hints.flags & limits, limits);
            EXPECT_EQ (std::make_pair (hints.minWidth, hints.minHeight), std::make_pair (520, 340));
            EXPECT_EQ (std::make_pair (hints.maxWidth, hints.maxHeight), std::make_pair (1400, 900));
            EXPECT_EQ (std::make_pair (hints.baseWidth, hints.baseHeight), std::make_pair (640, 400));
        }

        pumpUntil ([&] { return showsForcedSize (window); }, pump);
        keepScreenshot (window, "lv2-2-forced-1200x1000", 1260, 1010);
        expectForcedSizeShown (window);

        editor.close();
    }
}
