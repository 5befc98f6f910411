target_sources(Orvintal PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/NoteLogic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LanguageSetting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrvintalEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowPainting.cpp)
