// REAPER's VST3 extension interfaces, the bitmap and records of its embedded
// effect view, and the codes they exchange: this project's own declarations,
// laid out to match what REAPER passes and calls on every platform.
#pragma once

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#pragma GCC diagnostic ignored "-Wextra-semi"
#endif

#include <pluginterfaces/base/funknown.h>

#include <cstddef>
#include <cstdint>

namespace reaper
{
/** Offered by REAPER through the host context that the plug-in receives.
    Slots 0 to 2 are FUnknown's; nothing may be added, not even a virtual
    destructor. */
class IReaperHostApplication : public Steinberg::FUnknown
{
public:
    /** The REAPER API function of that name, or null when REAPER has none. */
    virtual void* PLUGIN_API getReaperApi (Steinberg::CStringA funcname) = 0;

    /** 1: the parent track, 2: take, 3: project, 4: effect processor,
        5: the track's channel count. */
    virtual void* PLUGIN_API getReaperParent (Steinberg::uint32 w) = 0;

    /** Null when the call is not supported. */
    virtual void* PLUGIN_API reaperExtended (Steinberg::uint32 call, void* parm1, void* parm2, void* parm3) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID (IReaperHostApplication, 0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C)

/** Offered by the plug-in's edit controller; REAPER drives the embedded view
    through its one function. */
class IReaperUIEmbedInterface : public Steinberg::FUnknown
{
public:
    /** A plain member call: REAPER declares it without PLUGIN_API. The two
        parameters are pointers or integers, depending on the message. */
    virtual Steinberg::TPtrInt embed_message (int msg, Steinberg::TPtrInt parm2, Steinberg::TPtrInt parm3) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID (IReaperUIEmbedInterface, 0x049BF9E7, 0xBC74EAD0, 0xC4101E86, 0x7F725981)

/** REAPER's bitmap, passed with the paint message. It belongs to REAPER and
    is never deleted by the plug-in. A pixel is 0xAARRGGBB; pixel (x, y) is
    getBits()[y * getRowSpan() + x], rows bottom-up when isFlipped(). */
class REAPER_FXEMBED_IBitmap
{
public:
    virtual ~REAPER_FXEMBED_IBitmap() {}
    virtual unsigned int* getBits() = 0;
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getRowSpan() = 0; // in pixels, not bytes
    virtual bool isFlipped() { return false; }
    virtual bool resize (int w, int h) = 0;
    virtual void* getDC() { return nullptr; }
    virtual std::intptr_t Extended (int /*id*/, void* /*data*/) { return 0; }
};

/** Size hints, filled by the plug-in for the min/max-info message. Ten
    32-bit integers; aspect ratios are 16.16 fixed point, 0 for none. */
struct REAPER_FXEMBED_SizeHints
{
    int preferredAspect;
    int minimumAspect;
    int flags; // set by REAPER
    int dpi;   // set by REAPER
    int reserved[2];
    int minWidth;
    int minHeight;
    int maxWidth;
    int maxHeight;
};

/** What REAPER tells the view about the context of a message. */
struct REAPER_FXEMBED_DrawInfo
{
    int context; // 0 unknown, 1 track panel, 2 mixer
    int dpi;     // 24.8 fixed point
    int mousewheelAmount;
    double reserved1;
    int width;
    int height;
    int mouseX;
    int mouseY;
    int flags;
    int reserved2;
    void* spare[6];
};

/** Codes of embed_message. */
namespace embedMessage
{
inline constexpr int isSupported = 0x0000; // REAPER_FXEMBED_WM_IS_SUPPORTED
inline constexpr int create = 0x0001;
inline constexpr int destroy = 0x0002;
inline constexpr int paint = 0x000F; // parm2: bitmap, parm3: draw info
inline constexpr int setCursor = 0x0020;
inline constexpr int getMinMaxInfo = 0x0024; // parm3: size hints
inline constexpr int mouseMove = 0x0200;
inline constexpr int leftButtonDown = 0x0201;
inline constexpr int leftButtonUp = 0x0202;
inline constexpr int leftButtonDoubleClick = 0x0203;
inline constexpr int rightButtonDown = 0x0204;
inline constexpr int rightButtonUp = 0x0205;
inline constexpr int rightButtonDoubleClick = 0x0206;
inline constexpr int mouseWheel = 0x020A;
} // namespace embedMessage

/** Bitmap Extended() code: REAPER's advisory drawing scale, 24.8 fixed
    point (256 = 100 %), 0 or less when there is none. */
inline constexpr int getAdvisoryScaling = 0x2003;

/** REAPER's effect index of the i-th effect in a track's record-input chain. */
inline constexpr int recordInputFxOffset = 0x1000000;

/** Opaque REAPER track handle, and the API functions looked up by name. */
struct MediaTrack;
using TrackFX_GetCount = int (*) (MediaTrack* track);
using TrackFX_GetRecCount = int (*) (MediaTrack* track);
using TrackFX_GetNamedConfigParm = bool (*) (MediaTrack* track, int fx, const char* parmname, char* buf, int bufSize);
using TrackFX_Show = void (*) (MediaTrack* track, int index, int showFlag);

static_assert (sizeof (REAPER_FXEMBED_SizeHints) == 40);
static_assert (offsetof (REAPER_FXEMBED_SizeHints, flags) == 8);
static_assert (offsetof (REAPER_FXEMBED_SizeHints, minWidth) == 24);
static_assert (offsetof (REAPER_FXEMBED_SizeHints, maxHeight) == 36);

static_assert (offsetof (REAPER_FXEMBED_DrawInfo, dpi) == 4);
static_assert (offsetof (REAPER_FXEMBED_DrawInfo, mousewheelAmount) == 8);
static_assert (sizeof (void*) != 8 || offsetof (REAPER_FXEMBED_DrawInfo, reserved1) == 16);
static_assert (sizeof (void*) != 8 || offsetof (REAPER_FXEMBED_DrawInfo, width) == 24);
static_assert (sizeof (void*) != 8 || offsetof (REAPER_FXEMBED_DrawInfo, mouseY) == 36);
static_assert (sizeof (void*) != 8 || offsetof (REAPER_FXEMBED_DrawInfo, reserved2) == 44);
static_assert (sizeof (void*) != 8 || offsetof (REAPER_FXEMBED_DrawInfo, spare) == 48);
static_assert (sizeof (void*) != 8 || sizeof (REAPER_FXEMBED_DrawInfo) == 96);

static_assert (sizeof (Steinberg::TPtrInt) == sizeof (void*));
static_assert (sizeof (IReaperUIEmbedInterface) == sizeof (void*), "one vtable pointer, no data");
static_assert (sizeof (IReaperHostApplication) == sizeof (void*), "one vtable pointer, no data");
} // namespace reaper

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
