target_sources(Orvintal PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaintLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TurquesaLookAndFeel.cpp)
