# nlohmann's JSON reader (Debian's nlohmann-json3-dev, header-only) as the target
# nlohmann_json::nlohmann_json in every configuration.
#
# Linux: its CMake package. Windows (mingw-w64): the same headers, found outside the
# cross compiler's root and given through a folder that holds them alone, so that no
# other header of the build machine comes into the Windows build.

if(WIN32)
  find_path(nlohmann_json_dir nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT nlohmann_json_dir)
    message(FATAL_ERROR "nlohmann/json.hpp is missing: run tools/install-deps.sh windows")
  endif()
  set(nlohmann_json_only "${CMAKE_BINARY_DIR}/nlohmann-json-include")
  file(MAKE_DIRECTORY "${nlohmann_json_only}")
  file(CREATE_LINK "${nlohmann_json_dir}/nlohmann" "${nlohmann_json_only}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${nlohmann_json_only}")
else()
  find_package(nlohmann_json 3.10 REQUIRED)
endif()
