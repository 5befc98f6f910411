# orvintal_add_juce_test (name [FRAMEWORK library] SOURCES ...): a GoogleTest
# executable that links the plug-in's shared code, so the JUCE modules are
# compiled once per tree; or instead another library that holds the modules.
# Tests run with HOME inside the build tree, never the user's own settings.
function(orvintal_add_juce_test name)
    cmake_parse_arguments(ARG "" "FRAMEWORK" "SOURCES" ${ARGN})
    if(NOT ARG_FRAMEWORK)
        set(ARG_FRAMEWORK Orvintal)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    # Test code checks behaviour, not speed: -O1 compiles it in about half
    # the time of -O3 (a source's own options come after the framework's).
    set_source_files_properties(${ARG_SOURCES} TARGET_DIRECTORY ${name} PROPERTIES COMPILE_OPTIONS -O1)
    target_include_directories(${name} PRIVATE
        $<TARGET_PROPERTY:${ARG_FRAMEWORK},INCLUDE_DIRECTORIES>
        ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_FRAMEWORK} orvintal_test_signals GTest::gtest)
    # One variable only: CTest would split a list of them. The framework
    # keeps its settings under HOME on Linux.
    set(test_home ${CMAKE_BINARY_DIR}/test-home/${name})
    if(ORVINTAL_SANITIZE)
        target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/SanitizerSuppressions.cpp)
    endif()
    # Plain names for parameterised tests, without the "# GetParam() = ..."
    # the framework appends.
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        NO_PRETTY_VALUES
        PROPERTIES ENVIRONMENT "HOME=${test_home}")
endfunction()

# orvintal_calls_across_bundles (target...): code that calls into a loaded
# bundle, or that a bundle calls back. Clang's function-type check compares
# type information by address, and a bundle keeps its own copy of it (only
# its entry points leave it), so every such call would fail the check: it is
# off for these targets only, which leaves it unchecked there as GCC, which
# has no such check, does.
function(orvintal_calls_across_bundles)
    if(ORVINTAL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        foreach(target ${ARGN})
            target_compile_options(${target} PRIVATE -fno-sanitize=function)
        endforeach()
    endif()
endfunction()
