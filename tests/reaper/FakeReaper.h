// REAPER's side of the embedding, played by the tests: a host context that
// answers IReaperHostApplication, a track with two effect chains behind the
// TrackFX_* functions, and a bitmap of the test's own memory.
#pragma once

#include "plugin/ReaperInterfaces.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fakereaper
{
/** A track: identifiers of its normal and record-input chains, and a record
    of what the plug-in asked and showed. */
struct Track
{
    std::vector<std::string> chain, recordChain;
    std::optional<int> countOverride, recCountOverride; // counts to report instead of the sizes
    std::set<int> failingIndices;                       // the identifier query returns false
    std::set<int> unterminatedIndices;                  // fills all of the buffer, no zero byte
    std::vector<int> queried;
    std::vector<std::pair<int, int>> shown; // (index, flag)

    int count() const { return countOverride.value_or ((int) chain.size()); }
    int recCount() const { return recCountOverride.value_or ((int) recordChain.size()); }
};

inline Track& trackOf (reaper::MediaTrack* t)
{
    return *reinterpret_cast<Track*> (t);
}

inline int getCount (reaper::MediaTrack* t)
{
    return trackOf (t).count();
}
inline int getRecCount (reaper::MediaTrack* t)
{
    return trackOf (t).recCount();
}

inline bool getNamedConfigParm (reaper::MediaTrack* t, int fx, const char* name, char* buffer, int size)
{
    auto& track = trackOf (t);
    track.queried.push_back (fx);

    if (std::string (name) != "fx_ident" || buffer == nullptr || size <= 0 || track.failingIndices.count (fx) != 0)
        return false;

    const std::string* identifier = nullptr;

    if (fx >= 0 && fx < (int) track.chain.size())
        identifier = &track.chain[(size_t) fx];
    else if (fx >= reaper::recordInputFxOffset && fx - reaper::recordInputFxOffset < (int) track.recordChain.size())
        identifier = &track.recordChain[(size_t) (fx - reaper::recordInputFxOffset)];

    if (identifier == nullptr)
        return false;

    if (track.unterminatedIndices.count (fx) != 0)
    {
        // The identifier repeated over every byte of the buffer.
        for (int i = 0; i < size; ++i)
            buffer[i] = identifier->empty() ? 'x' : (*identifier)[(size_t) i % identifier->size()];

        return true;
    }

    std::strncpy (buffer, identifier->c_str(), (size_t) size - 1);
    buffer[size - 1] = 0;
    return true;
}

inline void show (reaper::MediaTrack* t, int index, int flag)
{
    trackOf (t).shown.emplace_back (index, flag);
}

/** The host context: the VST3 host application, and REAPER's extension of
    it unless `reaper` is false. Lives longer than every plug-in it serves;
    counts references but never frees itself. */
class Host final : public Steinberg::Vst::IHostApplication, public reaper::IReaperHostApplication
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;

        *obj = nullptr;

        if (is (iid, Steinberg::FUnknown_iid) || is (iid, Steinberg::Vst::IHostApplication_iid))
            *obj = static_cast<Steinberg::Vst::IHostApplication*> (this);
        else if (reaper && is (iid, reaper::IReaperHostApplication_iid))
            *obj = static_cast<reaper::IReaperHostApplication*> (this);

        if (*obj == nullptr)
            return Steinberg::kNoInterface;

        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return (Steinberg::uint32) ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return (Steinberg::uint32) --references; }

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        const char* text = "Stand-in REAPER";
        for (int i = 0;; ++i)
            if ((name[i] = (Steinberg::Vst::TChar) text[i]) == 0)
                break;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        if (obj != nullptr)
            *obj = nullptr;
        return Steinberg::kResultFalse;
    }

    void* PLUGIN_API getReaperApi (Steinberg::CStringA name) override
    {
        const std::string n = name != nullptr ? name : "";
        lookedUp.push_back (n);

        if (missingFunction == n)
            return nullptr;

        if (n == "TrackFX_GetCount")
            return reinterpret_cast<void*> (&getCount);
        if (n == "TrackFX_GetRecCount")
            return reinterpret_cast<void*> (&getRecCount);
        if (n == "TrackFX_GetNamedConfigParm")
            return reinterpret_cast<void*> (&getNamedConfigParm);
        if (n == "TrackFX_Show")
            return reinterpret_cast<void*> (&show);
        return nullptr;
    }

    void* PLUGIN_API getReaperParent (Steinberg::uint32 w) override
    {
        return w == 1 ? static_cast<void*> (track) : nullptr;
    }

    void* PLUGIN_API reaperExtended (Steinberg::uint32, void*, void*, void*) override { return nullptr; }

    bool reaper = true;
    Track* track = nullptr;
    std::string missingFunction;
    std::vector<std::string> lookedUp;
    int references = 1;

private:
    static bool is (const Steinberg::TUID a, const Steinberg::TUID b)
    {
        return a != nullptr && std::memcmp (a, b, 16) == 0;
    }
};

/** REAPER's bitmap over memory the test owns, with any size, row span,
    orientation and advisory scale; pixels outside the rows start as a
    sentinel so that stray writes show. */
class Bitmap final : public reaper::REAPER_FXEMBED_IBitmap
{
public:
    static constexpr unsigned int sentinel = 0x5a5a5a5au;

    static constexpr int sameAsWidth = std::numeric_limits<int>::min();

    /** The memory behind the pixels: one sentinel pixel past the rows, so
        that a write just past them shows without a sanitizer; or exactly the
        rows (one pixel when there are none, so the bits are never null), so
        that the address sanitizer catches the first pixel past them. */
    enum class Memory
    {
        sentinelAfter,
        exact
    };

    Bitmap (int w, int h, int span = sameAsWidth, bool isFlipped = false, std::intptr_t advisoryScale = 0,
            Memory memory = Memory::sentinelAfter)
        : width (w), height (h), rowSpan (span == sameAsWidth ? w : span), flipped (isFlipped), scale (advisoryScale)
    {
        const auto rows = (size_t) std::max (h, 0), columns = (size_t) std::max (rowSpan, std::max (w, 0));
        count = rows * columns;
        pixels.assign (memory == Memory::exact ? std::max<size_t> (count, 1) : count + 1, sentinel);
    }

    unsigned int* getBits() override { return nullBits ? nullptr : pixels.data(); }
    int getWidth() override { return width; }
    int getHeight() override { return height; }
    int getRowSpan() override { return rowSpan; }
    bool isFlipped() override { return flipped; }
    bool resize (int, int) override { return false; }
    std::intptr_t Extended (int id, void*) override { return id == reaper::getAdvisoryScaling ? scale : 0; }

    /** Pixel (x, y) as the view should appear, upright. */
    unsigned int at (int x, int y) const
    {
        const int row = flipped ? height - 1 - y : y;
        return pixels[(size_t) row * (size_t) rowSpan + (size_t) x];
    }

    /** After a paint that returned `painted`: every pixel of the rows opaque
        and the row padding untouched, or, when refused, nothing touched. */
    bool writtenAsPromised (bool painted) const
    {
        for (size_t i = 0; i < count; ++i)
        {
            const bool inRow = painted && (int) (i % (size_t) std::max (rowSpan, 1)) < width;

            if (inRow ? (pixels[i] >> 24) != 0xffu : pixels[i] != sentinel)
                return false;
        }

        return true;
    }

    int width, height, rowSpan;
    bool flipped;
    std::intptr_t scale;
    bool nullBits = false;
    size_t count = 0; // pixels of the rows and their padding
    std::vector<unsigned int> pixels;
};

/** A draw-info record as REAPER passes it; the view reads none of it. */
inline reaper::REAPER_FXEMBED_DrawInfo drawInfo (int w, int h)
{
    reaper::REAPER_FXEMBED_DrawInfo info {};
    info.context = 1;
    info.dpi = 256;
    info.width = w;
    info.height = h;
    return info;
}

template <typename T> Steinberg::TPtrInt asParm (T* p)
{
    return (Steinberg::TPtrInt) reinterpret_cast<std::uintptr_t> (p);
}
} // namespace fakereaper
