# Where the product goes on a Linux system, and its Debian package.
#
# The install rules place the plug-ins in the folders every Linux host scans
# without a user folder (/usr/lib/vst3, /usr/lib/lv2), the standalone app as
# "orvintal" and the tool in bin/, and their manual pages. The package takes
# whatever the project's install rules place, the desktop entry and icon
# included: `cmake --build BUILD --target deb` installs into a staging root and
# turns it into BUILD/orvintal_VERSION_ARCH.deb (scripts/build-deb.sh).
include(GNUInstallDirs)

get_target_property(orvintal_vst3_bundle Orvintal_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(orvintal_lv2_bundle Orvintal_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

# The plug-in folders are fixed by the formats, not by the library folder of a
# multi-arch system.
install(DIRECTORY ${orvintal_vst3_bundle} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${orvintal_lv2_bundle} DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
# The standalone app, its desktop entry and icon are installed by its own
# rules (src/plugin/standalone/sources.cmake).
install(TARGETS orvintal-analyse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# orvintal-analyse's manual page is written from its own --help and --version,
# so it never disagrees with the program.
find_program(HELP2MAN_PROGRAM help2man)
set(orvintal_man_dir ${CMAKE_BINARY_DIR}/man)
if(HELP2MAN_PROGRAM)
    add_custom_command(OUTPUT ${orvintal_man_dir}/orvintal-analyse.1
        COMMAND ${CMAKE_COMMAND} -E make_directory ${orvintal_man_dir}
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANG=C.UTF-8 HOME=${orvintal_man_dir}
                ${HELP2MAN_PROGRAM} --no-info --section=1 --source=Ostrevalo
                --name=chromatic\ tuning\ report\ of\ audio\ files
                --output=${orvintal_man_dir}/orvintal-analyse.1 $<TARGET_FILE:orvintal-analyse>
        DEPENDS orvintal-analyse
        COMMENT "Writing the manual page of orvintal-analyse from its --help"
        VERBATIM)
else()
    add_custom_command(OUTPUT ${orvintal_man_dir}/orvintal-analyse.1
        COMMAND ${CMAKE_COMMAND} -E echo "help2man not found: run scripts/setup.sh product"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/orvintal.1 ${orvintal_man_dir}/orvintal.1 @ONLY)
add_custom_target(orvintal_man_pages ALL DEPENDS ${orvintal_man_dir}/orvintal-analyse.1)
install(FILES ${orvintal_man_dir}/orvintal.1 ${orvintal_man_dir}/orvintal-analyse.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvintal)

# The package: the product, installed and packed.
set(ORVINTAL_DEB_PACKAGE_VERSION ${PROJECT_VERSION})
add_custom_target(deb
    COMMAND ${CMAKE_COMMAND} -E env ORVINTAL_VERSION=${ORVINTAL_DEB_PACKAGE_VERSION}
            bash ${CMAKE_SOURCE_DIR}/scripts/build-deb.sh ${CMAKE_BINARY_DIR}
    DEPENDS Orvintal_VST3 Orvintal_LV2 Orvintal_Standalone orvintal-analyse orvintal_man_pages
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    USES_TERMINAL
    VERBATIM)
