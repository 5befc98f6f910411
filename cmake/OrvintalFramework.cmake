# orvintal_framework: the framework's modules, compiled once per build tree
# with exactly the settings and plug-in definitions of the plug-in's shared
# code. The model and paint layers, the plug-in's shared code, the tools and
# the tests link it; the plug-in client (the format wrappers and their
# utilities) stays in the plug-in's own targets.
#
# Like the framework's own shared-code target, it passes on the modules'
# definitions and include folders but not their sources, and it keeps the
# per-format switches (JucePlugin_Build_*) and JUCE_SHARED_CODE to itself:
# each format wrapper sets its own.
add_library(orvintal_framework STATIC)

get_target_property(orvintal_plugin_definitions Orvintal COMPILE_DEFINITIONS)
target_compile_definitions(orvintal_framework PRIVATE ${orvintal_plugin_definitions})

target_link_libraries(orvintal_framework
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::ORVINTAL_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# JUCE 8's shared-code target links the client module, which holds no
# sources of its own but pulls in the modules it depends on: those are
# compiled here instead, once.
get_target_property(orvintal_plugin_links Orvintal LINK_LIBRARIES)
if("juce::juce_audio_plugin_client" IN_LIST orvintal_plugin_links)
    list(REMOVE_ITEM orvintal_plugin_links juce::juce_audio_plugin_client)
    set_property(TARGET Orvintal PROPERTY LINK_LIBRARIES ${orvintal_plugin_links})
    get_target_property(orvintal_plugin_interface_links Orvintal INTERFACE_LINK_LIBRARIES)
    list(REMOVE_ITEM orvintal_plugin_interface_links "$<LINK_ONLY:juce::juce_audio_plugin_client>")
    set_property(TARGET Orvintal PROPERTY INTERFACE_LINK_LIBRARIES ${orvintal_plugin_interface_links})
    target_link_libraries(orvintal_framework PRIVATE juce::juce_audio_plugin_client)
endif()

set(orvintal_framework_definitions
    $<TARGET_GENEX_EVAL:orvintal_framework,$<TARGET_PROPERTY:orvintal_framework,COMPILE_DEFINITIONS>>)
target_compile_definitions(orvintal_framework INTERFACE
    $<FILTER:${orvintal_framework_definitions},EXCLUDE,JucePlugin_Build_|JUCE_SHARED_CODE>)
target_include_directories(orvintal_framework INTERFACE
    $<TARGET_PROPERTY:orvintal_framework,INCLUDE_DIRECTORIES>)

# Compiled as the shared code was: it ends up in the plug-in's bundles.
foreach(property POSITION_INDEPENDENT_CODE C_VISIBILITY_PRESET CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN)
    get_target_property(value Orvintal ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
        set_property(TARGET orvintal_framework PROPERTY ${property} ${value})
    endif()
endforeach()
set_property(TARGET orvintal_framework PROPERTY POSITION_INDEPENDENT_CODE ON)
