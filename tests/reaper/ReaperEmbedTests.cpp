// The REAPER interfaces of the processor: identifiers, queries and counts,
// every message including bad ones, the copy into REAPER's bitmap, and the
// opening of the plug-in window through a fake track.
#include "ReaperTestSupport.h"

#include "model/LanguageSetting.h"
#include "paint/PaintLock.h"
#include "plugin/OrvintalAudioProcessor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace reapertest;
using fakereaper::asParm;

namespace
{
// The processor's VST3 extensions object is a ReaperEmbed; the cast relies on that.
ReaperEmbed& embedOf (OrvintalAudioProcessor& processor)
{
    return *static_cast<ReaperEmbed*> (processor.getVST3ClientExtensions());
}

// Delivers one message to the embedded view as REAPER would and returns its answer.
Steinberg::TPtrInt send (OrvintalAudioProcessor& processor, int msg, Steinberg::TPtrInt parm2, Steinberg::TPtrInt parm3)
{
    return embedOf (processor).getEmbeddedUI().embed_message (msg, parm2, parm3);
}

// True when no pixel was written, including the sentinel past the rows.
bool untouched (const fakereaper::Bitmap& bitmap)
{
    return std::all_of (bitmap.pixels.begin(), bitmap.pixels.end(),
                        [] (auto p) { return p == fakereaper::Bitmap::sentinel; });
}
} // namespace

TEST (ReaperInterfaces, IdentifiersLieInMemoryAsREAPERExpects)
{
    // The identifiers as raw bytes. memcmp checks each field's byte order, not only its value.
    const std::array<unsigned char, 16> embed { 0x04, 0x9B, 0xF9, 0xE7, 0xBC, 0x74, 0xEA, 0xD0,
                                                0xC4, 0x10, 0x1E, 0x86, 0x7F, 0x72, 0x59, 0x81 };
    const std::array<unsigned char, 16> host { 0x79, 0x65, 0x5E, 0x36, 0x77, 0xEE, 0x42, 0x67,
                                               0xA5, 0x73, 0xFE, 0xF7, 0x49, 0x12, 0xC2, 0x7C };

    EXPECT_EQ (std::memcmp (reaper::IReaperUIEmbedInterface_iid, embed.data(), 16), 0);
    EXPECT_EQ (std::memcmp (reaper::IReaperHostApplication_iid, host.data(), 16), 0);

    Steinberg::TUID fromObject;
    // The FUID object must convert to the same 16 bytes as the raw identifier.
    reaper::IReaperUIEmbedInterface::iid.toTUID (fromObject);
    EXPECT_EQ (std::memcmp (fromObject, embed.data(), 16), 0);
}

TEST (ReaperEmbedQueries, OneEmbeddedViewWhoseCountNeverFreesIt)
{
    OrvintalAudioProcessor processor;
    auto* extensions = processor.getVST3ClientExtensions();
    ASSERT_NE (extensions, nullptr);
    // The extensions object is created once and returned on every call.
    EXPECT_EQ (processor.getVST3ClientExtensions(), extensions);

    auto& ui = embedOf (processor).getEmbeddedUI();
    void* first = nullptr;
    void* second = nullptr;
    // Each successful query hands out the same view and adds a reference.
    EXPECT_EQ (extensions->queryIEditController (reaper::IReaperUIEmbedInterface_iid, &first), Steinberg::kResultOk);
    EXPECT_EQ (extensions->queryIEditController (reaper::IReaperUIEmbedInterface_iid, &second), Steinberg::kResultOk);
    EXPECT_EQ (first, static_cast<reaper::IReaperUIEmbedInterface*> (&ui));
    EXPECT_EQ (second, first);
    // One reference is held by the embed, plus one per query: 1 + 2 = 3.
    EXPECT_EQ (ui.getReferenceCount(), 3);

    EXPECT_EQ (ui.release(), 2u);
    EXPECT_EQ (ui.release(), 1u);
    EXPECT_EQ (ui.release(), 0u); // destroys nothing: the view still answers
    EXPECT_EQ (ui.embed_message (reaper::embedMessage::isSupported, 0, 0), 1u);
    // Counting back up from 0 works because the view lives as long as the processor.
    EXPECT_EQ (ui.addRef(), 1u);

    // Nothing else is answered, not even FUnknown.
    for (const auto* iid : { Steinberg::FUnknown_iid, reaper::IReaperHostApplication_iid })
    {
        // The out pointer starts non-null so the test can see a refused query clear it.
        void* obj = &processor;
        EXPECT_EQ (extensions->queryIEditController (iid, &obj), Steinberg::kNoInterface);
        EXPECT_EQ (obj, nullptr);
        obj = &processor;
        EXPECT_EQ (ui.queryInterface (iid, &obj), Steinberg::kNoInterface);
        EXPECT_EQ (obj, nullptr);
    }

    // A direct query also adds a reference, taking the count from 1 to 2.
    void* obj = nullptr;
    EXPECT_EQ (ui.queryInterface (reaper::IReaperUIEmbedInterface_iid, &obj), Steinberg::kResultOk);
    EXPECT_EQ (obj, first);
    EXPECT_EQ (ui.getReferenceCount(), 2);
    // A null out pointer is refused and takes no reference, so the count stays at 2.
    EXPECT_NE (ui.queryInterface (reaper::IReaperUIEmbedInterface_iid, nullptr), Steinberg::kResultOk);
    EXPECT_NE (extensions->queryIEditController (reaper::IReaperUIEmbedInterface_iid, nullptr), Steinberg::kResultOk);
    EXPECT_EQ (ui.getReferenceCount(), 2);
}

TEST (ReaperEmbedQueries, TheVST3WrapperFindsTheExtensionsTheWayItsFrameworkLooks)
{
    OrvintalAudioProcessor processor;
    juce::AudioProcessor& base = processor;
    // How the wrapper reaches the extensions depends on the framework's major version. Both
    // branches check that it reaches the same object.
    auto* cast = dynamic_cast<juce::VST3ClientExtensions*> (&base);

#if JUCE_MAJOR_VERSION >= 8
    // The wrapper asks the processor; the processor is not the extensions.
    EXPECT_EQ (cast, nullptr);
    // The call through the base class resolves to the processor's override.
    EXPECT_EQ (base.getVST3ClientExtensions(), processor.getVST3ClientExtensions());
#else
    // The wrapper casts the processor, which hands every call on.
    ASSERT_NE (cast, nullptr);
    void* obj = nullptr;
    EXPECT_EQ (cast->queryIEditController (reaper::IReaperUIEmbedInterface_iid, &obj), Steinberg::kResultOk);
    EXPECT_EQ (obj, static_cast<reaper::IReaperUIEmbedInterface*> (&embedOf (processor).getEmbeddedUI()));
    // The cast object also answers the wrapper's other queries.
    EXPECT_TRUE (cast->getPluginHasMainInput());

    fakereaper::Host host;
    // A REAPER host passed through the cast reaches the embed; passing null then drops it again.
    cast->setIHostApplication (static_cast<Steinberg::Vst::IHostApplication*> (&host));
    EXPECT_NE (embedOf (processor).getReaperHost(), nullptr);
    cast->setIHostApplication (nullptr);
#endif
}

TEST (ReaperEmbedQueries, KeepsREAPERsHostInterfaceAndItsReference)
{
    // Both hosts outlive the processor, and only the first answers REAPER's host interface.
    fakereaper::Host reaperHost, otherHost;
    otherHost.reaper = false;
    {
        OrvintalAudioProcessor processor;
        auto& embed = embedOf (processor);
        EXPECT_EQ (embed.getReaperHost(), nullptr);

        embed.setIHostApplication (static_cast<Steinberg::Vst::IHostApplication*> (&reaperHost));
        EXPECT_EQ (embed.getReaperHost(), static_cast<reaper::IReaperHostApplication*> (&reaperHost));
        // Keeping the host interface takes one reference: the 1 it starts with plus 1.
        EXPECT_EQ (reaperHost.references, 2);

        embed.setIHostApplication (static_cast<Steinberg::Vst::IHostApplication*> (&otherHost));
        // A host that is not REAPER replaces the old one, and the old one's reference is returned.
        EXPECT_EQ (embed.getReaperHost(), nullptr);
        EXPECT_EQ (reaperHost.references, 1);

        embed.setIHostApplication (nullptr);
        EXPECT_EQ (embed.getReaperHost(), nullptr);

        // Set again, so the processor's destruction has a reference to return.
        embed.setIHostApplication (static_cast<Steinberg::Vst::IHostApplication*> (&reaperHost));
        EXPECT_EQ (reaperHost.references, 2);
    }
    EXPECT_EQ (reaperHost.references, 1); // released with the processor
}

//==============================================================================
class ReaperMessages : public testing::Test
{
protected:
    void SetUp() override { useLanguage (Language::english()); }
    void TearDown() override { forgetLanguage(); }

    // Paints into the given bitmap with a draw-info record of the same size and returns the view's
    // answer.
    Steinberg::TPtrInt paint (fakereaper::Bitmap& bitmap)
    {
        auto info = fakereaper::drawInfo (bitmap.width, bitmap.height);
        return send (processor, reaper::embedMessage::paint, asParm (&bitmap), asParm (&info));
    }

    OrvintalAudioProcessor processor;
};

TEST_F (ReaperMessages, UnknownCodesDoNothing)
{
    // The support query answers 1, as a baseline for the codes that follow.
    EXPECT_EQ (send (processor, reaper::embedMessage::isSupported, 0, 0), 1u);

    fakereaper::Bitmap bitmap (40, 30);
    auto info = fakereaper::drawInfo (40, 30);

    // Codes the view does not handle, including a negative one and the largest int, must return 0
    // and leave the bitmap alone.
    for (const int msg :
         { 0x0001, 0x0002, 0x0010, 0x0020, 0x0200, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x020A, -1, 0x7fffffff })
    {
        EXPECT_EQ (send (processor, msg, asParm (&bitmap), asParm (&info)), 0u) << std::hex << msg;
        EXPECT_TRUE (untouched (bitmap));
    }
}

TEST_F (ReaperMessages, SizeHintsLeaveREAPERsFieldsAlone)
{
    // Filled with a marker byte so that any field written, or left alone, shows.
    std::array<unsigned char, 40> bytes;
    bytes.fill (0xAB);

    // The hints are written through the third parameter.
    ASSERT_EQ (send (processor, reaper::embedMessage::getMinMaxInfo, 0, asParm (bytes.data())), 1u);

    reaper::REAPER_FXEMBED_SizeHints hints;
    // memcpy reads the hints out without casting the byte buffer.
    std::memcpy (&hints, bytes.data(), sizeof (hints));
    EXPECT_EQ (hints.preferredAspect, 0);
    EXPECT_EQ (hints.minimumAspect, 0);
    EXPECT_EQ (hints.minWidth, 40);
    EXPECT_EQ (hints.minHeight, 24);
    EXPECT_EQ (hints.maxWidth, 1000);
    EXPECT_EQ (hints.maxHeight, 1000);

    // The 16 bytes from 8 to 23 must keep the marker: those fields are left to REAPER.
    for (size_t i = 8; i < 24; ++i)
        EXPECT_EQ (bytes[i], 0xAB) << "byte " << i;

    // With the buffer in the second parameter instead, the message is refused.
    EXPECT_EQ (send (processor, reaper::embedMessage::getMinMaxInfo, asParm (bytes.data()), 0), 0u);
}

TEST_F (ReaperMessages, BitmapsThatCannotBeFilledSafelyAreRefused)
{
    struct Case
    {
        const char* what;
        int w, h;
        int span = fakereaper::Bitmap::sameAsWidth;
        bool nullBits = false;
    };

    // Each bitmap has no pixels, no memory, a row span that cannot hold a row, or a side past
    // maxBitmapSide. Each must be refused with 0 and nothing written.
    const Case cases[] = {
        { "zero width", 0, 30 },
        { "zero height", 30, 0 },
        { "negative width", -5, 30, 10 },
        { "no pixels", 30, 30, fakereaper::Bitmap::sameAsWidth, true },
        { "row span narrower than a row", 30, 20, 29 },
        { "negative row span", 30, 20, -30 },
        { "zero row span", 30, 20, 0 },
        { "too wide", maxBitmapSide + 1, 1 },
        { "too high", 1, maxBitmapSide + 1 },
    };

    for (const auto& c : cases)
    {
        fakereaper::Bitmap bitmap (c.w, c.h, c.span);
        bitmap.nullBits = c.nullBits;
        EXPECT_EQ (paint (bitmap), 0u) << c.what;
        EXPECT_TRUE (untouched (bitmap)) << c.what;
    }

    fakereaper::Bitmap bitmap (40, 30);
    auto info = fakereaper::drawInfo (40, 30);
    // A null bitmap or a null draw-info record is refused as well.
    EXPECT_EQ (send (processor, reaper::embedMessage::paint, 0, asParm (&info)), 0u);
    EXPECT_EQ (send (processor, reaper::embedMessage::paint, asParm (&bitmap), 0), 0u);
    EXPECT_TRUE (untouched (bitmap));
}

TEST_F (ReaperMessages, PaintCopiesTheViewUprightIntoEveryBitmapLayout)
{
    processor.analyser.reading.frequency.store (frequencyAt (25.0));
    processor.analyser.reading.confidence.store (0.9f);
    const auto live = viewOf (StabilityState::Stable, frequencyAt (25.0), 440, true);

    // 5 sizes x 4 scales x 2 orientations x 2 paddings, 80 bitmaps in all.
    for (const auto& [w, h] : { std::pair { 300, 60 }, { 100, 120 }, { 65, 80 }, { 200, 60 }, { 299, 59 } })
        for (const std::intptr_t advisory :
             { (std::intptr_t) 0, (std::intptr_t) 256, (std::intptr_t) 384, (std::intptr_t) 512 })
            for (const bool flipped : { false, true })
                for (const int padding : { 0, 7 })
                {
                    SCOPED_TRACE (testing::Message() << w << " x " << h << ", scale " << advisory
                                                     << (flipped ? ", flipped" : "") << ", row span " << w + padding);
                    fakereaper::Bitmap bitmap (w, h, w + padding, flipped, advisory);
                    ASSERT_EQ (paint (bitmap), 1u);

                    // The advisory scale is in 256ths, with 0 meaning no advice. 384 gives 1.5, so
                    // 299 x 59 pixels become about 199.3 x 39.3 logical units.
                    const float scale = advisory > 0 ? (float) advisory / 256.0f : 1.0f;
                    // The copy must match the view rendered at that scale, upright in either
                    // orientation.
                    EXPECT_TRUE (bitmapMatches (bitmap, renderView (w, h, scale, live)));

                    // Every pixel REAPER gets is opaque, also where the
                    // logical size rounds short; the padding stays REAPER's.
                    for (int y = 0; y < h; ++y)
                    {
                        for (int x = 0; x < w; ++x)
                            ASSERT_EQ (bitmap.at (x, y) >> 24, 0xffu) << x << ", " << y;

                        // Padding columns are indexed as raw memory: row y starts at y x (w +
                        // padding) in either orientation.
                        for (int x = w; x < w + padding; ++x)
                            ASSERT_EQ (bitmap.pixels[(size_t) (y * (w + padding) + x)], fakereaper::Bitmap::sentinel);
                    }
                }
}

TEST_F (ReaperMessages, AbsurdScalesStillPaint)
{
    // Scales of 1/256, 2^40/256 and a negative value each still paint, and the last pixel comes
    // out opaque.
    for (const std::intptr_t advisory : { (std::intptr_t) 1, (std::intptr_t) 1 << 40, (std::intptr_t) -512 })
    {
        fakereaper::Bitmap bitmap (120, 40, fakereaper::Bitmap::sameAsWidth, false, advisory);
        EXPECT_EQ (paint (bitmap), 1u) << advisory;
        EXPECT_EQ (bitmap.at (119, 39) >> 24, 0xffu);
    }
}

TEST_F (ReaperMessages, PaintWaitsWhileAnotherViewPaints)
{
    // The editor holds the same lock for its paint.
    auto otherView = std::make_optional<ui::PaintLock>();
    // painting is set just before the paint call, and painted just after it returns.
    std::atomic<bool> painting { false }, painted { false };

    std::thread reaperThread (
        [&]
        {
            fakereaper::Bitmap bitmap (300, 60);
            painting = true;
            paint (bitmap);
            painted = true;
        });

    // Only a paint that has begun can show that it waits: a busy machine may
    // start the thread late. A paint that does not wait is done long before
    // the 200 ms are out.
    while (! painting.load())
        std::this_thread::yield();

    // Long enough for a paint that ignored the lock to finish.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_FALSE (painted.load());

    // The lock must be released before the join, or the thread would wait for ever.
    otherView.reset();
    reaperThread.join();
    EXPECT_TRUE (painted.load());
}

//==============================================================================
struct WindowCase
{
    const char* what;
    // The identifiers of the two chains, and optional counts to report in place of their sizes.
    std::vector<std::string> chain, recordChain;
    std::optional<int> count, recCount;
    // Indices whose query fails, and indices whose identifier fills the buffer with no zero byte.
    std::set<int> failing, unterminated;
    bool reaper = true;
    bool track = true;
    std::string missingFunction;
    // The indices the plug-in is expected to query, in order, and the (index, flag) pairs it is
    // expected to show.
    std::vector<int> queried;
    std::vector<std::pair<int, int>> shown;
};

TEST (ReaperOpenPluginWindow, FindsTheOnlyInstanceOnTheTrack)
{
    // Record-chain effects are addressed from this offset, so that chain's third effect is rec +
    // 2.
    constexpr int rec = reaper::recordInputFxOffset;
    const std::string self = "ORVINTAL.vst3";
    const std::string other = "ReaEQ";

    // The normal chain is queried first, then the record chain. A window opens only when exactly
    // one identifier matches, always with flag 3. An empty identifier or a failed query ends the
    // search with nothing shown, and a negative count skips that chain. Identifiers in lower case,
    // ones filling the whole buffer, or ones holding bytes that are not UTF-8 still match.
    const WindowCase cases[] = {
        { "third effect of the record chain",
          { other },
          { other, other, self },
          {},
          {},
          {},
          {},
          true,
          true,
          {},
          { 0, rec, rec + 1, rec + 2 },
          { { rec + 2, 3 } } },
        { "first of the normal chain", { self, other }, {}, {}, {}, {}, {}, true, true, {}, { 0, 1 }, { { 0, 3 } } },
        { "lower case",
          { other, "vst3: orvintal (ostrevalo)" },
          {},
          {},
          {},
          {},
          {},
          true,
          true,
          {},
          { 0, 1 },
          { { 1, 3 } } },
        { "two instances", { self, other }, { self }, {}, {}, {}, {}, true, true, {}, { 0, 1, rec }, {} },
        { "empty identifier before", { "", self }, {}, {}, {}, {}, {}, true, true, {}, { 0 }, {} },
        { "failing query after", { self, other }, {}, {}, {}, { 1 }, {}, true, true, {}, { 0, 1 }, {} },
        { "not on the track", { other }, { other }, {}, {}, {}, {}, true, true, {}, { 0, rec }, {} },
        { "negative counts are none", { other }, { self }, -4, {}, {}, {}, true, true, {}, { rec }, { { rec, 3 } } },
        { "both counts negative", { self }, {}, -1, -7, {}, {}, true, true, {}, {}, {} },
        { "no effects", {}, {}, {}, {}, {}, {}, true, true, {}, {}, {} },
        { "identifier filling the whole buffer",
          { other, self },
          {},
          {},
          {},
          {},
          { 1 },
          true,
          true,
          {},
          { 0, 1 },
          { { 1, 3 } } },
        { "whole buffer, not this plug-in",
          { other, self },
          {},
          {},
          {},
          {},
          { 0 },
          true,
          true,
          {},
          { 0, 1 },
          { { 1, 3 } } },
        // Bytes the framework's UTF-8 decoder once wrote past its string on.
        { "identifiers not UTF-8",
          { "\x80ReaEQ \xe9\xff", "\x80vst3: Orvintal \xc3" },
          {},
          {},
          {},
          {},
          {},
          true,
          true,
          {},
          { 0, 1 },
          { { 1, 3 } } },
        { "host is not REAPER", { self }, {}, {}, {}, {}, {}, false, true, {}, {}, {} },
        { "no parent track", { self }, {}, {}, {}, {}, {}, true, false, {}, {}, {} },
        { "no TrackFX_Show", { self }, {}, {}, {}, {}, {}, true, true, "TrackFX_Show", {}, {} },
        { "no TrackFX_GetRecCount", { self }, {}, {}, {}, {}, {}, true, true, "TrackFX_GetRecCount", {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fakereaper::Track track;
        track.chain = c.chain;
        track.recordChain = c.recordChain;
        track.countOverride = c.count;
        track.recCountOverride = c.recCount;
        track.failingIndices = c.failing;
        track.unterminatedIndices = c.unterminated;

        fakereaper::Host host;
        host.reaper = c.reaper;
        // Without a track, the host returns null for the parent.
        host.track = c.track ? &track : nullptr;
        host.missingFunction = c.missingFunction;

        OrvintalAudioProcessor processor;
        // The host is attached through the extensions before the click.
        processor.getVST3ClientExtensions()->setIHostApplication (
            static_cast<Steinberg::Vst::IHostApplication*> (&host));

        auto info = fakereaper::drawInfo (100, 40);
        // The click is answered with 1 whether or not a window opens.
        EXPECT_EQ (send (processor, reaper::embedMessage::leftButtonDown, 0, asParm (&info)), 1u);
        EXPECT_EQ (track.queried, c.queried);
        EXPECT_EQ (track.shown, c.shown);

        // Only a host that is not REAPER must not have been asked for any function; in the other
        // cases lookups may have happened.
        if (! c.reaper)
        {
            EXPECT_TRUE (host.lookedUp.empty());
        }
    }
}
