// A built LV2 bundle loaded by hand as a host loads it: the binary that
// manifest.ttl names (dlopen), the plug-in's descriptor and state interface,
// its editor's descriptor, the ports by symbol from dsp.ttl, and the features
// every instance is given (URID map and unmap, the block lengths as options,
// and any the host adds). Shared by the tests that host the bundle
// themselves (the real-time proof). Needs only the LV2 headers.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace testhosts
{
/** Interns URIs, as hosts do: under a lock, allocating for each new one. Called
    by a plug-in while it is instantiated; were it called on the audio thread,
    its lock and allocations would show. */
class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) uris.size() + 1);
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

private:
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

class Lv2Module
{
public:
    /** Loads the bundle in this folder for runs of 1 to maxBlockLength
        samples. On failure, error says why and descriptor is null. The
        library stays loaded, as the framework's threads may outlive its
        instances. */
    Lv2Module (const std::string& bundleFolder, int32_t maxBlockLength)
        : bundle (bundleFolder + "/"), maxLength (maxBlockLength)
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0,         urid (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urid (LV2_ATOM__Int), &maxLength };
        options[1] = { LV2_OPTIONS_INSTANCE, 0,         urid (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t),
                       urid (LV2_ATOM__Int), &minLength };
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        ttl = bundleText ("dsp.ttl");
        audioIn[0] = portIndex ("audio_in_1");
        audioIn[1] = portIndex ("audio_in_2");
        audioOut[0] = portIndex ("audio_out_1");
        audioOut[1] = portIndex ("audio_out_2");
        atomIn = portIndex ("in");
        atomOut = portIndex ("out");
        latency = portIndex ("latency");
        freeWheeling = portIndex ("freeWheeling");
        enabled = portIndex ("enabled");

        if (audioIn[1] < 0 || audioOut[1] < 0 || atomIn < 0 || atomOut < 0)
        {
            error = "ports not found in dsp.ttl";
            return;
        }

        std::smatch match;
        const auto manifest = bundleText ("manifest.ttl");

        if (! std::regex_search (ttl, match, std::regex ("@prefix plug: *<([^>]*)>")))
        {
            error = "no plug: prefix in dsp.ttl";
            return;
        }

        pluginPrefix = match[1].str();

        if (! std::regex_search (manifest, match, std::regex ("lv2:binary <([^>]*)>")))
        {
            error = "no binary in manifest.ttl";
            return;
        }

        library = dlopen ((bundle + match[1].str()).c_str(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
        {
            error = dlerror();
            return;
        }

        auto getDescriptor = (const LV2_Descriptor* (*) (uint32_t)) dlsym (library, "lv2_descriptor");
        descriptor = getDescriptor != nullptr ? getDescriptor (0) : nullptr;

        if (descriptor == nullptr)
        {
            error = "no plug-in descriptor";
            return;
        }

        state = static_cast<const LV2_State_Interface*> (extensionData (LV2_STATE__interface));

        if (auto getUi = (const LV2UI_Descriptor* (*) (uint32_t)) dlsym (library, "lv2ui_descriptor"))
            ui = getUi (0);
    }

    Lv2Module (const Lv2Module&) = delete;
    Lv2Module& operator= (const Lv2Module&) = delete;

    bool isLoaded() const noexcept { return error.empty(); }

    LV2_URID urid (const char* uri) { return map.map (map.handle, uri); }

    /** The plug-in's extension data for this URI, or null. */
    const void* extensionData (const char* uri) const
    {
        return descriptor->extension_data != nullptr ? descriptor->extension_data (uri) : nullptr;
    }

    /** The editor's extension data for this URI, or null. */
    const void* uiExtensionData (const char* uri) const
    {
        return ui != nullptr && ui->extension_data != nullptr ? ui->extension_data (uri) : nullptr;
    }

    /** Offers one more feature to every instance made from here on; the
        feature must outlive them. */
    void offer (const LV2_Feature* feature) { features.insert (features.end() - 1, feature); }

    /** The text of a file in the bundle, or empty text. */
    std::string bundleText (const std::string& name) const
    {
        std::ifstream file (bundle + name);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    /** The index of the port with this symbol in dsp.ttl, or -1. */
    int portIndex (const std::string& symbol) const
    {
        const auto at = ttl.find ("lv2:symbol \"" + symbol + "\"");
        if (at == std::string::npos)
            return -1;

        const auto open = ttl.rfind ('[', at), close = ttl.find (']', at);
        std::smatch match;
        const auto block = ttl.substr (open, close - open);
        return std::regex_search (block, match, std::regex ("lv2:index ([0-9]+)")) ? std::stoi (match[1]) : -1;
    }

    /** The features for instantiate, restore and save: null-terminated. */
    const LV2_Feature* const* instanceFeatures() const noexcept { return features.data(); }

    std::string bundle;       // the folder, with a trailing slash
    std::string ttl;          // dsp.ttl
    std::string pluginPrefix; // what dsp.ttl's plug: stands for
    int audioIn[2] {}, audioOut[2] {}, atomIn = -1, atomOut = -1, latency = -1, freeWheeling = -1, enabled = -1;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    const LV2_State_Interface* state = nullptr; // null without the state interface
    const LV2UI_Descriptor* ui = nullptr;       // null without an editor
    std::string error;

    UridMap uridMap;
    LV2_URID_Map map { &uridMap,
                       [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmap { &uridMap, [] (LV2_URID_Unmap_Handle h, LV2_URID id)
                           { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    const int32_t maxLength, minLength = 1;
    LV2_Options_Option options[3] {};
    LV2_Feature mapFeature { LV2_URID__map, &map }, unmapFeature { LV2_URID__unmap, &unmap },
        optionsFeature { LV2_OPTIONS__options, options }, boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> features;
};
} // namespace testhosts
