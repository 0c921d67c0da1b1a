# SQLite as the target SQLite::SQLite3 in every configuration.
#
# Linux: Debian's libsqlite3-dev. Windows (mingw-w64): the same release built from Debian's
# source package by tools/sqlite-mingw.sh (tools/install-deps.sh windows runs it) into the
# user's cache, a static library, so that the programs need no DLL.

if(WIN32)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(sqlite_cache_root "$ENV{XDG_CACHE_HOME}")
  else()
    set(sqlite_cache_root "$ENV{HOME}/.cache")
  endif()
  set(MAVRIX_SQLITE_WINDOWS_DIR "${sqlite_cache_root}/mavrix/sqlite-i686-w64-mingw32"
      CACHE PATH "SQLite built for Windows (include/, lib/libsqlite3.a), as tools/sqlite-mingw.sh makes it")
  set(sqlite_library "${MAVRIX_SQLITE_WINDOWS_DIR}/lib/libsqlite3.a")
  if(NOT EXISTS "${sqlite_library}" OR NOT EXISTS "${MAVRIX_SQLITE_WINDOWS_DIR}/include/sqlite3.h")
    message(FATAL_ERROR "SQLite for Windows is missing in ${MAVRIX_SQLITE_WINDOWS_DIR}: "
                        "run tools/install-deps.sh windows (or set MAVRIX_SQLITE_WINDOWS_DIR)")
  endif()
  file(READ "${MAVRIX_SQLITE_WINDOWS_DIR}/release" sqlite_release)
  string(STRIP "${sqlite_release}" sqlite_release)
  message(STATUS "SQLite for Windows: ${sqlite_release}")
  add_library(SQLite::SQLite3 STATIC IMPORTED)
  set_target_properties(SQLite::SQLite3 PROPERTIES
    IMPORTED_LOCATION "${sqlite_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${MAVRIX_SQLITE_WINDOWS_DIR}/include")
else()
  find_package(SQLite3 REQUIRED)
endif()
