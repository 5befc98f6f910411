// Ardour's inline display, through the built LV2 bundle as lilv loads it:
// what the turtle declares, the pictures render draws at strip widths (read
// back at the pixels the view's layout defines), and the redraw requests the
// audio thread makes through a queue_draw feature of the test's own. Also the
// pieces of the display that need no host: heights, the view key and the
// table of instances.
#include <gtest/gtest.h>

#include "paint/Palette.h"
#include "plugin/Lv2InlineDisplay.h"
#include "support/Signals.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

/** URIDs for the instance, kept for the test's whole run. */
struct UridMap
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }
};

/** The host's side: the world with the built bundle loaded, and the features
    it gives each instance. */
struct Host
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    UridMap uridMap;
    LV2_URID_Map map { &uridMap, UridMap::map };
    const int32_t maxBlock = block, minBlock = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature { LV2_URID__map, &map }, optionsFeature { LV2_OPTIONS__options, options },
        boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    int draws = 0;
    lv2inline::QueueDraw queueDraw { this, [] (void* handle) { ++static_cast<Host*> (handle)->draws; } };
    LV2_Feature queueDrawFeature { lv2inline::queueDrawUri, &queueDraw };

    Host()
    {
        options[0] = { LV2_OPTIONS_INSTANCE,
                       0,
                       map.map (map.handle, LV2_BUF_SIZE__maxBlockLength),
                       sizeof (int32_t),
                       map.map (map.handle, LV2_ATOM__Int),
                       &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE,
                       0,
                       map.map (map.handle, LV2_BUF_SIZE__minBlockLength),
                       sizeof (int32_t),
                       map.map (map.handle, LV2_ATOM__Int),
                       &minBlock };

        auto* bundle = lilv_new_file_uri (world, nullptr, ORVINTAL_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);

        auto* uri = lilv_new_uri (world, ORVINTAL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Host() { lilv_world_free (world); }

    std::vector<const LV2_Feature*> features (bool withQueueDraw)
    {
        std::vector<const LV2_Feature*> list { &mapFeature, &optionsFeature, &boundedFeature };
        if (withQueueDraw)
            list.push_back (&queueDrawFeature);
        list.push_back (nullptr);
        return list;
    }
};

/** One instance with every port connected, fed block by block. */
struct Instance
{
    LilvInstance* instance = nullptr;
    const lv2inline::Interface* display = nullptr;
    std::vector<std::vector<float>> audio;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms; // 8-byte aligned sequences
    std::vector<bool> atomIsOutput;
    std::vector<int> inputAudio;
    long position = 0;
    test_signals::Oscillator oscillator { rate, test_signals::Oscillator::Wrap::modulo };
    LV2_URID chunk = 0, sequence = 0;

    Instance (Host& host, bool withQueueDraw)
    {
        const auto features = host.features (withQueueDraw);
        instance = lilv_plugin_instantiate (host.plugin, rate, features.data());
        if (instance == nullptr)
            return;

        chunk = host.map.map (host.map.handle, LV2_ATOM__Chunk);
        sequence = host.map.map (host.map.handle, LV2_ATOM__Sequence);

        auto* audioClass = lilv_new_uri (host.world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (host.world, LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri (host.world, LV2_CORE__InputPort);
        const auto ports = lilv_plugin_get_num_ports (host.plugin);
        audio.resize (ports);
        controls.resize (ports);
        atoms.resize (ports);
        atomIsOutput.resize (ports);

        for (uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (host.plugin, i);
            const bool input = lilv_port_is_a (host.plugin, port, inputClass);

            if (lilv_port_is_a (host.plugin, port, audioClass))
            {
                audio[i].assign (block, 0.0f);
                lilv_instance_connect_port (instance, i, audio[i].data());
                if (input)
                    inputAudio.push_back ((int) i);
            }
            else if (lilv_port_is_a (host.plugin, port, controlClass))
            {
                LilvNode* def = nullptr;
                lilv_port_get_range (host.plugin, port, &def, nullptr, nullptr);
                controls[i] = def != nullptr ? lilv_node_as_float (def) : 0.0f;
                lilv_node_free (def);
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else
            {
                atoms[i].assign (1024, 0);
                atomIsOutput[i] = ! input;
                lilv_instance_connect_port (instance, i, atoms[i].data());
            }
        }

        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (inputClass);

        display = static_cast<const lv2inline::Interface*> (
            lilv_instance_get_extension_data (instance, lv2inline::interfaceUri));
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    /** Runs seconds of a sine whose frequency in Hz the function gives at
        each second from the start of this call (0 Hz: silence). */
    template <typename Frequency> void feed (double seconds, Frequency frequencyAt)
    {
        const long blocks = (long) std::lround (seconds * rate / block);

        for (long b = 0; b < blocks; ++b)
        {
            for (int n = 0; n < block; ++n)
            {
                const double f = frequencyAt ((double) (b * block + n) / rate);
                if (f <= 0.0)
                    oscillator.reset();
                const float x = f > 0.0 ? (float) (0.5 * oscillator.advance (f)) : 0.0f;

                for (int port : inputAudio)
                    audio[(size_t) port][(size_t) n] = x;
            }

            for (size_t i = 0; i < atoms.size(); ++i)
            {
                if (atoms[i].empty())
                    continue;

                // Inputs get an empty sequence, outputs the whole capacity.
                auto* atom = reinterpret_cast<LV2_Atom_Sequence*> (atoms[i].data());
                atom->atom.size = atomIsOutput[i] ? (uint32_t) (atoms[i].size() * sizeof (uint64_t) - sizeof (LV2_Atom))
                                                  : (uint32_t) sizeof (LV2_Atom_Sequence_Body);
                atom->atom.type = atomIsOutput[i] ? chunk : sequence;
                atom->body = {};
            }

            lilv_instance_run (instance, block);
            position += block;
        }
    }

    void tone (double seconds, double hz)
    {
        feed (seconds, [hz] (double) { return hz; });
    }

    const lv2inline::ImageSurface* render (uint32_t width, uint32_t maxHeight)
    {
        return display->render (lilv_instance_get_handle (instance), width, maxHeight);
    }
};

/** The surface's pixel at (x, y) as 0xAARRGGBB; opaque pixels read as
    they were painted. */
uint32_t pixelAt (const lv2inline::ImageSurface& s, int x, int y)
{
    return *reinterpret_cast<const uint32_t*> (s.data + (size_t) y * (size_t) s.stride + (size_t) x * 4);
}

/** How many pixels of a region have exactly one colour. */
int countColour (const lv2inline::ImageSurface& s, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    area = area.getIntersection ({ 0, 0, s.width, s.height });
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += pixelAt (s, x, y) == colour.getARGB() ? 1 : 0;
    return count;
}

/** True when some pixel of the surface is not the background and every one
    is the background, the colour, or a blend of the two (anti-aliasing). */
bool onlyShadesOf (const lv2inline::ImageSurface& s, juce::Colour colour)
{
    const auto bg = ui::palette::background;
    bool any = false;

    for (int y = 0; y < s.height; ++y)
    {
        for (int x = 0; x < s.width; ++x)
        {
            const auto p = juce::Colour (pixelAt (s, x, y));
            if (p == bg)
                continue;

            any = true;
            const float amount = (float) (p.getRed() - bg.getRed()) / (float) (colour.getRed() - bg.getRed());
            const auto blend = bg.interpolatedWith (colour, amount);
            if (std::abs ((int) p.getGreen() - (int) blend.getGreen()) > 3
                || std::abs ((int) p.getBlue() - (int) blend.getBlue()) > 3)
                return false;
        }
    }

    return any;
}

/** Where the view's layout puts the bar and the note at a size (tall and
    wide forms; the compact form has neither bar nor cents). */
struct Layout
{
    bool compact = false;
    juce::Rectangle<float> bar, noteArea;
};

Layout layoutFor (int width, int height)
{
    Layout layout;
    const float aw = (float) (width - 6), ah = (float) (height - 6);

    if (width - 6 < 60 || height - 6 < 30)
    {
        layout.compact = true;
        layout.noteArea = { 3.0f, 3.0f, aw, ah };
    }
    else if (aw >= 1.6f * ah)
    {
        const float noteW = std::min (aw, std::min (2.4f * ah, 0.42f * aw));
        const float gap = std::min (aw - noteW, 4.0f);
        const float barH = std::min (ah, juce::jlimit (4.0f, 10.0f, 0.22f * ah));
        const float textW = aw - noteW - gap;
        layout.noteArea = { 3.0f, 3.0f, noteW, ah };
        layout.bar = { noteW + 3.0f + gap + 2.0f, ah + 3.0f - barH, textW - 4.0f, barH };
    }
    else
    {
        const float noteH = 0.5f * ah;
        const float rest = ah - noteH;
        const float barH = std::min (rest, juce::jlimit (4.0f, 10.0f, 0.18f * rest));
        layout.noteArea = { 3.0f, 3.0f, aw, noteH };
        layout.bar = { 3.0f, ah + 3.0f - barH, aw, barH };
    }

    return layout;
}

/** The pixel at the needle's centre for a deviation in cents. */
juce::Point<int> needlePixel (const Layout& layout, double cents)
{
    const auto t = (float) meterPosition (cents);
    return { (int) std::floor (layout.bar.getCentreX() + t * layout.bar.getWidth() * 0.5f),
             (int) std::floor (layout.bar.getCentreY()) };
}

constexpr uint32_t generousHeight = 400;

/** Strip widths with room to spare, and one as Ardour 7.3 gave it with its
    processor box short of room. */
struct Size
{
    uint32_t width, maxHeight;
};
constexpr Size sizes[] = {
    { 60, generousHeight }, { 90, generousHeight }, { 120, generousHeight }, { 200, generousHeight }, { 97, 61 }
};

/** The layout of a surface as render draws it: narrowed and centred where
    the height calls for it. */
Layout layoutOf (const lv2inline::ImageSurface& s)
{
    const int drawn = lv2inline::drawingWidth (s.width, s.height);
    auto layout = layoutFor (drawn, s.height);
    const auto offset = (float) ((s.width - drawn) / 2);
    layout.bar.translate (offset, 0.0f);
    layout.noteArea.translate (offset, 0.0f);
    return layout;
}

class InlineDisplayInHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE (host.plugin, nullptr) << "lilv does not find the plug-in in the bundle"; }

    Host host;
};
} // namespace

TEST_F (InlineDisplayInHost, TurtleDeclaresTheInterfaceAndTheOptionalFeature)
{
    auto* interfaceNode = lilv_new_uri (host.world, lv2inline::interfaceUri);
    auto* queueDrawNode = lilv_new_uri (host.world, lv2inline::queueDrawUri);
    EXPECT_TRUE (lilv_plugin_has_extension_data (host.plugin, interfaceNode));

    auto* optional = lilv_plugin_get_optional_features (host.plugin);
    auto* required = lilv_plugin_get_required_features (host.plugin);
    EXPECT_TRUE (lilv_nodes_contains (optional, queueDrawNode));
    EXPECT_FALSE (lilv_nodes_contains (required, queueDrawNode));

    lilv_nodes_free (optional);
    lilv_nodes_free (required);
    lilv_node_free (interfaceNode);
    lilv_node_free (queueDrawNode);
}

TEST_F (InlineDisplayInHost, RendersTheTunerAtStripWidths)
{
    Instance tuner (host, true);
    ASSERT_NE (tuner.instance, nullptr);
    ASSERT_NE (tuner.display, nullptr);

    // Before any sound: the dash, dimmed, and no bar.
    for (const auto [width, maxHeight] : sizes)
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        const auto* s = tuner.render (width, maxHeight);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->width, (int) width);
        EXPECT_EQ (s->height, lv2inline::heightForWidth ((int) width, (int) maxHeight));
        EXPECT_GE (s->stride, s->width * 4);
        EXPECT_EQ (pixelAt (*s, 0, 0), ui::palette::background.getARGB());
        EXPECT_TRUE (onlyShadesOf (*s, ui::palette::textDim)) << "not the dimmed dash alone";
    }

    struct Case
    {
        const char* what;
        double hz; // the tone; 0: silence after the previous one
        double seconds;
        double cents; // what the needle shows
        juce::Colour accent, note;
    };

    const Case cases[] = {
        { "A4 at 440 Hz, in tune", 440.0, 1.0, 0.0, ui::palette::turquoise, ui::palette::text },
        { "445 Hz: A4 +19.6 ct", 445.0, 1.0, 1200.0 * std::log2 (445.0 / 440.0), ui::palette::sand, ui::palette::text },
        { "E2", 440.0 * std::pow (2.0, -29.0 / 12.0), 1.5, 0.0, ui::palette::turquoise, ui::palette::text },
        { "silence after E2: held, dimmed", 0.0, 1.0, 0.0, ui::palette::textDim, ui::palette::textDim },
    };

    for (const auto& c : cases)
    {
        tuner.tone (c.seconds, c.hz);

        for (const auto [width, maxHeight] : sizes)
        {
            SCOPED_TRACE (std::string (c.what) + ", " + std::to_string (width) + " wide");
            // The host runs the plug-in between redraws: a reading that no
            // run renews for half a second is shown as gone.
            tuner.tone (0.025, c.hz);
            const auto* s = tuner.render (width, maxHeight);
            ASSERT_NE (s, nullptr);
            const auto layout = layoutOf (*s);
            const auto all = juce::Rectangle<int> (0, 0, s->width, s->height);

            if (layout.compact)
            {
                // The note alone, in the accent colour.
                EXPECT_GT (countColour (*s, all, c.accent), 0);
                EXPECT_EQ (countColour (*s, all, ui::palette::control), 0);
                continue;
            }

            const auto needle = needlePixel (layout, c.cents);
            EXPECT_EQ (pixelAt (*s, needle.x, needle.y), c.accent.getARGB())
                << "needle at " << needle.x << "," << needle.y;
            // The bar's track beside the needle, away from the in-tune band.
            const int trackX = (int) (layout.bar.getX() + layout.bar.getWidth() * 0.1f);
            EXPECT_EQ (pixelAt (*s, trackX, needle.y), ui::palette::control.getARGB());
            EXPECT_GT (countColour (*s, layout.noteArea.toNearestInt(), c.note), 0) << "no note in its colour";
            if (c.note != ui::palette::text)
            {
                EXPECT_EQ (countColour (*s, all, ui::palette::text), 0) << "a held note is dimmed";
            }
        }
    }
}

// A host that stops running the plug-in (a stopped transport, a deactivated
// track) leaves the last reading published: half a second later the picture
// shows it held and dimmed, not as live.
TEST_F (InlineDisplayInHost, AReadingNoRunRenewsIsHeldAfterHalfASecond)
{
    Instance tuner (host, true);
    ASSERT_NE (tuner.instance, nullptr);
    ASSERT_NE (tuner.display, nullptr);

    const auto noteIn = [&] (juce::Colour colour)
    {
        const auto* s = tuner.render (300, 60);
        return s != nullptr && countColour (*s, layoutOf (*s).noteArea.toNearestInt(), colour) > 0;
    };

    tuner.tone (1.0, 445.0);
    EXPECT_TRUE (noteIn (ui::palette::text)) << "not shown live right after a run";

    // The bundle's view reads the steady clock; any longer wait finds the same.
    std::this_thread::sleep_for (std::chrono::milliseconds (600));
    EXPECT_TRUE (noteIn (ui::palette::textDim)) << "not held";
    EXPECT_FALSE (noteIn (ui::palette::text)) << "still shown live";

    tuner.tone (0.1, 445.0);
    EXPECT_TRUE (noteIn (ui::palette::text)) << "not live again after a run";
}

TEST_F (InlineDisplayInHost, AsksForRedrawsOnlyOnChangesAndAtMostThirtyASecond)
{
    Instance tuner (host, true);
    ASSERT_NE (tuner.instance, nullptr);

    // A steady tone: once it is shown, nothing changes.
    tuner.tone (1.0, 440.0);
    host.draws = 0;
    tuner.tone (3.0, 440.0);
    EXPECT_EQ (host.draws, 0) << "redraws of a steady note";

    // A glide over an octave in 4 s moves the needle and the note all the
    // time: each second asks for redraws, never more than 30.
    for (int second = 0; second < 4; ++second)
    {
        host.draws = 0;
        const double start = 220.0 * std::pow (2.0, second / 4.0);
        tuner.feed (1.0, [start] (double t) { return start * std::pow (2.0, t / 4.0); });
        SCOPED_TRACE ("glide, second " + std::to_string (second + 1));
        std::printf ("glide, second %d: %d redraw requests\n", second + 1, host.draws);
        EXPECT_LE (host.draws, lv2inline::maxDrawsPerSecond);
        EXPECT_GE (host.draws, 10);
    }

    // Silence: the held note, dimmed, asks once or twice, then nothing.
    host.draws = 0;
    tuner.tone (1.0, 0.0);
    EXPECT_GE (host.draws, 1);
    EXPECT_LE (host.draws, 3);
    host.draws = 0;
    tuner.tone (3.0, 0.0);
    EXPECT_EQ (host.draws, 0) << "redraws of a held note";
}

TEST_F (InlineDisplayInHost, WithoutTheFeatureRendersAndNeverCalls)
{
    Instance tuner (host, false);
    ASSERT_NE (tuner.instance, nullptr);
    ASSERT_NE (tuner.display, nullptr);

    host.draws = 0;
    tuner.feed (2.0, [] (double t) { return 220.0 * std::pow (2.0, t); });
    EXPECT_EQ (host.draws, 0);

    const auto* s = tuner.render (120, generousHeight);
    ASSERT_NE (s, nullptr);
    EXPECT_GT (countColour (*s, layoutOf (*s).noteArea.toNearestInt(), ui::palette::text), 0);

    // The picture is kept between renders of one size.
    const auto* pixels = s->data;
    EXPECT_EQ (tuner.render (120, generousHeight)->data, pixels);

    EXPECT_EQ (tuner.render (0, generousHeight), nullptr);
    EXPECT_EQ (tuner.render (120, 0), nullptr);
    // An unknown handle draws nothing.
    int notAnInstance = 0;
    EXPECT_EQ (tuner.display->render (&notAnInstance, 120, generousHeight), nullptr);
}

TEST (InlineDisplayPieces, HeightsKeepTheLayoutEachWidthCallsFor)
{
    for (int width = 1; width <= 400; ++width)
    {
        const int height = lv2inline::heightForWidth (width, 1000);
        const auto layout = layoutFor (width, height);
        SCOPED_TRACE ("width " + std::to_string (width) + ", height " + std::to_string (height));
        EXPECT_EQ (layout.compact, width < 66);
        if (! layout.compact)
        {
            EXPECT_EQ (layout.bar.getWidth() > 1.0f * (float) (width - 6) * 0.9f, width < 150) << "tall below 150";
        }
    }

    // A strip whose height the host limits keeps the note over the bar,
    // narrowed and centred, rather than cents that do not fit beside it.
    EXPECT_EQ (lv2inline::drawingWidth (97, 61), 93);
    EXPECT_FALSE (layoutFor (93, 61).compact);
    EXPECT_LT (93 - 6, 1.6f * (61 - 6));
    EXPECT_EQ (lv2inline::drawingWidth (97, 73), 97);
    EXPECT_EQ (lv2inline::drawingWidth (200, 40), 200);
    EXPECT_EQ (lv2inline::drawingWidth (60, 30), 60);
    EXPECT_TRUE (layoutFor (lv2inline::drawingWidth (97, 40), 40).compact) << "the note alone";

    EXPECT_EQ (lv2inline::heightForWidth (90, 20), 20);
    EXPECT_EQ (lv2inline::heightForWidth (0, 100), 0);
    EXPECT_EQ (lv2inline::heightForWidth (90, 0), 0);
}

TEST (InlineDisplayPieces, ViewKeyFollowsWhatTheViewShows)
{
    const auto at = [] (float hz, StabilityState state, bool english = true)
    {
        TunerReading now;
        now.displayFrequency = hz;
        now.frequency = state == StabilityState::NoPitch ? 0.0f : hz;
        now.confidence = state == StabilityState::Stable ? 0.9f : (state == StabilityState::Unstable ? 0.4f : 0.0f);
        now.english = english;
        const auto shown = nextViewState (now, ViewState {});
        EXPECT_EQ (shown.stability, state);
        return lv2inline::viewKeyOf (shown);
    };
    const auto cents = [] (double c) { return (float) (440.0 * std::pow (2.0, c / 1200.0)); };

    EXPECT_EQ (at (0.0f, StabilityState::NoPitch).note, -1);
    EXPECT_EQ (at (cents (0.0), StabilityState::Stable), at (cents (0.3), StabilityState::Stable));
    EXPECT_NE (at (cents (0.0), StabilityState::Stable), at (cents (1.5), StabilityState::Stable)) << "a pixel";
    EXPECT_NE (at (cents (2.9), StabilityState::Stable), at (cents (2.9), StabilityState::Unstable));
    EXPECT_NE (at (cents (2.9), StabilityState::Stable), at (cents (2.9), StabilityState::NoPitch)) << "hold";
    EXPECT_NE (at (cents (0.0), StabilityState::Stable), at (cents (0.0), StabilityState::Stable, false));
    EXPECT_NE (at (cents (49.0), StabilityState::Stable), at (cents (51.0), StabilityState::Stable)) << "the note";
    EXPECT_EQ (at (cents (19.6), StabilityState::Stable).needlePixel, 16); // 0.392 × 42
}

TEST (InlineDisplayPieces, InstanceTableFindsAddsAndRemoves)
{
    namespace registry = lv2inline::registry;
    std::vector<int> handles (100);
    auto* const someDisplay = reinterpret_cast<lv2inline::InlineDisplay*> (&handles);

    for (auto& h : handles)
        ASSERT_TRUE (registry::add (&h, someDisplay));
    for (size_t i = 0; i < handles.size(); i += 2)
        EXPECT_EQ (registry::remove (&handles[i]), someDisplay);

    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ (registry::find (&handles[i]), i % 2 == 0 ? nullptr : someDisplay) << i;

    // Removed slots are taken again; nothing is found twice.
    for (size_t i = 0; i < handles.size(); i += 2)
        EXPECT_TRUE (registry::add (&handles[i], someDisplay));
    for (auto& h : handles)
        EXPECT_EQ (registry::remove (&h), someDisplay);
    for (auto& h : handles)
        EXPECT_EQ (registry::find (&h), nullptr);

    EXPECT_FALSE (registry::add (nullptr, someDisplay));
    EXPECT_EQ (registry::remove (&handles[0]), nullptr);

    // A full table turns the next instance away and keeps the others.
    std::vector<int> many (registry::capacity + 1);
    for (int i = 0; i < registry::capacity; ++i)
        ASSERT_TRUE (registry::add (&many[(size_t) i], someDisplay)) << i;
    EXPECT_FALSE (registry::add (&many.back(), someDisplay));
    EXPECT_EQ (registry::find (&many.back()), nullptr);
    EXPECT_EQ (registry::find (&many[1234]), someDisplay);
    for (auto& h : many)
        registry::remove (&h);
    EXPECT_EQ (registry::find (&many[1234]), nullptr);
}
