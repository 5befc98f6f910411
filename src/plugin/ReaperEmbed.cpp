#include "plugin/ReaperEmbed.h"

#include "paint/CompactView.h"
#include "paint/PaintLock.h"
#include "paint/Palette.h"

#include <cstring>
#include <functional>
#include <limits>
#include <mutex>

namespace
{
// REAPER's advisory scale is 24.8 fixed point. Anything above 64 (6400 %) is
// taken as 64: a larger one would only turn the drawing's fonts and
// rectangles into coordinates the rasteriser cannot represent.
constexpr std::intptr_t maxAdvisoryScale = 64 * 256;

bool iidIs (const Steinberg::TUID iid, const Steinberg::TUID wanted) noexcept
{
    return iid != nullptr && std::memcmp (iid, wanted, sizeof (Steinberg::TUID)) == 0;
}

/** True when the zero-terminated text contains "ORVINTAL" in any letter
    case. Compared byte by byte, without decoding: an effect identifier need
    not be UTF-8 (a path, say), and the framework's UTF-8 decoder writes past
    the string it allocates when a byte it cannot decode (a lone 0x80) comes
    before the end. No byte of a multi-byte UTF-8 sequence is below 0x80, so
    none can match a letter of the name. */
bool namesThisPlugin (const char* text) noexcept
{
    constexpr char name[] = "orvintal";

    for (; *text != 0; ++text)
    {
        size_t i = 0;

        // Stops at the text's terminating zero, which matches no letter.
        while (name[i] != 0 && (text[i] >= 'A' && text[i] <= 'Z' ? text[i] - 'A' + 'a' : text[i]) == name[i])
            ++i;

        if (name[i] == 0)
            return true;
    }

    return false;
}

} // namespace

int paintEmbeddedView (reaper::REAPER_FXEMBED_IBitmap& bitmap, const ViewState& shown)
{
    const int w = bitmap.getWidth();
    const int h = bitmap.getHeight();
    auto* const bits = bitmap.getBits();

    if (bits == nullptr || w <= 0 || h <= 0 || w > maxBitmapSide || h > maxBitmapSide)
        return 0;

    // A row span narrower than a row would make rows overlap or, when
    // negative, write before the buffer.
    const int rowSpan = bitmap.getRowSpan();

    if (rowSpan < w)
        return 0;

    const bool flipped = bitmap.isFlipped();
    const auto advisory = juce::jmin (bitmap.Extended (reaper::getAdvisoryScaling, nullptr), maxAdvisoryScale);
    const float scale = advisory > 0 ? (float) advisory * (1.0f / 256.0f) : 1.0f;

    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

    {
        juce::Graphics g (image);
        const ui::LockedGraphics locked (g);
        // The whole image first, in pixels: where w / scale rounds down, the
        // logical area stops short of the last pixels, which must be opaque too.
        g.fillAll (ui::palette::background);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintCompactView (locked, { juce::roundToInt ((float) w / scale), juce::roundToInt ((float) h / scale) },
                          shown);
    }

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) w * sizeof (unsigned int);

    for (int y = 0; y < h; ++y)
    {
        const auto row = (std::ptrdiff_t) (flipped ? h - 1 - y : y);
        std::memcpy (bits + row * (std::ptrdiff_t) rowSpan, pixels.getLinePointer (y), rowBytes);
    }

    return 1;
}

//==============================================================================
ReaperEmbed::ReaperEmbed (const TunerState& tunerToShow) : tuner (tunerToShow) {}

ReaperEmbed::~ReaperEmbed()
{
    // The host-application query added a reference that this object owns.
    if (auto* host = reaperHost.exchange (nullptr))
        host->release();
}

int32_t ReaperEmbed::queryIEditController (const Steinberg::TUID iid, void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;

    if (iidIs (iid, reaper::IReaperUIEmbedInterface_iid))
    {
        // The wrapper adds no reference of its own to what it is handed.
        embeddedUI.addRef();
        *obj = static_cast<reaper::IReaperUIEmbedInterface*> (&embeddedUI);
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

void ReaperEmbed::setIHostApplication (Steinberg::FUnknown* host)
{
    if (auto* previous = reaperHost.exchange (nullptr))
        previous->release();

    void* found = nullptr;

    if (host != nullptr && host->queryInterface (reaper::IReaperHostApplication_iid, &found) == Steinberg::kResultOk)
        reaperHost.store (static_cast<reaper::IReaperHostApplication*> (found));
}

int ReaperEmbed::paint (reaper::REAPER_FXEMBED_IBitmap& bitmap)
{
    // One look, with nothing shown before: the live reading or the held note
    // as it is, never smoothed, and a dash when there is neither. A reading
    // that no processing has renewed for a while is no live one.
    return paintEmbeddedView (bitmap, nextViewState (readTuner (tuner, freshness.isFresh (tuner)), ViewState {}));
}

void ReaperEmbed::openPluginWindow()
{
    auto* const host = reaperHost.load();

    if (host == nullptr)
        return;

    auto* const track = static_cast<reaper::MediaTrack*> (host->getReaperParent (1));

    if (track == nullptr)
        return;

    const auto getCount = reinterpret_cast<reaper::TrackFX_GetCount> (host->getReaperApi ("TrackFX_GetCount"));
    const auto getRecCount = reinterpret_cast<reaper::TrackFX_GetRecCount> (host->getReaperApi ("TrackFX_GetRecCount"));
    const auto getNamedConfigParm = reinterpret_cast<reaper::TrackFX_GetNamedConfigParm> (
        host->getReaperApi ("TrackFX_GetNamedConfigParm"));
    const auto show = reinterpret_cast<reaper::TrackFX_Show> (host->getReaperApi ("TrackFX_Show"));

    if (getCount == nullptr || getRecCount == nullptr || getNamedConfigParm == nullptr || show == nullptr)
        return;

    // 64-bit, so that two huge counts cannot overflow; negative counts are 0.
    const int64_t count = juce::jmax (0, getCount (track));
    const int64_t recCount = juce::jmax (0, getRecCount (track));
    const int64_t total = count + recCount;

    if (total <= 0)
        return;

    const std::function<bool (int, char*, int)> queryIdentifier =
        [&getNamedConfigParm, &track] (int index, char* buffer, int size)
    { return getNamedConfigParm (track, index, "fx_ident", buffer, size) && buffer[0] != 0; };

    int found = -1;
    int matches = 0;

    for (int64_t i = 0; i < total; ++i)
    {
        const int64_t index = i < count ? i : reaper::recordInputFxOffset + (i - count);

        if (index > std::numeric_limits<int>::max())
            return;

        char buffer[1024] = {};

        if (! queryIdentifier ((int) index, buffer, (int) sizeof (buffer)))
            return;

        // REAPER may fill the whole buffer without a terminating zero; the
        // search must never read past it.
        buffer[sizeof (buffer) - 1] = 0;

        if (namesThisPlugin (buffer))
        {
            ++matches;
            found = (int) index;
        }
    }

    if (matches == 1)
        show (track, found, 3);
}

//==============================================================================
Steinberg::tresult PLUGIN_API ReaperEmbed::EmbeddedUI::queryInterface (const Steinberg::TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return Steinberg::kInvalidArgument;

    if (iidIs (interfaceId, reaper::IReaperUIEmbedInterface_iid))
    {
        addRef();
        *obj = static_cast<reaper::IReaperUIEmbedInterface*> (this);
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API ReaperEmbed::EmbeddedUI::addRef()
{
    return (Steinberg::uint32) (refCount.fetch_add (1) + 1);
}

Steinberg::uint32 PLUGIN_API ReaperEmbed::EmbeddedUI::release()
{
    return (Steinberg::uint32) (refCount.fetch_sub (1) - 1);
}

Steinberg::TPtrInt ReaperEmbed::EmbeddedUI::embed_message (int msg, Steinberg::TPtrInt parm2, Steinberg::TPtrInt parm3)
{
    namespace message = reaper::embedMessage;

    // Nothing may be thrown back into REAPER.
    try
    {
        switch (msg)
        {
            case message::isSupported: return 1;

            case message::paint:
                if (parm2 == 0 || parm3 == 0)
                    return 0;

                return (Steinberg::TPtrInt) owner->paint (*reinterpret_cast<reaper::REAPER_FXEMBED_IBitmap*> (parm2));

            case message::getMinMaxInfo:
            {
                if (parm3 == 0)
                    return 0;

                // Flags, dpi and the reserved fields are REAPER's.
                auto* hints = reinterpret_cast<reaper::REAPER_FXEMBED_SizeHints*> (parm3);
                hints->preferredAspect = 0;
                hints->minimumAspect = 0;
                hints->minWidth = 40;
                hints->minHeight = 24;
                hints->maxWidth = 1000;
                hints->maxHeight = 1000;
                return 1;
            }

            case message::leftButtonDown: owner->openPluginWindow(); return 1;

            default: return 0;
        }
    }
    catch (...)
    {
        return msg == message::leftButtonDown ? 1 : 0;
    }
}
