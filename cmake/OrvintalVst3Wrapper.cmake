# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping, which
# holds a std::vector, by value on every process call: one allocation and one
# free on the audio thread per block. The VST3 wrapper of this build reads
# that header from a copy made at configure time that takes the mapping by
# reference, as JUCE 8 does. A framework whose header already takes it by
# reference is left alone; one with neither line stops the configuration, so
# that a change in the framework cannot bring the allocation back unnoticed.
set(vst3_mapping_copy "const auto mapping = map[busIndex];")
set(vst3_mapping_reference "const auto& mapping = map[busIndex];")

# JUCE 8 keeps the header in the headless half of the processing module.
set(vst3_common_header "")
foreach(module juce_audio_processors juce_audio_processors_headless)
    if(EXISTS ${JUCE_MODULES_DIR}/${module}/format_types/juce_VST3Common.h)
        set(vst3_common_module ${module})
        set(vst3_common_header ${JUCE_MODULES_DIR}/${module}/format_types/juce_VST3Common.h)
        break()
    endif()
endforeach()
if(NOT vst3_common_header)
    message(FATAL_ERROR "VST3 wrapper: no juce_VST3Common.h under '${JUCE_MODULES_DIR}'")
endif()

file(READ ${vst3_common_header} vst3_common_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vst3_common_header})
string(FIND "${vst3_common_text}" "${vst3_mapping_copy}" vst3_mapping_at)
string(FIND "${vst3_common_text}" "${vst3_mapping_reference}" vst3_reference_at)

if(vst3_mapping_at GREATER -1)
    string(REPLACE "${vst3_mapping_copy}" "${vst3_mapping_reference}" vst3_common_text "${vst3_common_text}")
    set(vst3_patched_modules ${CMAKE_BINARY_DIR}/juce-patched)
    # Written only when it changes, so that configuring again does not
    # rebuild the wrapper.
    file(WRITE ${vst3_patched_modules}/juce_VST3Common.h.new "${vst3_common_text}")
    configure_file(${vst3_patched_modules}/juce_VST3Common.h.new
        ${vst3_patched_modules}/${vst3_common_module}/format_types/juce_VST3Common.h COPYONLY)
    target_include_directories(Orvintal_VST3 BEFORE PRIVATE ${vst3_patched_modules})
elseif(vst3_reference_at EQUAL -1)
    message(FATAL_ERROR "VST3 wrapper: ${vst3_common_header} neither copies nor references the "
                        "channel mapping as expected ('${vst3_mapping_copy}'); check whether its "
                        "process call still allocates and update cmake/OrvintalVst3Wrapper.cmake")
endif()
