# Installation and packages, included at the end of the top CMakeLists.txt.
#
# Linux: `cmake --install BUILD [--prefix P]` (P defaults to /usr/local) installs
#   bin/mavrix-cli
#   share/man/man1/mavrix-cli.1
#   share/bash-completion/completions/mavrix-cli
#   share/doc/mavrix-cli/copyright, changelog
# and CPack makes the Debian package of that tree (prefix /usr; the manual page and the
# changelog compressed with gzip -9n, as Debian wants). Mavrix.exe is not built there.
#
# Windows (the mingw-w64 cross build), for Windows users: Mavrix.exe, mavrix-cli.exe, the
# help page Mavrix.html, the sample database CorvelDB.pdb and README.txt (CR LF line
# ends), all in one folder, and CPack makes a zip of it.
#
# `make package` builds both from the presets package and package-windows into
# build/packages; tools/check-packages.sh checks them.

set(MAVRIX_PACKAGE_DIR "${PROJECT_BINARY_DIR}/packages" CACHE PATH "The folder CPack writes the packages into")
set(MAVRIX_PACKAGE_MAINTAINER "Mavrix maintainers <maintainers@mavrix.example>"
    CACHE STRING "The maintainer named in the Debian package")

# Folders made by the installation are rwxr-xr-x whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Mavrix")
set(CPACK_OUTPUT_FILE_PREFIX "${MAVRIX_PACKAGE_DIR}")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS mavrix-cli RUNTIME DESTINATION .)
  if(TARGET Mavrix)
    install(TARGETS Mavrix RUNTIME DESTINATION .)
    install(FILES "${MAVRIX_HELP_PAGE}" DESTINATION .)
  endif()
  configure_file(packaging/README-windows.txt "${PROJECT_BINARY_DIR}/README.txt" @ONLY NEWLINE_STYLE CRLF)
  install(FILES "${PROJECT_BINARY_DIR}/README.txt" examples/CorvelDB.pdb DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME Mavrix)
  set(CPACK_PACKAGE_FILE_NAME "Mavrix-${PROJECT_VERSION}-win32")
else()
  include(GNUInstallDirs)
  set(mavrix_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/mavrix-cli")
  set(mavrix_mandir "${CMAKE_INSTALL_MANDIR}/man1")
  install(TARGETS mavrix-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES docs/mavrix-cli.1 DESTINATION "${mavrix_mandir}")
  install(FILES cli/mavrix-cli.bash-completion DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions"
          RENAME mavrix-cli)
  install(FILES packaging/copyright packaging/changelog DESTINATION "${mavrix_docdir}")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME mavrix-cli)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "report, export and check Corvel handheld databases")
  # The extended description: CPack indents it as the control file wants.
  set(CPACK_PACKAGE_DESCRIPTION [=[
mavrix-cli reads CorvelDB.pdb, the Palm OS database in which the Corvel
handheld program keeps one patient's tracked values as dated records, usually
the copy in the Palm software's backup folder. It never writes the database.

It prints the handheld's plain-text report of the database; exports its
records as the Windows program's CSV, as standard CSV, JSON, NDJSON or a
self-contained web page of charts, one file or a batch into a folder; and
checks whether a file is a sound Corvel database.]=])
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MAVRIX_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The staging tree made what Debian wants, after the installation and before the packing.
  set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian-staging.cmake")
  set(CPACK_MAVRIX_COMPRESSED_FILES "${mavrix_mandir}/mavrix-cli.1" "${mavrix_docdir}/changelog")
  set(CPACK_MAVRIX_PROGRAMS "${CMAKE_INSTALL_BINDIR}/mavrix-cli")
  set(CPACK_MAVRIX_STRIP "${CMAKE_STRIP}")
endif()

include(CPack)
