# Sources of the plug-in's shared code, one list per subsystem folder.
target_sources(Orvintal PRIVATE
    src/processor/OrvintalAudioProcessor.cpp)

target_include_directories(Orvintal PUBLIC
    ${CMAKE_SOURCE_DIR}/src)
