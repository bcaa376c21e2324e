# Where `cmake --install` and the package put Kelvane. The program finds its catalogs, help
# pages and version history beside its own executable, so all of them go into one program
# folder; the command on the PATH is a relative symlink to the executable there, which the
# program resolves to its real place when it looks for them.
include(GNUInstallDirs)

set(KELVANE_APP_ID "org.example.Kelvane")
set(KELVANE_RELEASE_DATE "2027-01-03" CACHE STRING "Release date of this version, for the metainfo")
set(KELVANE_PROGRAM_DIR "lib/kelvane")
# Who answers for the package, in its control file and its changelog.
set(KELVANE_MAINTAINER "The Kelvane developers <kelvane@example.org>")

install(TARGETS kelvane RUNTIME DESTINATION ${KELVANE_PROGRAM_DIR})
# A stripped install (the package's) also drops the compiler's notes, as Debian's own packages
# do: they tell nothing at run time.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KELVANE_PROGRAM_DIR}/kelvane\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()")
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

# What a Debian system expects of every installed program: its copyright and version history
# under share/doc, its manual page (in English, and in Latvian for a Latvian system) and the
# lintian overrides that give the reasons for the program folder's layout. The version history
# and the manual pages are compressed while building, with gzip -n, so that the same sources
# give the same bytes whenever they are built.
find_program(GZIP gzip REQUIRED)
set(doc_build_dir "${CMAKE_BINARY_DIR}/docs")
set(package_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/kelvane")

set(compressed_docs)
# kelvane_compressed_doc(<file in doc_build_dir> <its source>): <file>.gz beside the file, made
# again at build time whenever the source changes.
function(kelvane_compressed_doc file source)
    add_custom_command(OUTPUT "${doc_build_dir}/${file}.gz"
        COMMAND ${GZIP} -9nkf "${doc_build_dir}/${file}"
        DEPENDS "${doc_build_dir}/${file}" "${source}"
        COMMENT "Compressing ${file}")
    set(compressed_docs ${compressed_docs} "${doc_build_dir}/${file}.gz" PARENT_SCOPE)
endfunction()

add_custom_command(OUTPUT "${doc_build_dir}/changelog"
    COMMAND ${CMAKE_COMMAND} -DCHANGES=${CMAKE_SOURCE_DIR}/data/CHANGES.txt
            -DOUTPUT=${doc_build_dir}/changelog -DVERSION=${PROJECT_VERSION}
            -DDATE=${KELVANE_RELEASE_DATE} -DMAINTAINER=${KELVANE_MAINTAINER}
            -P ${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake
    DEPENDS "${CMAKE_SOURCE_DIR}/data/CHANGES.txt" "${CMAKE_SOURCE_DIR}/cmake/DebianChangelog.cmake"
    VERBATIM)
kelvane_compressed_doc(changelog "${CMAKE_SOURCE_DIR}/data/CHANGES.txt")
foreach(language en lv)
    if(language STREQUAL "en")
        set(page_source "${CMAKE_SOURCE_DIR}/docs/man/kelvane.1.in")
        set(page_dir "man1")
    else()
        set(page_source "${CMAKE_SOURCE_DIR}/docs/man/kelvane.${language}.1.in")
        set(page_dir "${language}/man1")
    endif()
    configure_file("${page_source}" "${doc_build_dir}/${page_dir}/kelvane.1" @ONLY)
    kelvane_compressed_doc("${page_dir}/kelvane.1" "${page_source}")
    install(FILES "${doc_build_dir}/${page_dir}/kelvane.1.gz"
            DESTINATION "${CMAKE_INSTALL_MANDIR}/${page_dir}")
endforeach()
add_custom_target(kelvane_docs DEPENDS ${compressed_docs})
# Whoever builds the program can install it.
add_dependencies(kelvane kelvane_docs)

install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" "${doc_build_dir}/changelog.gz"
        DESTINATION "${package_doc_dir}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME kelvane)
