# Where `cmake --install` and the package put Kelvane. The program finds its catalogs, help
# pages and version history beside its own executable, so all of them go into one program
# folder; the command on the PATH is a relative symlink to the executable there, which the
# program resolves to its real place when it looks for them.
include(GNUInstallDirs)

set(KELVANE_APP_ID "org.example.Kelvane")
set(KELVANE_RELEASE_DATE "2026-12-16" CACHE STRING "Release date of this version, for the metainfo")
set(KELVANE_PROGRAM_DIR "lib/kelvane")

install(TARGETS kelvane RUNTIME DESTINATION ${KELVANE_PROGRAM_DIR})
install(DIRECTORY ${KELVANE_BIN_DIR}/Languages ${KELVANE_BIN_DIR}/help
        DESTINATION ${KELVANE_PROGRAM_DIR})
install(FILES ${KELVANE_BIN_DIR}/CHANGES.txt DESTINATION ${KELVANE_PROGRAM_DIR})

set(command_link "${CMAKE_BINARY_DIR}/install-links/kelvane")
file(RELATIVE_PATH link_target "/prefix/${CMAKE_INSTALL_BINDIR}"
     "/prefix/${KELVANE_PROGRAM_DIR}/kelvane")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/install-links")
file(CREATE_LINK "${link_target}" "${command_link}" SYMBOLIC)
install(FILES "${command_link}" DESTINATION ${CMAKE_INSTALL_BINDIR})

# Desktop integration: the menu entry, the emblem as the icon and the software centres'
# description, all under the application's id.
set(desktop_dir "${CMAKE_SOURCE_DIR}/desktop")
install(FILES "${desktop_dir}/kelvane.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME "${KELVANE_APP_ID}.desktop")
# The icon at each of the theme's sizes, each also drawn at twice the size for screens of
# twice the density (the theme's NxN@2 folders), and the drawing itself as the scalable icon.
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES "${desktop_dir}/icons/kelvane-${size}.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME "${KELVANE_APP_ID}.png")
    install(FILES "${desktop_dir}/icons/kelvane-${size}@2.png"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}@2/apps
            RENAME "${KELVANE_APP_ID}.png")
endforeach()
install(FILES "${desktop_dir}/icons/kelvane.svg"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME "${KELVANE_APP_ID}.svg")
configure_file("${desktop_dir}/kelvane.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/desktop/${KELVANE_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/desktop/${KELVANE_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
