// The compact tuner that REAPER shows inside its track panel and mixer strip,
// and the plug-in's VST3 client extensions through which REAPER reaches it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include "model/TunerState.h"
#include "model/ViewState.h"
#include "plugin/ReaperInterfaces.h"

#include <atomic>

/** [holding nothing] Validates REAPER's bitmap, paints the compact view of
    shown into a private image at the bitmap's advisory scale and copies it
    into the bitmap. Returns 1, or 0 for a bitmap it cannot safely fill (no pixels, a
    side that is not 1 to maxBitmapSide, or a row span narrower than a row);
    then nothing is written. Holds the paint lock while it draws. */
int paintEmbeddedView (reaper::REAPER_FXEMBED_IBitmap& bitmap, const ViewState& shown);

/** Largest bitmap side, in pixels, that the view paints. */
inline constexpr int maxBitmapSide = 16384;

/** The processor's VST3 client extensions: offers REAPER the embedded view
    and keeps REAPER's host interface for opening the plug-in's window. */
class ReaperEmbed : public juce::VST3ClientExtensions
{
public:
    /** The view shows tuner; a click opens the plug-in's window through
        REAPER's own API, which the host connection hands over. */
    explicit ReaperEmbed (const TunerState& tuner);
    ~ReaperEmbed() override;

    /** Answers only the embedded-view interface, with a reference added. */
    int32_t queryIEditController (const Steinberg::TUID iid, void** obj) override;

    /** Keeps REAPER's host interface when the host is REAPER, else null. */
    void setIHostApplication (Steinberg::FUnknown* host) override;

    /** [REAPER's UI thread] Shows this plug-in's floating window when it is
        the only instance on its track; any failure does nothing. */
    void openPluginWindow();

    /** The interface handed to REAPER. Its count follows REAPER's
        convention but never frees it: it lives as long as its ReaperEmbed. */
    class EmbeddedUI final : public reaper::IReaperUIEmbedInterface
    {
    public:
        explicit EmbeddedUI (ReaperEmbed& ownerToUse) noexcept : owner (&ownerToUse) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override;
        Steinberg::uint32 PLUGIN_API release() override;
        Steinberg::TPtrInt embed_message (int msg, Steinberg::TPtrInt parm2, Steinberg::TPtrInt parm3) override;

        int getReferenceCount() const noexcept { return refCount.load(); }

    private:
        ReaperEmbed* owner;
        std::atomic<int32_t> refCount { 1 };

        JUCE_DECLARE_NON_COPYABLE (EmbeddedUI)
    };

    EmbeddedUI& getEmbeddedUI() noexcept { return embeddedUI; }
    reaper::IReaperHostApplication* getReaperHost() const noexcept { return reaperHost.load(); }

private:
    int paint (reaper::REAPER_FXEMBED_IBitmap& bitmap);

    const TunerState& tuner;
    ReadingFreshness freshness; // as REAPER's paints see the reading
    EmbeddedUI embeddedUI { *this };
    // Written by the host's connection, read by clicks on REAPER's UI thread.
    std::atomic<reaper::IReaperHostApplication*> reaperHost { nullptr };

    JUCE_DECLARE_NON_COPYABLE (ReaperEmbed)
};
