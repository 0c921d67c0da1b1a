# CPack runs this after installing into its staging tree and before packing (the
# CPACK_PRE_BUILD_SCRIPTS of cmake/packaging.cmake). It makes the tree what Debian wants:
# the manual page and the changelog compressed with gzip -9n (best, no name or time
# stamp), and the programs, already stripped, without the .comment and .note sections,
# as dh_strip leaves them. A plain `cmake --install` keeps the files as they are.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

function(staged_path file out)
  set(path "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${file}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "debian-staging: ${file} is not in the staging tree (${path})")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "debian-staging: ${command}: ${status}")
  endif()
endfunction()

foreach(file IN LISTS CPACK_MAVRIX_COMPRESSED_FILES)
  staged_path("${file}" path)
  run(gzip -9nf "${path}")
endforeach()
foreach(file IN LISTS CPACK_MAVRIX_PROGRAMS)
  staged_path("${file}" path)
  run("${CPACK_MAVRIX_STRIP}" --remove-section=.comment --remove-section=.note "${path}")
endforeach()
