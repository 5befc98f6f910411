# The LV2 bundle's entry point is the project's own (src/plugin/Lv2Entry.cpp):
# it offers Ardour's inline display besides everything the framework's
# descriptor offers. The framework's LV2 wrapper is compiled with its
# lv2_descriptor renamed to frameworkLv2Descriptor, which the project's
# lv2_descriptor extends; the framework's files stay as they are. (The other
# format targets compile the same file with its content switched off.)
set(framework_lv2_client ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp)
if(NOT EXISTS ${framework_lv2_client})
    message(FATAL_ERROR "LV2 entry: no framework LV2 wrapper at '${framework_lv2_client}'")
endif()
set_property(SOURCE ${framework_lv2_client} APPEND PROPERTY COMPILE_DEFINITIONS
    lv2_descriptor=frameworkLv2Descriptor)

# The framework's copy of the LV2 headers (JUCE 8 keeps it in the headless
# half of the processing module).
set(framework_lv2_headers "")
foreach(module juce_audio_processors_headless juce_audio_processors)
    if(EXISTS ${JUCE_MODULES_DIR}/${module}/format_types/LV2_SDK/lv2/lv2/core/lv2.h)
        set(framework_lv2_headers ${JUCE_MODULES_DIR}/${module}/format_types/LV2_SDK/lv2)
        break()
    endif()
endforeach()
if(NOT framework_lv2_headers)
    message(FATAL_ERROR "LV2 entry: no LV2 headers under '${JUCE_MODULES_DIR}'")
endif()

target_sources(Orvintal_LV2 PRIVATE ${CMAKE_SOURCE_DIR}/src/plugin/Lv2Entry.cpp)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/plugin/Lv2Entry.cpp APPEND PROPERTY
    INCLUDE_DIRECTORIES ${framework_lv2_headers})
