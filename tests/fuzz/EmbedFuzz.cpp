// REAPER driving the embedded view with a run of messages decoded from the
// input: any codes, and for the ones that carry pointers, well-formed records
// and bitmaps of any size, row span, orientation and advisory scale, as REAPER
// passes them; between messages, any published reading, history and A4, and
// either language, so that every layout of the paint runs. The view must
// never crash, leak or touch memory outside the bitmap's rows, must fill
// every pixel of a bitmap it accepts with an opaque colour, must leave
// REAPER's fields of the size hints alone, and a click must show at most the
// one instance on the fake track.
#include "model/LanguageSetting.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "reaper/FakeReaper.h"
#include "plugin/ReaperEmbed.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
void fail (const char* what, int msg)
{
    std::fprintf (stderr, "embed fuzz: %s (message 0x%x)\n", what, msg);
    std::abort();
}

// Bitmaps stay small enough that one paint under the sanitizers takes
// milliseconds: at most this many pixels, though a side may exceed the
// largest the view paints when the other side is short.
constexpr int maxFuzzPixels = 1 << 17;

namespace message = reaper::embedMessage;

// Paint twice, as it is the message with the most to get wrong.
constexpr int reaperCodes[] = { message::isSupported,
                                message::create,
                                message::destroy,
                                message::paint,
                                message::paint,
                                message::setCursor,
                                message::getMinMaxInfo,
                                message::mouseMove,
                                message::leftButtonDown,
                                message::leftButtonUp,
                                message::leftButtonDoubleClick,
                                message::rightButtonDown,
                                message::rightButtonUp,
                                message::rightButtonDoubleClick,
                                message::mouseWheel };

float anyFloat (FuzzedDataProvider& input)
{
    // Half the time a frequency the analyser could publish, in Hz, or a
    // confidence in 0..1; otherwise any bits: NaN, infinities, denormals.
    if (input.ConsumeBool())
        return input.ConsumeFloatingPointInRange (0.0f, 2100.0f);

    const auto bits = input.ConsumeIntegral<uint32_t>();
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void publishReadings (FuzzedDataProvider& input, OrvintalAudioProcessor& processor)
{
    auto& analyser = processor.analyser;
    const int entries = input.ConsumeIntegralInRange (0, 40);

    for (int i = 0; i < entries; ++i)
    {
        const float frequency = anyFloat (input);
        analyser.history.append (frequency, input.ConsumeFloatingPointInRange (0.0f, 1.0f));
    }

    analyser.reading.frequency.store (anyFloat (input));
    analyser.reading.confidence.store (input.ConsumeBool() ? input.ConsumeFloatingPointInRange (0.0f, 1.0f)
                                                           : anyFloat (input));
    *processor.a4 = input.ConsumeIntegralInRange (415, 466);
    useLanguage (Language (input.ConsumeBool()));
}

reaper::REAPER_FXEMBED_DrawInfo anyDrawInfo (FuzzedDataProvider& input)
{
    reaper::REAPER_FXEMBED_DrawInfo info {};
    info.context = input.ConsumeIntegral<int>();
    info.dpi = input.ConsumeIntegral<int>();
    info.mousewheelAmount = input.ConsumeIntegral<int>();
    info.width = input.ConsumeIntegral<int>();
    info.height = input.ConsumeIntegral<int>();
    info.mouseX = input.ConsumeIntegral<int>();
    info.mouseY = input.ConsumeIntegral<int>();
    info.flags = input.ConsumeIntegral<int>();
    return info;
}

void paint (FuzzedDataProvider& input, reaper::IReaperUIEmbedInterface& ui)
{
    int w = input.ConsumeIntegralInRange (-2, 1200);
    int h = input.ConsumeIntegralInRange (-2, 400);

    // Now and then one side past the largest the view paints.
    if (input.ConsumeIntegralInRange (0, 15) == 0)
        w = maxBitmapSide + input.ConsumeIntegralInRange (-1, 100);

    if (std::max (w, 1) > maxFuzzPixels / std::max (h, 1))
        h = maxFuzzPixels / std::max (w, 1);

    // Mostly the row plus some padding; now and then a span the view must refuse.
    // (narrower than the row, down to as far below zero as the row is wide).
    const int span = input.ConsumeIntegralInRange (0, 7) == 0
                       ? w - input.ConsumeIntegralInRange (1, 2 * std::abs (w) + 1)
                       : w + input.ConsumeIntegralInRange (0, 17);
    const bool flipped = input.ConsumeBool();
    const auto advisory = input.ConsumeBool() ? (std::intptr_t) input.ConsumeIntegralInRange (0, 1024)
                                              : input.ConsumeIntegral<std::intptr_t>();
    const bool nullBits = input.ConsumeIntegralInRange (0, 31) == 0;

    // Exactly the memory of the rows, so that the address sanitizer catches
    // the first pixel past them.
    fakereaper::Bitmap bitmap (w, h, span, flipped, advisory, fakereaper::Bitmap::Memory::exact);
    bitmap.nullBits = nullBits;
    auto info = anyDrawInfo (input);
    const auto result = ui.embed_message (reaper::embedMessage::paint, fakereaper::asParm (&bitmap),
                                          fakereaper::asParm (&info));

    const bool paintable = ! nullBits && w >= 1 && h >= 1 && w <= maxBitmapSide && h <= maxBitmapSide && span >= w;

    if (result != (paintable ? 1u : 0u))
        fail ("paint accepted a bitmap it cannot fill, or refused a good one", reaper::embedMessage::paint);

    if (! bitmap.writtenAsPromised (result == 1))
        fail ("paint left a pixel transparent or wrote outside the rows", reaper::embedMessage::paint);
}

void sizeHints (FuzzedDataProvider& input, reaper::IReaperUIEmbedInterface& ui)
{
    reaper::REAPER_FXEMBED_SizeHints hints;
    const auto before = input.ConsumeBytes<unsigned char> (sizeof (hints));
    std::memset (&hints, 0, sizeof (hints));
    if (! before.empty())
        std::memcpy (&hints, before.data(), before.size());
    const auto reapers = hints;

    if (ui.embed_message (reaper::embedMessage::getMinMaxInfo, 0, fakereaper::asParm (&hints)) != 1u)
        fail ("size hints not answered", reaper::embedMessage::getMinMaxInfo);

    if (hints.flags != reapers.flags || hints.dpi != reapers.dpi || hints.reserved[0] != reapers.reserved[0]
        || hints.reserved[1] != reapers.reserved[1] || hints.minWidth > hints.maxWidth
        || hints.minHeight > hints.maxHeight || hints.minWidth <= 0 || hints.minHeight <= 0)
        fail ("size hints wrong or REAPER's fields changed", reaper::embedMessage::getMinMaxInfo);
}

/** A track of up to four effects, some of them this plug-in, with names
    that may fill REAPER's whole buffer. */
void setUpTrack (FuzzedDataProvider& input, fakereaper::Track& track)
{
    for (auto* chain : { &track.chain, &track.recordChain })
        for (int i = input.ConsumeIntegralInRange (0, 2); i > 0; --i)
            chain->push_back (input.ConsumeBool() ? "VST3: ORVINTAL (Ostrevalo)"
                                                  : input.ConsumeRandomLengthString (64));

    if (input.ConsumeIntegralInRange (0, 7) == 0)
        track.countOverride = input.ConsumeIntegral<int>();

    if (input.ConsumeIntegralInRange (0, 7) == 0)
        track.unterminatedIndices.insert (input.ConsumeIntegralInRange (0, 1));
}

void click (FuzzedDataProvider& input, reaper::IReaperUIEmbedInterface& ui, ReaperEmbed& embed, int msg)
{
    fakereaper::Track track;
    fakereaper::Host host;
    host.reaper = input.ConsumeBool();
    host.track = input.ConsumeBool() ? &track : nullptr;
    setUpTrack (input, track);

    // REAPER's host context stays until the next connection; the fake one
    // lives only for this message, so the plug-in lets go of it after.
    embed.setIHostApplication (static_cast<Steinberg::Vst::IHostApplication*> (&host));
    auto info = anyDrawInfo (input);
    const auto result = ui.embed_message (msg, 0, fakereaper::asParm (&info));
    embed.setIHostApplication (nullptr);

    if (host.references != 1)
        fail ("the host context's references do not balance", msg);

    if (track.shown.size() > 1
        || (msg != reaper::embedMessage::leftButtonDown && (result != 0 || ! track.shown.empty())))
        fail ("a click showed more than one window, or another message answered", msg);

    if (! track.shown.empty())
    {
        // The floating window of an effect that is on the track.
        const auto [index, flag] = track.shown.front();
        const bool onTrack = (index >= 0 && index < (int) track.chain.size())
                          || (index >= reaper::recordInputFxOffset
                              && index - reaper::recordInputFxOffset < (int) track.recordChain.size());

        if (flag != 3 || ! onTrack)
            fail ("a click showed something other than an effect's window", msg);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Fonts and images, as REAPER's process has them; one processor for the
    // whole run, as REAPER keeps one instance through many paints. The
    // framework stays up until the process ends: its shut-down would run
    // after the static objects it cleans up are gone.
    [[maybe_unused]] static const auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static OrvintalAudioProcessor processor;
    auto& embed = *static_cast<ReaperEmbed*> (processor.getVST3ClientExtensions());
    auto& ui = embed.getEmbeddedUI();

    FuzzedDataProvider input (data, size);

    for (int messages = 0; messages < 16 && input.remaining_bytes() > 0; ++messages)
    {
        if (input.ConsumeBool())
            publishReadings (input, processor);

        // One of REAPER's codes, or any other.
        const int pick = input.ConsumeIntegralInRange (0, (int) std::size (reaperCodes));
        const int msg = pick < (int) std::size (reaperCodes) ? reaperCodes[pick] : input.ConsumeIntegral<int>();

        if (msg == message::paint)
            paint (input, ui);
        else if (msg == message::getMinMaxInfo)
            sizeHints (input, ui);
        else if (msg == message::isSupported)
        {
            if (ui.embed_message (msg, 0, 0) != 1u)
                fail ("not supported", msg);
        }
        else
            click (input, ui, embed, msg);
    }

    return 0;
}
