target_sources(Orvintal PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/OrvintalAudioProcessor.cpp)
