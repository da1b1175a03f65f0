# What `cmake --install` and the Debian package (`cpack -G DEB`) put on a
# packager's machine: vlrkpack and vlrkpack-wine-try (scripts/wine-try.sh)
# in bin/, vlrkpack's man page, the copyright file, and in lib/vlrkpack/
# the bare installers that `vlrkpack embed --target` finds from its own
# folder (tools/vlrkpack/targets.cpp): the Linux one with its dialogs
# (vlrk.res) and the Windows one, which only the mingw-w64 cross-build makes
# (scripts/windows-build.sh; scripts/package.sh builds both and the package).
set(VLRK_WINDOWS_INSTALLER "${CMAKE_SOURCE_DIR}/build/windows/bare/vlrksetup.exe" CACHE FILEPATH
    "The bare Windows installer that cmake --install and the Debian package carry")

set(MAN_PAGE ${CMAKE_BINARY_DIR}/vlrkpack.1.gz)
add_custom_command(
  OUTPUT ${MAN_PAGE}
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip ${CMAKE_SOURCE_DIR}/tools/vlrkpack/vlrkpack.1
          ${MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/vlrkpack/vlrkpack.1
  COMMENT "Compressing vlrkpack's man page"
  VERBATIM)
add_custom_target(vlrkpack_man ALL DEPENDS ${MAN_PAGE})

install(TARGETS vlrkpack RUNTIME DESTINATION bin)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/wine-try.sh DESTINATION bin RENAME vlrkpack-wine-try)
install(FILES ${MAN_PAGE} DESTINATION share/man/man1)
# The package's copyright file, where Debian keeps one: our copyright and the
# notices of the code of others that its programs contain or link (the
# Windows installer holds isa-l and zlib; `vlrkpack notices` prints the same).
install(FILES ${NOTICES_TEXT_FILE} DESTINATION share/doc/vlrkpack RENAME copyright)
install(TARGETS vlrksetup-bare RUNTIME DESTINATION lib/vlrkpack)
install(FILES ${RESOURCE_RES} DESTINATION lib/vlrkpack)
# The Windows installer where it was built: without it the rest still
# installs, and `embed --target windows` says where it looked.
install(FILES ${VLRK_WINDOWS_INSTALLER} DESTINATION lib/vlrkpack OPTIONAL)
install(CODE "
  if(NOT EXISTS \"${VLRK_WINDOWS_INSTALLER}\")
    message(WARNING \"no bare Windows installer at ${VLRK_WINDOWS_INSTALLER}: installed without it (scripts/windows-build.sh makes it)\")
  endif()")

set(CPACK_PACKAGE_NAME vlrkpack)
set(CPACK_PACKAGE_VENDOR "Viewlark Setup")
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "builds Viewlark Setup installers for Linux and Windows from a product folder")
set(CPACK_PACKAGE_DESCRIPTION
    "vlrkpack packs a product folder into a payload and embeds it into the bare\ninstallers it carries: one for Linux (the installer on an emulated Windows 3.1\nin the terminal) and one for Windows. No compiler is needed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Viewlark Setup <packagers@viewlark.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# What vlrkpack and the Linux installer link (a test compares them with the
# libraries their ELF headers name); fixed here, so that making the package
# needs no dpkg-dev.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, zlib1g, libncursesw6, libtinfo6")
if(VLRK_ISAL AND ISAL_INCLUDE_DIR AND ISAL_LIBRARY) # the installer inflates with isa-l
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libisal2")
endif()
include(CPack)
