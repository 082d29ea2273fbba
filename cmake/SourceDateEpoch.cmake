# The time every timestamp in the package is set to, as the reproducible
# builds convention has it: SOURCE_DATE_EPOCH from the environment when it is
# set, otherwise the date of the source tree's last commit, otherwise (a tree
# exported without git) the date of the changelog's newest entry. Two builds
# of one commit then stamp the same time, whenever and wherever they run.
#
# Included, it defines quorrin_source_date_epoch(); run as a script,
#   cmake -DSOURCE_DIR=<tree> -P cmake/SourceDateEpoch.cmake
# it prints the time for that tree.

function(quorrin_source_date_epoch out_var source_dir)
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
    endif()
    set(${out_var} ${epoch} PARENT_SCOPE)
    return()
  endif()

  # Only the tree's own repository counts: a tree exported into some other
  # checkout must not take that checkout's date.
  find_program(git_program git)
  if(git_program)
    execute_process(COMMAND "${git_program}" -C "${source_dir}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE status)
    if(status EQUAL 0)
      file(REAL_PATH "${top}" top)
      file(REAL_PATH "${source_dir}" source_dir)
    endif()
    if(status EQUAL 0 AND top STREQUAL source_dir)
      execute_process(COMMAND "${git_program}" -C "${source_dir}" log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                      RESULT_VARIABLE status)
      if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
        set(${out_var} ${epoch} PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()

  execute_process(COMMAND dpkg-parsechangelog -l "${source_dir}/cmake/debian/changelog" -S Timestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no date for the package: ${source_dir} is not a git checkout and "
                        "dpkg-parsechangelog (dpkg-dev) cannot read cmake/debian/changelog")
  endif()
  set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  quorrin_source_date_epoch(epoch "${SOURCE_DIR}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${epoch})
endif()
