// A stand-in REAPER: loads the built VST3 bundle through its module entry
// and factory and makes component and edit controller as a host does (both
// through tests/hosts), hands them a host context that answers REAPER's
// host interface, feeds tones through IAudioProcessor::process and drives
// the embedded view through embed_message.
//
// What the bundle paints is compared byte for byte with what this program's
// own copy of the plug-in code paints after the same audio: the analysis is
// per sample and deterministic, so the two must agree exactly. The language
// comes from the settings file that main writes into a private HOME before
// the bundle is loaded (ORVINTAL_STANDIN_LANGUAGE=es for Spanish).
#include "ReaperTestSupport.h"
#include "hosts/Vst3Module.h"

#include "model/LanguageSetting.h"
#include "plugin/OrvintalAudioProcessor.h"
#include "support/Signals.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace reapertest;
using namespace Steinberg;
using fakereaper::asParm;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
bool expectEnglish = true;

/** The bundle, loaded once for the whole program. */
struct Module
{
    static testhosts::Vst3Module& get()
    {
        static testhosts::Vst3Module module (std::string (ORVINTAL_VST3_BUNDLE) + "/Contents/x86_64-linux/ORVINTAL.so");
        return module;
    }
};

/** One parameter change at the start of a block. */
class ParameterChange final : public Vst::IParameterChanges, public Vst::IParamValueQueue
{
public:
    ParameterChange (Vst::ParamID idToUse, Vst::ParamValue valueToUse) : id (idToUse), value (valueToUse) {}

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return index == 0 ? this : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override { return nullptr; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& v) override
    {
        if (index != 0)
            return kResultFalse;
        offset = 0;
        v = value;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }

private:
    Vst::ParamID id;
    Vst::ParamValue value;
};

/** One plug-in instance as a host holds it, with this program's own
    processor beside it that hears the same audio. */
struct Instance
{
    explicit Instance (fakereaper::Host& hostToUse)
        : host (hostToUse), vst3 (Module::get(), static_cast<Vst::IHostApplication*> (&host))
    {
        if (! vst3.isMade())
            return;

        a4Id = vst3.parameterTitled (u"A4 (Hz)").value_or (0);

        if (! vst3.start (sampleRate, blockSize))
            return;

        reference.prepareToPlay (sampleRate, blockSize);

        void* obj = nullptr;
        if (vst3.controller->queryInterface (reaper::IReaperUIEmbedInterface_iid, &obj) == kResultOk)
            embed = static_cast<reaper::IReaperUIEmbedInterface*> (obj);
    }

    ~Instance()
    {
        if (embed != nullptr)
            embed->release();
    }

    /** Seconds of a sine at frequency (0 for silence), in both channels,
        through the bundle and through the reference; A4 changes with the
        first block when given. */
    void play (double frequency, double seconds, int a4 = 0)
    {
        lastFrequency = frequency;
        std::array<float, blockSize> left {}, right {}, outLeft {}, outRight {};
        float* inputs[] = { left.data(), right.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        juce::AudioBuffer<float> referenceBuffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < (int) (seconds * sampleRate); done += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
                left[(size_t) i] = right[(size_t) i] = (float) test_signals::sineAtSample (frequency, (double) phase++,
                                                                                           sampleRate, 0.4);

            Vst::AudioBusBuffers in {}, out {};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = inputs;
            out.channelBuffers32 = outputs;

            const auto normalised = (a4 - 415) / 51.0;
            ParameterChange change (a4Id, normalised);

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in;
            data.outputs = &out;
            data.inputParameterChanges = a4 != 0 && done == 0 ? &change : nullptr;
            vst3.processor->process (data);

            if (data.inputParameterChanges != nullptr)
                reference.a4->setValueNotifyingHost ((float) normalised);

            referenceBuffer.copyFrom (0, 0, left.data(), blockSize);
            referenceBuffer.copyFrom (1, 0, right.data(), blockSize);
            reference.processBlock (referenceBuffer, midi);
        }
    }

    Steinberg::TPtrInt send (int msg, Steinberg::TPtrInt parm2, Steinberg::TPtrInt parm3) const
    {
        return embed->embed_message (msg, parm2, parm3);
    }

    Steinberg::TPtrInt paint (fakereaper::Bitmap& bitmap) const
    {
        auto info = fakereaper::drawInfo (bitmap.width, bitmap.height);
        return send (reaper::embedMessage::paint, asParm (&bitmap), asParm (&info));
    }

    /** The bundle's paint and the reference's paint of equal bitmaps. */
    testing::AssertionResult paintsLikeTheReference (int w, int h, int span, bool flipped, std::intptr_t scale)
    {
        // The host plays on between paints, as REAPER does while a track
        // sounds: the bundle's view counts a reading that no processing
        // renews for half a second as gone, while the reference's, in this
        // process, reads a clock that stands still.
        play (lastFrequency, 2.0 * blockSize / sampleRate);

        fakereaper::Bitmap bundle (w, h, span, flipped, scale), expected (w, h, span, flipped, scale);
        auto info = fakereaper::drawInfo (w, h);

        if (paint (bundle) != 1)
            return testing::AssertionFailure() << "the bundle refused to paint";

        auto* referenceView = static_cast<ReaperEmbed*> (reference.getVST3ClientExtensions());
        referenceView->getEmbeddedUI().embed_message (reaper::embedMessage::paint, asParm (&expected), asParm (&info));

        for (size_t i = 0; i < bundle.pixels.size(); ++i)
            if (bundle.pixels[i] != expected.pixels[i])
                return testing::AssertionFailure()
                    << "pixel " << i << " is " << std::hex << bundle.pixels[i] << ", expected " << expected.pixels[i];

        return testing::AssertionSuccess();
    }

    /** What the reference processor's view shows after one look, in the
        language the bundle is expected to read from the settings file. */
    ViewState referenceSnapshot() const
    {
        const auto& tuner = reference.tuner;
        TunerReading now;
        now.frequency = tuner.analyser.reading.frequency.load();
        now.confidence = tuner.analyser.reading.confidence.load();
        now.displayFrequency = findDisplayFrequency (tuner.analyser);
        now.a4 = tuner.a4.load();
        now.english = expectEnglish;
        return nextViewState (now, ViewState {});
    }

    fakereaper::Host& host;
    testhosts::Vst3Instance vst3; // made, connected and started as REAPER does
    reaper::IReaperUIEmbedInterface* embed = nullptr;
    Vst::ParamID a4Id = 0;
    int64_t phase = 0;
    double lastFrequency = 0.0; // Hz, of the last play
    OrvintalAudioProcessor reference;
};

class StandInReaper : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (Module::get().error.empty()) << Module::get().error;
        ASSERT_NE (Module::get().factory, nullptr);
        host.track = &track;
        instance = std::make_unique<Instance> (host);
        ASSERT_TRUE (instance->vst3.isMade()) << instance->vst3.error;
        ASSERT_NE (instance->embed, nullptr) << "the controller does not offer the embedded view";
    }

    void TearDown() override { instance.reset(); }

    fakereaper::Track track;
    fakereaper::Host host;
    std::unique_ptr<Instance> instance;
};

double centsOf (const ViewState& s)
{
    return noteFromFrequency (s.shownFrequency, s.a4).cents;
}
} // namespace

TEST_F (StandInReaper, OffersTheViewOnlyFromTheController)
{
    EXPECT_EQ (instance->send (reaper::embedMessage::isSupported, 0, 0), 1u);

    void* obj = &track;
    EXPECT_NE (instance->vst3.component->queryInterface (reaper::IReaperUIEmbedInterface_iid, &obj), kResultOk);

    // The framework hands the extensions the controller's host context.
    EXPECT_GE (host.references, 2);
}

TEST_F (StandInReaper, DashBeforeAnyAudio)
{
    EXPECT_EQ (instance->referenceSnapshot().shownFrequency, 0.0);

    for (const auto& [w, h] : { std::pair { 300, 60 }, { 100, 120 }, { 65, 80 }, { 200, 60 } })
        for (const std::intptr_t scale : { 0, 256, 512 })
            for (const bool flipped : { false, true })
                for (const int padding : { 0, 13 })
                    EXPECT_TRUE (instance->paintsLikeTheReference (w, h, w + padding, flipped, scale))
                        << w << " x " << h << " scale " << scale << (flipped ? " flipped" : "") << " padding "
                        << padding;
}

TEST_F (StandInReaper, LiveTonesInEveryLayout)
{
    struct Tone
    {
        const char* what;
        double cents;
        int a4;
        juce::Colour needle;
    };

    const Tone tones[] = {
        { "+25 cents: wide and tall, out of tune", 25.0, 440, ui::palette::sand },
        { "in tune at A4 = 442", 1200.0 * std::log2 (442.0 / 440.0), 442, ui::palette::turquoise },
        { "at the quarter tone", 50.0, 440, ui::palette::sand },
    };

    for (const auto& tone : tones)
    {
        SCOPED_TRACE (tone.what);
        instance->play (440.0 * std::pow (2.0, tone.cents / 1200.0), 1.0, tone.a4);

        // What the reference heard, so that the comparison means something.
        const auto snapshot = instance->referenceSnapshot();
        ASSERT_EQ (snapshot.stability, StabilityState::Stable);
        ASSERT_EQ (snapshot.a4, tone.a4);
        const auto cents = centsOf (snapshot);
        EXPECT_NEAR (std::abs (cents), std::abs (tone.cents - 1200.0 * std::log2 (tone.a4 / 440.0)), 1.0);

        for (const auto& [w, h] : { std::pair { 300, 60 }, { 100, 120 }, { 65, 80 }, { 200, 60 } })
            for (const std::intptr_t scale : { 0, 256, 512 })
                for (const bool flipped : { false, true })
                    EXPECT_TRUE (instance->paintsLikeTheReference (w, h, w + 9, flipped, scale))
                        << w << " x " << h << " scale " << scale << (flipped ? " flipped" : "");

        // The needle in the wide layout, in the row above the bar.
        fakereaper::Bitmap wide (300, 60);
        ASSERT_EQ (instance->paint (wide), 1u);
        EXPECT_EQ (wide.at ((int) std::floor (213.74 + juce::jlimit (-50.0, 50.0, cents) / 50.0 * 81.26), 46),
                   tone.needle.getARGB());
    }
}

TEST_F (StandInReaper, HeldNoteIsDimmedAfterTheToneStops)
{
    instance->play (220.0, 1.0);
    instance->play (0.0, 0.5);

    const auto snapshot = instance->referenceSnapshot();
    ASSERT_EQ (snapshot.stability, StabilityState::NoPitch);
    ASSERT_GT (snapshot.shownFrequency, 0.0);
    EXPECT_EQ (noteFromFrequency (snapshot.shownFrequency, 440).note, 57);

    EXPECT_TRUE (instance->paintsLikeTheReference (300, 60, 300, false, 0));
    EXPECT_TRUE (instance->paintsLikeTheReference (100, 120, 128, true, 512));

    fakereaper::Bitmap wide (300, 60);
    ASSERT_EQ (instance->paint (wide), 1u);
    EXPECT_EQ (wide.at ((int) std::floor (213.74 + centsOf (snapshot) / 50.0 * 81.26), 46),
               ui::palette::textDim.getARGB());
}

// A host that stops processing (a stopped transport, a bypassed track)
// leaves the last reading published: half a second later the bundle's view
// shows it held and dimmed, as after the tone stops, not as live.
TEST_F (StandInReaper, AReadingNoProcessingRenewsIsHeldAfterHalfASecond)
{
    instance->play (445.0, 1.0);
    const auto cents = centsOf (instance->referenceSnapshot());
    const int needleX = (int) std::floor (213.74 + cents / 50.0 * 81.26);

    fakereaper::Bitmap live (300, 60);
    ASSERT_EQ (instance->paint (live), 1u);
    EXPECT_EQ (live.at (needleX, 46), ui::palette::sand.getARGB()) << "not shown live right after processing";

    // The bundle's view reads the steady clock; any longer wait finds the same.
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    fakereaper::Bitmap stale (300, 60);
    ASSERT_EQ (instance->paint (stale), 1u);
    EXPECT_EQ (stale.at (needleX, 46), ui::palette::textDim.getARGB()) << "still shown live";

    // Processing again brings the live reading back.
    instance->play (445.0, 0.1);
    fakereaper::Bitmap again (300, 60);
    ASSERT_EQ (instance->paint (again), 1u);
    EXPECT_EQ (again.at (needleX, 46), ui::palette::sand.getARGB());
}

TEST_F (StandInReaper, LanguageComesFromTheSettingsFile)
{
    ASSERT_EQ (Language::current().isEnglish(), expectEnglish);
    instance->play (440.0, 1.0);

    auto snapshot = instance->referenceSnapshot();
    fakereaper::Bitmap bitmap (300, 60);
    ASSERT_EQ (instance->paint (bitmap), 1u);
    EXPECT_TRUE (bitmapMatches (bitmap, renderView (300, 60, 1.0f, snapshot)));

    snapshot.english = ! expectEnglish;
    EXPECT_FALSE (bitmapMatches (bitmap, renderView (300, 60, 1.0f, snapshot)));
}

TEST_F (StandInReaper, MessagesAndBadCalls)
{
    std::array<unsigned char, 40> hints;
    hints.fill (0xAB);
    ASSERT_EQ (instance->send (reaper::embedMessage::getMinMaxInfo, 0, asParm (hints.data())), 1u);
    reaper::REAPER_FXEMBED_SizeHints read;
    std::memcpy (&read, hints.data(), sizeof (read));
    EXPECT_EQ (std::vector<int> ({ read.preferredAspect, read.minimumAspect, read.minWidth, read.minHeight,
                                   read.maxWidth, read.maxHeight }),
               std::vector<int> ({ 0, 0, 40, 24, 1000, 1000 }));
    EXPECT_TRUE (std::all_of (hints.begin() + 8, hints.begin() + 24, [] (auto b) { return b == 0xAB; }));
    EXPECT_EQ (instance->send (reaper::embedMessage::getMinMaxInfo, 0, 0), 0u);

    auto untouched = [] (const fakereaper::Bitmap& b) {
        return std::all_of (b.pixels.begin(), b.pixels.end(),
                            [] (auto p) { return p == fakereaper::Bitmap::sentinel; });
    };

    auto info = fakereaper::drawInfo (300, 60);

    for (const auto& [w, h, span] :
         { std::tuple { 300, 60, 299 }, { 300, 60, -300 }, { 0, 60, 0 }, { 16385, 1, 16385 }, { 1, 16385, 1 } })
    {
        fakereaper::Bitmap bitmap (w, h, span);
        EXPECT_EQ (instance->paint (bitmap), 0u) << w << " x " << h << " span " << span;
        EXPECT_TRUE (untouched (bitmap));
    }

    fakereaper::Bitmap bitmap (300, 60);
    EXPECT_EQ (instance->send (reaper::embedMessage::paint, 0, asParm (&info)), 0u);
    EXPECT_EQ (instance->send (reaper::embedMessage::paint, asParm (&bitmap), 0), 0u);
    bitmap.nullBits = true;
    EXPECT_EQ (instance->paint (bitmap), 0u);
    EXPECT_TRUE (untouched (bitmap));

    // Mouse messages other than the left click, and unknown codes.
    for (const int msg : { 0x0001, 0x0002, 0x0020, 0x0200, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x020A, 0x1234, -7 })
        EXPECT_EQ (instance->send (msg, 0, asParm (&info)), 0u) << std::hex << msg;

    EXPECT_TRUE (track.queried.empty());
}

TEST_F (StandInReaper, ClickOpensTheWindowOfTheOnlyInstance)
{
    constexpr int rec = reaper::recordInputFxOffset;
    auto info = fakereaper::drawInfo (300, 60);
    auto click = [&] (const Instance& i) { return i.send (reaper::embedMessage::leftButtonDown, 0, asParm (&info)); };

    // This plug-in as the third effect of the record-input chain.
    track.chain = { "VST3: ReaEQ (Cockos)" };
    track.recordChain = { "VST3: ReaComp (Cockos)", "JS: utility", "VST3: ORVINTAL (Ostrevalo)" };
    EXPECT_EQ (click (*instance), 1u);
    EXPECT_EQ (track.queried, std::vector<int> ({ 0, rec, rec + 1, rec + 2 }));
    EXPECT_EQ (track.shown, (std::vector<std::pair<int, int>> { { rec + 2, 3 } }));

    // A second instance on the same track: neither click shows anything.
    Instance second (host);
    ASSERT_NE (second.embed, nullptr);
    track.shown.clear();
    track.chain.push_back ("vst3: orvintal (ostrevalo)");
    EXPECT_EQ (click (*instance), 1u);
    EXPECT_EQ (click (second), 1u);
    EXPECT_TRUE (track.shown.empty());

    // One left, named in lower case, after an identifier that fills the
    // whole buffer without a terminating zero, and counts reported negative.
    track.chain = { "VST3: ReaEQ (Cockos)", "vst3: orvintal" };
    track.recordChain.clear();
    track.unterminatedIndices = { 0 };
    track.recCountOverride = -3;
    EXPECT_EQ (click (second), 1u);
    EXPECT_EQ (track.shown, (std::vector<std::pair<int, int>> { { 1, 3 } }));

    // A failing query, even after the match, shows nothing.
    track.shown.clear();
    track.chain.push_back ("VST3: ReaDelay (Cockos)");
    track.failingIndices = { 2 };
    EXPECT_EQ (click (second), 1u);
    EXPECT_TRUE (track.shown.empty());
}

TEST (StandInReaperElsewhere, ClickInAnotherHostDoesNothing)
{
    ASSERT_TRUE (Module::get().error.empty()) << Module::get().error;
    fakereaper::Track track;
    track.chain = { "VST3: ORVINTAL (Ostrevalo)" };
    fakereaper::Host host;
    host.reaper = false;
    host.track = &track;

    {
        Instance instance (host);
        ASSERT_NE (instance.embed, nullptr);
        auto info = fakereaper::drawInfo (300, 60);
        EXPECT_EQ (instance.send (reaper::embedMessage::leftButtonDown, 0, asParm (&info)), 1u);
        fakereaper::Bitmap bitmap (300, 60);
        EXPECT_EQ (instance.paint (bitmap), 1u);
    }

    EXPECT_TRUE (host.lookedUp.empty());
    EXPECT_TRUE (track.queried.empty());
}

int main (int argc, char** argv)
{
    // A private HOME holding the settings file, before the bundle reads it.
    const char* tmp = std::getenv ("TMPDIR");
    std::string home = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/orvintal-standin-XXXXXX";

    if (mkdtemp (home.data()) == nullptr)
        return 2;

    setenv ("HOME", home.c_str(), 1);
    const char* language = std::getenv ("ORVINTAL_STANDIN_LANGUAGE");
    expectEnglish = language == nullptr || std::string (language) != "es";

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto settings = juce::File (juce::String (home)).getChildFile ("Ostrevalo/Orvintal.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (
            juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lang\" val=\"")
            + (expectEnglish ? "1" : "0") + "\"/>\n</PROPERTIES>\n");

        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
