#include "plugin/Lv2InlineDisplay.h"

#include "model/TunerState.h"
#include "paint/CompactView.h"
#include "paint/PaintLock.h"
#include "paint/Palette.h"

#include <array>
#include <cmath>
#include <mutex>

namespace lv2inline
{
namespace
{
// Below the first width the view draws its compact form, the note alone
// (its other forms need 60 units inside the 3-unit margins); from the
// second, the cents and the bar fit beside the note.
constexpr int tallFromWidth = 66;
constexpr int wideFromWidth = 150;

/** [any thread] What the view shows now: like the REAPER view, one look at
    the tuner with nothing shown before (no smoothing, the dash until there
    is something to show), the reading counted as live only while fresh. The
    language was first read at instantiation, so on the audio thread this
    only loads published values. */
ViewState viewOf (const TunerState& tuner, bool fresh)
{
    return nextViewState (readTuner (tuner, fresh), ViewState {});
}
} // namespace

int heightForWidth (int width, int maxHeight) noexcept
{
    if (width <= 0 || maxHeight <= 0)
        return 0;

    // Compact: the note alone, in a 14-unit font (0.6 of the 24 inside the margins).
    int height = 30;

    if (width >= wideFromWidth)
        height = juce::jlimit (40, 72, juce::roundToInt ((float) width * 0.3f)); // stays wider than 1.6:1
    else if (width >= tallFromWidth)
        height = juce::roundToInt ((float) width * 0.75f); // stays narrower than 1.6:1

    return juce::jmin (height, maxHeight);
}

int drawingWidth (int width, int height) noexcept
{
    // The view lays a content of aw × ah out side by side once aw >= 1.6 ah.
    const float sideBySideFrom = 1.6f * (float) (height - 6) + 6.0f;

    if (width < tallFromWidth || width >= wideFromWidth || (float) width < sideBySideFrom)
        return width;

    // Too low for the note over the bar even narrowed: the note alone.
    return juce::jmax (tallFromWidth - 1, (int) std::ceil (sideBySideFrom) - 1);
}

ViewKey viewKeyOf (const ViewState& shown) noexcept
{
    ViewKey key;
    key.english = shown.english;

    if (! shown.hasNote())
        return key;

    key.note = shown.noteIndex;
    key.held = shown.isHeld();
    key.accentColour = key.held ? 0 : (shown.isInTune() ? 1 : 2);
    // The bar spans the content, the width less the 3-unit margins.
    key.needlePixel = juce::roundToInt (shown.meter() * (typicalWidth - 6) * 0.5);
    return key;
}

//==============================================================================
InlineDisplay::InlineDisplay (const TunerState& tunerToShow, const QueueDraw* hostQueueDraw, double sampleRate) noexcept
    : tuner (&tunerToShow),
      // A rate that is no rate (0, not a number) paces as 48 kHz would.
      samplesBetweenDraws ((int64_t) std::ceil ((sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0)
                                                / maxDrawsPerSecond)),
      samplesSinceDraw (samplesBetweenDraws)
{
    if (hostQueueDraw != nullptr && hostQueueDraw->queueDraw != nullptr)
        queueDraw = *hostQueueDraw;
}

void InlineDisplay::afterRun (uint32_t numSamples) noexcept
{
    if (queueDraw.queueDraw == nullptr)
        return;

    samplesSinceDraw = juce::jmin (samplesSinceDraw + (int64_t) numSamples, samplesBetweenDraws);

    if (samplesSinceDraw < samplesBetweenDraws)
        return;

    // Right after a run the reading is as fresh as it gets.
    const auto key = viewKeyOf (viewOf (*tuner, true));

    if (requestedOnce && key == lastRequested)
        return;

    lastRequested = key;
    requestedOnce = true;
    samplesSinceDraw = 0;
    queueDraw.queueDraw (queueDraw.handle);
}

ImageSurface* InlineDisplay::render (uint32_t width, uint32_t maxHeight)
{
    const int w = (int) juce::jmin (width, (uint32_t) maxSide);
    const int h = heightForWidth (w, (int) juce::jmin (maxHeight, (uint32_t) maxSide));

    if (w <= 0 || h <= 0)
        return nullptr;

    const auto shown = viewOf (*tuner, freshness.isFresh (*tuner));

    if (image.getWidth() != w || image.getHeight() != h)
        image = juce::Image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());

    {
        juce::Graphics g (image);
        const ui::LockedGraphics locked (g);
        g.fillAll (ui::palette::background);
        const int drawnWidth = drawingWidth (w, h);
        paintCompactView (locked, { (w - drawnWidth) / 2, 0, drawnWidth, h }, shown);
    }

    // A software image keeps its pixels where they are until it is replaced.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    surface = { pixels.data, w, h, pixels.lineStride };
    return &surface;
}

//==============================================================================
namespace
{
thread_local ConstructionCapture* waitingCapture = nullptr;
} // namespace

ConstructionCapture::ConstructionCapture() noexcept : previous (waitingCapture)
{
    waitingCapture = this;
}

ConstructionCapture::~ConstructionCapture()
{
    waitingCapture = previous;
}

void noteConstructedProcessor (OrvintalAudioProcessor& processor) noexcept
{
    if (auto* capture = waitingCapture; capture != nullptr && capture->captured == nullptr)
        capture->captured = &processor;
}

//==============================================================================
namespace registry
{
namespace
{
struct Slot
{
    std::atomic<void*> handle { nullptr };
    std::atomic<InlineDisplay*> display { nullptr };
};

std::array<Slot, capacity> slots;

// Marks a slot whose instance has gone: a search goes on past it, an add may
// take it.
char removedMark;
void* const removed = &removedMark;

size_t firstSlotOf (void* handle) noexcept
{
    // Fibonacci hashing of the address; its low bits are alignment.
    const auto bits = (uint64_t) reinterpret_cast<uintptr_t> (handle) >> 4;
    return (size_t) ((bits * 0x9e3779b97f4a7c15ull) >> 52) % capacity;
}
} // namespace

bool add (void* handle, InlineDisplay* display) noexcept
{
    if (handle == nullptr || handle == removed || display == nullptr)
        return false;

    for (size_t i = 0, at = firstSlotOf (handle); i < (size_t) capacity; ++i, at = (at + 1) % capacity)
    {
        for (void* seen : { (void*) nullptr, removed })
        {
            if (slots[at].handle.compare_exchange_strong (seen, handle))
            {
                slots[at].display.store (display);
                return true;
            }
        }
    }

    return false;
}

InlineDisplay* find (void* handle) noexcept
{
    if (handle == nullptr || handle == removed)
        return nullptr;

    for (size_t i = 0, at = firstSlotOf (handle); i < (size_t) capacity; ++i, at = (at + 1) % capacity)
    {
        void* const seen = slots[at].handle.load();

        if (seen == handle)
            return slots[at].display.load();

        if (seen == nullptr)
            return nullptr;
    }

    return nullptr;
}

InlineDisplay* remove (void* handle) noexcept
{
    if (handle == nullptr || handle == removed)
        return nullptr;

    for (size_t i = 0, at = firstSlotOf (handle); i < (size_t) capacity; ++i, at = (at + 1) % capacity)
    {
        void* const seen = slots[at].handle.load();

        if (seen == handle)
        {
            auto* display = slots[at].display.exchange (nullptr);
            slots[at].handle.store (removed);
            return display;
        }

        if (seen == nullptr)
            return nullptr;
    }

    return nullptr;
}
} // namespace registry
} // namespace lv2inline
