# Sources of the plug-in's shared code: each subsystem folder lists its own.
target_include_directories(Orvintal PUBLIC ${CMAKE_SOURCE_DIR}/src)

# Each listed folder must have its list: a missing one stops the configuration.
foreach(subsystem processor editor look reaper)
    include(${CMAKE_SOURCE_DIR}/src/${subsystem}/sources.cmake)
endforeach()

include(${CMAKE_SOURCE_DIR}/resources/resources.cmake)

# The standalone app's own sources, in its format target only.
include(${CMAKE_SOURCE_DIR}/src/plugin/standalone/sources.cmake)
