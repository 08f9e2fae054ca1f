# `cpack -G DEB` in the build directory: a Debian package of what
# `cmake --install` installs, under /usr. Its dependencies are those of the
# programs' shared libraries (the C library and the x86 emulator), found by
# dpkg-shlibdeps; the firmware images are recommended, since a modelled
# video firmware answers without them.
set(CPACK_PACKAGE_NAME q7-utilities)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four real-mode PC utilities of the MS-DOS era, on a stand-in PC")
set(CPACK_PACKAGE_DESCRIPTION "hexpeek dumps real-mode memory, atrset lists files and sets their DOS
attributes, adaptid names the display adapters and probes the VESA BIOS
Extension, rtcday shows the real-time clock's date. They run over a
stand-in PC: real-mode memory, firmware, a DOS that maps drives onto
Linux directories, and a text screen shown on the terminal.")
set(CPACK_PACKAGE_CONTACT "Q7 utilities maintainers <q7-utilities@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load the x86 emulator only when a ROM call must be emulated
# and terminfo only for a terminal to draw on (dlopen), so the library
# scan sees neither.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx86emu3, libtinfo6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS seabios)
set(CPACK_GENERATOR DEB)
include(CPack)
