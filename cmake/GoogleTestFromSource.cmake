# GoogleTest for a cross build: Debian ships its sources (googletest), not
# libraries for the target, so they are built with the project.
set(QUORRIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# Its own sources are not held to the project's warnings.
add_subdirectory(${QUORRIN_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -w)
endforeach()
# (GoogleTest defines GTest::gtest and GTest::gtest_main itself.)
