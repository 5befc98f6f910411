// Built into the framework-linked tests of a sanitizer build only. The
// framework's bundled LV2 host library keeps an option string, and the plugin
// classes it reads from the system's LV2 vocabulary bundles, without freeing
// them when the test host loads the built bundle; the system's Vorbis library,
// under libsndfile, leaks its stream information when a damaged Ogg file is
// refused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:lilv_world_set_option\n"
           "leak:lilv_world_load_plugin_classes\n"
           "leak:vorbis_info_init\n";
}
