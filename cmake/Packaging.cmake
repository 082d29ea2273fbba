# The Debian package: `cpack -G DEB` in any configured and built tree makes
# quorrin_<version>_<arch>.deb in Debian's layout, reproducibly.
# scripts/package does it as Debian would: the package preset, Debian's
# hardening flags, and lintian on the result.

# Debian's files for the package, in cmake/debian/: the machine-readable
# copyright file and the changelog, whose newest entry is this version.
set(QUORRIN_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
file(STRINGS ${QUORRIN_DEBIAN_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^quorrin \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with version ${PROJECT_VERSION}: "
                      "${changelog_head}")
endif()

# The package's own install rules, left out of a plain `cmake --install`:
# Debian's layout (the program in games/) whatever CMAKE_INSTALL_BINDIR or
# build type the tree was configured with. cpack installs only these.
install(TARGETS quorrin RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_BINARY_DIR}/quorrin.6 DESTINATION share/man/man6 COMPONENT debian
        EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorrin developers")
set(CPACK_PACKAGE_CONTACT "Quorrin developers <maintainers@users.noreply.c-seed-c6825fbd.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory-training game for the text terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Each round one new random digit joins a hidden sequence; the whole\n"
  "sequence then flashes by, one digit at a time, and the player types it\n"
  "back, one key per digit. The first wrong key ends the game and shows the\n"
  "number of rounds completed. Up to 26 rounds, eleven speed levels; the game\n"
  "plays on the controlling terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) works out Depends from the libraries the
# program links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build names its architecture (cmake/aarch64-linux-gnu.cmake);
# otherwise it is dpkg's own.
if(QUORRIN_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORRIN_DEBIAN_ARCHITECTURE})
endif()

# Every time in the package is SOURCE_DATE_EPOCH, set for the cpack run when
# the environment has none (cmake/SourceDateEpoch.cmake).
set(CPACK_QUORRIN_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DebianTimestamp.cmake)

# Copyright, changelog, gzipped manual pages and the last of the stripping
# are done on CPack's staging tree; the plain install tree keeps only the
# program and its page. The .deb CPack makes of it is then made again with
# dpkg-deb, whose modes and order do not depend on the builder.
set(CPACK_QUORRIN_DEBIAN_DIR ${QUORRIN_DEBIAN_DIR})
set(CPACK_QUORRIN_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianRepack.cmake)

include(CPack)
