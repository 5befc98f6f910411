# Compiles the emblem SVG into the BinaryData namespace of the paint layer.
# The arrays are generated at build time by EmbedResources.cmake, so editing
# the SVG regenerates them.
set(ORVINTAL_BINARY_DATA_DIR ${CMAKE_BINARY_DIR}/generated/BinaryData)

add_custom_command(
    OUTPUT ${ORVINTAL_BINARY_DATA_DIR}/BinaryData.h ${ORVINTAL_BINARY_DATA_DIR}/BinaryData.cpp
    COMMAND ${CMAKE_COMMAND}
        -DRESOURCE_FILE=${CMAKE_CURRENT_LIST_DIR}/emblema_pequeno.svg
        -DOUTPUT_DIR=${ORVINTAL_BINARY_DATA_DIR}
        -P ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/emblema_pequeno.svg ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake
    COMMENT "Embedding the emblem in BinaryData"
    VERBATIM)

target_sources(orvintal_paint PRIVATE
    ${ORVINTAL_BINARY_DATA_DIR}/BinaryData.h
    ${ORVINTAL_BINARY_DATA_DIR}/BinaryData.cpp)
target_include_directories(orvintal_paint PUBLIC ${ORVINTAL_BINARY_DATA_DIR})
