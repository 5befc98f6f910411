# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping, which
# holds a std::vector, by value on every process call: one allocation and one
# free on the audio thread per block. The VST3 wrapper of this build reads
# that header from a copy made at configure time that takes the mapping by
# reference, as JUCE 8 does. A framework without that line is left alone.
set(vst3_common_header ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h)
set(vst3_mapping_copy "const auto mapping = map[busIndex];")

if(EXISTS ${vst3_common_header})
    file(READ ${vst3_common_header} vst3_common_text)
    string(FIND "${vst3_common_text}" "${vst3_mapping_copy}" vst3_mapping_at)

    if(vst3_mapping_at GREATER -1)
        string(REPLACE "${vst3_mapping_copy}" "const auto& mapping = map[busIndex];" vst3_common_text "${vst3_common_text}")
        set(vst3_patched_modules ${CMAKE_BINARY_DIR}/juce-patched)
        # Written only when it changes, so that configuring again does not
        # rebuild the wrapper.
        file(WRITE ${vst3_patched_modules}/juce_VST3Common.h.new "${vst3_common_text}")
        configure_file(${vst3_patched_modules}/juce_VST3Common.h.new
            ${vst3_patched_modules}/juce_audio_processors/format_types/juce_VST3Common.h COPYONLY)
        target_include_directories(Orvintal_VST3 BEFORE PRIVATE ${vst3_patched_modules})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vst3_common_header})
    endif()
endif()
