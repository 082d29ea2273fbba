# Run by CPack on its staging tree before it builds the package: adds what
# Debian wants in every package, /usr/share/doc/<package>/copyright and the
# changelog (changelog.gz, as for a native package); gzips the changelog and
# every manual page, without name or time stamp so that the package is
# reproducible; and takes out of the programs, already stripped, the
# sections dh_strip also removes. DebianRepack.cmake sets the modes.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs "${root}/share/doc/${CPACK_PACKAGE_NAME}")

function(gzip_in_place file)
  execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endfunction()

file(COPY "${CPACK_QUORRIN_DEBIAN_DIR}/copyright" "${CPACK_QUORRIN_DEBIAN_DIR}/changelog"
     DESTINATION "${docs}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip_in_place("${docs}/changelog")

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}/share/man/man*/*")
foreach(page IN LISTS pages)
  if(NOT page MATCHES "\\.gz$")
    gzip_in_place("${page}")
  endif()
endforeach()

file(GLOB programs LIST_DIRECTORIES false "${root}/games/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_QUORRIN_STRIP}" --remove-section=.comment --remove-section=.note
                          "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
endforeach()
