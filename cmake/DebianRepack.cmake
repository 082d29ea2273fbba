# Run by CPack after it has made the package: makes the .deb again from the
# same files with dpkg-deb, as Debian's own tools make every package. CPack's
# archive takes the modes of its members (debian-binary, control.tar.gz,
# data.tar.gz) and of the directories it creates from the builder's umask;
# dpkg-deb writes fixed ones, sorts the files by name, gives them all to
# root, and clamps every time to SOURCE_DATE_EPOCH (set for this cpack run
# by DebianTimestamp.cmake). Here every entry also gets the mode Debian wants:
# 0755 for directories and programs, 0644 for the rest.
cmake_policy(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGV} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGV}")
    message(FATAL_ERROR "${command} failed:\n${out}")
  endif()
endfunction()

if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set for the package's times")
endif()

set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(program_mode ${file_mode} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/repack")
  file(REMOVE_RECURSE "${tree}")
  run(dpkg-deb --raw-extract "${package}" "${tree}")

  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  file(CHMOD "${tree}" PERMISSIONS ${program_mode})
  foreach(entry IN LISTS entries)
    file(RELATIVE_PATH name "${tree}" "${entry}")
    if(IS_DIRECTORY "${entry}" OR name MATCHES "^usr/games/")
      file(CHMOD "${entry}" PERMISSIONS ${program_mode})
    else()
      file(CHMOD "${entry}" PERMISSIONS ${file_mode})
    endif()
  endforeach()
  # Clamping leaves a time before SOURCE_DATE_EPOCH as it is: all of them
  # are set to it, the new directories' included.
  run(touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} "${tree}" ${entries})

  file(REMOVE "${package}")
  run(dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${package}")
  file(REMOVE_RECURSE "${tree}")
endforeach()
