# The Debian package: what `cmake --install` installs, under /usr, with
# Debian's own files (copyright, changelog.Debian.gz, lintian overrides).
# `./setup.sh --package` builds the `programs` target and then runs
# `cpack -G DEB` in the build directory, which builds nothing itself: the
# package holds the programs and their pages, and a tree with the tests
# need not build them first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The package's version is the first line of its changelog, whose upstream
# part must be the project's.
set(Q7_DEBIAN_DIR ${CMAKE_SOURCE_DIR}/cmake/debian)
file(STRINGS ${Q7_DEBIAN_DIR}/changelog Q7_CHANGELOG_TOP LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Q7_DEBIAN_DIR}/changelog)
if(NOT Q7_CHANGELOG_TOP MATCHES "^q7-utilities \\(${PROJECT_VERSION}-([0-9]+)\\) ")
  message(FATAL_ERROR "cmake/debian/changelog: its first entry is not for version ${PROJECT_VERSION}: ${Q7_CHANGELOG_TOP}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_1})

# The maintainer: whoever builds the package may name themselves, as for
# Debian's own tools (DEBFULLNAME, DEBEMAIL).
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(Q7_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(Q7_DEFAULT_MAINTAINER "Q7 utilities maintainers <q7-utilities@example.org>")
endif()
set(Q7_PACKAGE_MAINTAINER ${Q7_DEFAULT_MAINTAINER} CACHE STRING "the Debian package's Maintainer field")

set(CPACK_PACKAGE_NAME q7-utilities)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four real-mode PC utilities of the MS-DOS era, on a stand-in PC")
set(CPACK_PACKAGE_DESCRIPTION "hexpeek dumps real-mode memory, atrset lists files and sets their DOS
attributes, adaptid names the display adapters and probes the VESA BIOS
Extension, rtcday shows the real-time clock's date. They run over a
stand-in PC: real-mode memory, firmware, a DOS that maps drives onto
Linux directories, and a text screen shown on the terminal.")
set(CPACK_PACKAGE_CONTACT ${Q7_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Its dependencies are those of the programs' shared libraries (the C
# library), found by dpkg-shlibdeps. The programs load the x86 emulator
# only when a ROM call must be emulated and terminfo only for a terminal to
# draw on (dlopen), so the library scan sees neither. The firmware images
# are recommended, since a modelled video firmware answers without them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx86emu3, libtinfo6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS seabios)
set(CPACK_GENERATOR DEB)

# Everything `cmake --install` installs, and Debian's own files, which only
# the package holds.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
                                 "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
configure_file(${Q7_DEBIAN_DIR}/changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian COPYONLY)
set(Q7_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${Q7_DEBIAN_CHANGELOG}
  COMMAND ${GZIP_PROGRAM} -9 --no-name --keep --force ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${Q7_DEBIAN_CHANGELOG})
install(FILES ${Q7_DEBIAN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${Q7_DEBIAN_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME q7-utilities COMPONENT debian EXCLUDE_FROM_ALL)
# A stripped program also loses the compilers' notes (.comment, .note),
# as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${Q7_PROGRAMS})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
# The terms of the programs and of what is built into them: for any copy.
install(FILES ${Q7_DEBIAN_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
