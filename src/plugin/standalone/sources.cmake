# The standalone app of the tuner's own: its window, audio settings and
# device handling replace the framework's standalone wrapper. Built with the
# framework's JACK support, which loads the JACK library at run time only.
target_compile_definitions(Orvintal_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_sources(Orvintal_Standalone PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AudioSettingsPanel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneApp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneAudio.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneTexts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StandaloneWindow.cpp)

# JUCE_JACK is read by the audio-devices module's own translation unit and
# nowhere else, so it is set there alone: the other framework objects of the
# framework library stay as they are (and cached).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    get_target_property(ORVINTAL_JUCE_MODULES juce_audio_devices INTERFACE_JUCE_MODULE_PATH)
    set_property(SOURCE ${ORVINTAL_JUCE_MODULES}/juce_audio_devices/juce_audio_devices.cpp
        TARGET_DIRECTORY orvintal_framework APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)
endif()

# Installed beside the app so that it appears in the desktop's menu.
include(GNUInstallDirs)
install(PROGRAMS $<TARGET_FILE:Orvintal_Standalone> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME orvintal)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/orvintal.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/emblema_pequeno.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME orvintal.svg)
