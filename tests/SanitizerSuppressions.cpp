// Built into the framework-linked tests of a sanitizer build only: the
// framework's bundled LV2 host library keeps an option string it never frees
// when the test host loads the built bundle.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:lilv_world_set_option\n";
}
