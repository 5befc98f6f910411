// Ardour's inline display for the LV2 plug-in: the compact tuner that the
// host draws inside its mixer strip and processor box, the host's redraw
// request from the audio thread, and the instances the LV2 entry points
// (Lv2Entry.cpp) find by the framework's handle.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include "model/ViewState.h"

#include <atomic>
#include <cstdint>
#include <type_traits>

class OrvintalAudioProcessor;
class TunerState;

namespace lv2inline
{
/** The extension data the plug-in offers, and the host's optional feature. */
inline constexpr const char* interfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* queueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

/** The picture handed to the host: premultiplied ARGB32 pixels in native
    byte order, rows stride bytes apart. */
struct ImageSurface
{
    unsigned char* data;
    int width;
    int height;
    int stride;
};

/** The extension data: the host calls render on its GUI thread with the width
    it has and the most height it allows; the surface stays valid until the
    next call. A null result draws nothing. */
struct Interface
{
    ImageSurface* (*render) (void* instance, uint32_t width, uint32_t maxHeight);
};

/** The host's feature: queueDraw (handle) asks for a render soon; it may be
    called from the audio thread. */
struct QueueDraw
{
    void* handle;
    void (*queueDraw) (void* handle);
};

static_assert (std::is_standard_layout_v<
                   ImageSurface> && std::is_standard_layout_v<Interface> && std::is_standard_layout_v<QueueDraw>);

/** Ardour's strips are about 80 to 120 px wide: the redraw requests follow
    what moves at a width in that range. */
inline constexpr int typicalWidth = 90;

/** Largest side, in pixels, of the picture render draws. */
inline constexpr int maxSide = 16384;

/** The host hears of changes at most this often, per second of audio. */
inline constexpr int maxDrawsPerSecond = 30;

/** Height in pixels of the picture at a width the host gives, at most
    maxHeight: one line with the note below 66 px (the view's compact form),
    the note over the cents over the bar up to 150 px, and the note beside the
    cents and the bar from there. 0 when either is 0. */
int heightForWidth (int width, int maxHeight) noexcept;

/** Width in pixels, centred in the host's width, over which the view is
    drawn at a height: the host's width, except where the host's height
    limit would turn a strip's note-over-bar form into the side-by-side one
    (whose cents do not fit a strip): then the widest the note-over-bar form
    allows at that height, or the note alone where even that is too low. */
int drawingWidth (int width, int height) noexcept;

/** What the view shows, to the precision a host's redraw is worth: the
    dash or a note, its colours, the needle's pixel at typicalWidth, and the
    language of the note's name. */
struct ViewKey
{
    int note = -1; // -1: the dash
    int needlePixel = 0;
    int accentColour = 0; // 0 dimmed (held), 1 in tune, 2 out of tune or unstable
    bool held = false;
    bool english = true;

    bool operator== (const ViewKey& other) const noexcept
    {
        return note == other.note && needlePixel == other.needlePixel && accentColour == other.accentColour
            && held == other.held && english == other.english;
    }

    bool operator!= (const ViewKey& other) const noexcept { return ! operator== (other); }
};

/** [any thread] The key of what a view shows; allocates nothing. */
ViewKey viewKeyOf (const ViewState& shown) noexcept;

/** One plug-in instance's inline display. */
class InlineDisplay
{
public:
    /** hostQueueDraw may be null (the host did not offer the feature): then
        nothing is ever requested. */
    InlineDisplay (const TunerState& tuner, const QueueDraw* hostQueueDraw, double sampleRate) noexcept;

    /** [audio thread, after the framework's run] Asks the host for a redraw
        when what the view shows has changed, at most maxDrawsPerSecond per
        second of audio; a change that comes too soon is asked for once the
        interval has passed. No heap, no lock, no system call. */
    void afterRun (uint32_t numSamples) noexcept;

    /** [host's GUI thread] Draws the view at the width given into an image
        kept between calls (made anew only when the size changes), through
        the paint lock. Null for a width or height of 0. */
    ImageSurface* render (uint32_t width, uint32_t maxHeight);

private:
    const TunerState* tuner;
    QueueDraw queueDraw { nullptr, nullptr };
    int64_t samplesBetweenDraws;
    int64_t samplesSinceDraw;
    ViewKey lastRequested;
    bool requestedOnce = false;

    juce::Image image;
    ImageSurface surface { nullptr, 0, 0, 0 };
    ReadingFreshness freshness; // as render sees the reading

    JUCE_DECLARE_NON_COPYABLE (InlineDisplay)
};

/** [the framework's processor construction] Hands the processor being
    constructed to the instantiate running on this thread, if one waits for
    it (ConstructionCapture); otherwise does nothing. */
void noteConstructedProcessor (OrvintalAudioProcessor& processor) noexcept;

/** While it lives, the first processor constructed on this thread is kept
    for get(). */
class ConstructionCapture
{
public:
    ConstructionCapture() noexcept;
    ~ConstructionCapture();
    OrvintalAudioProcessor* get() const noexcept { return captured; }

private:
    friend void noteConstructedProcessor (OrvintalAudioProcessor&) noexcept;
    OrvintalAudioProcessor* captured = nullptr;
    ConstructionCapture* previous;

    JUCE_DECLARE_NON_COPYABLE (ConstructionCapture)
};

/** The instances by the framework's handle, in a table of fixed size that
    the audio thread reads without locks. Adding and removing happen on
    the host's instantiate and cleanup, never during a run of the same
    handle. */
namespace registry
{
/** Most instances with an inline display in one process. */
inline constexpr int capacity = 4096;

/** False when the table is full: that instance has no inline display. */
bool add (void* handle, InlineDisplay* display) noexcept;

/** [any thread] Null for a handle not added. */
InlineDisplay* find (void* handle) noexcept;

/** Takes the handle out and returns its display (null if none). */
InlineDisplay* remove (void* handle) noexcept;
} // namespace registry
} // namespace lv2inline
