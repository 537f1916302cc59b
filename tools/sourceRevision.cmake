# Writes gridmark's version and source revision (git describe: the commit, and
# -dirty for local changes) into a header for the results files; run at every
# build, the header is only touched when they changed. A tree without git says
# "unknown".
#   cmake -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=.../sourceRevision.h -P sourceRevision.cmake
execute_process(
  COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --abbrev=12
  OUTPUT_VARIABLE revision
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR revision STREQUAL "")
  set(revision "unknown")
endif()
file(WRITE "${OUTPUT}.new"
  "#define GRIDMARK_VERSION \"${VERSION}\"\n#define GRIDMARK_SOURCE_REVISION \"${revision}\"\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
