# orvintal_add_juce_test (name SOURCES ...): a GoogleTest executable that links
# the plug-in's shared code, so the JUCE modules are compiled once per tree.
# Tests run with HOME and the XDG folders inside the build tree, never the
# user's own settings.
function(orvintal_add_juce_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE
        $<TARGET_PROPERTY:Orvintal,INCLUDE_DIRECTORIES>
        ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE Orvintal GTest::gtest)
    set(test_home ${CMAKE_BINARY_DIR}/test-home/${name})
    set(environment "HOME=${test_home};XDG_CONFIG_HOME=${test_home}/.config;XDG_DATA_HOME=${test_home}/.local/share")
    if(ORVINTAL_SANITIZE)
        list(APPEND environment "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "${environment}")
endfunction()
