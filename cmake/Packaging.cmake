# The Debian package: `cpack -G DEB` in a configured build tree (scripts/package
# does it for the release build) makes quorrin_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorrin developers")
set(CPACK_PACKAGE_CONTACT "Quorrin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "memory-training game for the text terminal")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Each round one new random digit joins a hidden sequence; the whole\n"
  "sequence then flashes by, one digit at a time, and the player types it\n"
  "back, one key per digit. The first wrong key ends the game and shows the\n"
  "number of rounds completed. Up to 26 rounds, eleven speed levels; the game\n"
  "plays on the controlling terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorrin developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (from dpkg-dev) works out Depends from the libraries the
# program links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Manual pages in a Debian package are gzipped; the plain install tree keeps
# them as they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressManPages.cmake)

include(CPack)
