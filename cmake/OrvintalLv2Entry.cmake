# The LV2 bundle's entry point is the project's own (src/plugin/Lv2Entry.cpp):
# it offers Ardour's inline display besides everything the framework's
# descriptor offers. The framework's LV2 wrapper is compiled with its
# lv2_descriptor renamed to frameworkLv2Descriptor, which the project's
# lv2_descriptor extends; the framework's files stay as they are.
set(framework_lv2_client ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp)
if(NOT EXISTS ${framework_lv2_client})
    message(FATAL_ERROR "LV2 entry: no framework LV2 wrapper at '${framework_lv2_client}'")
endif()

# The wrapper's run() takes the processor's callback lock around each block.
# Nothing else takes that lock in an LV2 instance: only
# AudioProcessor::suspendProcessing does, which neither the wrapper nor the
# plug-in calls, and LV2 never calls run() alongside the functions of the
# instantiation class (state restore included: the wrapper does not declare
# state:threadSafeRestore). So the lock excludes nothing, and costs a
# pthread_mutex_lock and unlock per block on the audio thread of a plug-in
# that declares lv2:hardRTCapable. The bundle compiles a copy of the wrapper
# made at configure time without that line. JUCE 7 keeps the wrapper in
# LV2/juce_LV2_Client.cpp (the file above only includes it), JUCE 8 in the
# file above; the copy is compiled as the whole translation unit. A wrapper
# without the line stops the configuration, so that a change in the
# framework is looked at rather than compiled unseen.
set(lv2_run_lock "const ScopedLock lock { processor->getCallbackLock() };")
set(lv2_wrapper_body "")
foreach(candidate ${JUCE_MODULES_DIR}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp ${framework_lv2_client})
    if(EXISTS ${candidate})
        file(READ ${candidate} candidate_text)
        string(FIND "${candidate_text}" "${lv2_run_lock}" lock_at)
        if(lock_at GREATER -1)
            set(lv2_wrapper_body ${candidate})
            set(lv2_wrapper_text "${candidate_text}")
            break()
        endif()
    endif()
endforeach()
if(NOT lv2_wrapper_body)
    message(FATAL_ERROR "LV2 entry: the framework's LV2 wrapper no longer takes the callback lock as "
                        "expected ('${lv2_run_lock}'); check what its run() locks now and update "
                        "cmake/OrvintalLv2Entry.cmake")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lv2_wrapper_body})
string(REPLACE "${lv2_run_lock}" "" lv2_wrapper_text "${lv2_wrapper_text}")
set(lv2_wrapper_copy ${CMAKE_BINARY_DIR}/juce-patched-lv2/juce_audio_plugin_client_LV2.cpp)
# Written only when it changes, so that configuring again does not rebuild it.
file(WRITE ${lv2_wrapper_copy}.new "${lv2_wrapper_text}")
configure_file(${lv2_wrapper_copy}.new ${lv2_wrapper_copy} COPYONLY)

# Every format target lists the framework's file (the others compile it with
# its content switched off); only the LV2 bundle compiles the copy.
set_property(SOURCE ${framework_lv2_client} PROPERTY HEADER_FILE_ONLY ON)
target_sources(Orvintal_LV2 PRIVATE ${lv2_wrapper_copy})
set_property(SOURCE ${lv2_wrapper_copy} APPEND PROPERTY COMPILE_DEFINITIONS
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
