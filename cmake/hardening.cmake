# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all): a stack protector, checked buffer sizes in the C
# library's calls, format strings checked, position-independent programs,
# and a relocation table made read-only after every symbol is bound at
# start. Left out of the sanitized and fuzzing builds, whose
# instrumentation does that checking itself.
if(NOT Q7_SANITIZE AND NOT Q7_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      # The checks need the optimiser; a Debug build has none.
                      $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
