# Read by cpack before it installs into its staging tree: sets
# SOURCE_DATE_EPOCH for this cpack run, which the DEB generator then gives
# every member of the package as its time (and leaves the time out of its
# gzip headers), so that a plain `cpack` is as reproducible as
# scripts/package.
include(${CPACK_QUORRIN_SOURCE_DIR}/cmake/SourceDateEpoch.cmake)
quorrin_source_date_epoch(epoch "${CPACK_QUORRIN_SOURCE_DIR}")
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
