# Fails when a source file under DIR includes a header under one of the
# folders in FORBID (a ';' or ',' separated list of paths as they are written
# in #include, e.g. console/shell). Run with
#   cmake -DDIR=<folder> -DFORBID=<folders> -P check_includes.cmake
# A folder without a single .h or .cpp file fails too: a mistyped folder
# would otherwise pass unseen.
if(NOT DIR OR NOT FORBID)
  message(FATAL_ERROR "check_includes: DIR and FORBID are required")
endif()
string(REPLACE "," ";" forbidden "${FORBID}")
file(GLOB_RECURSE sources LIST_DIRECTORIES false "${DIR}/*.h" "${DIR}/*.hpp" "${DIR}/*.cpp" "${DIR}/*.cc")
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "check_includes: no source file under ${DIR}")
endif()
set(offences)
foreach(f IN LISTS sources)
  foreach(folder IN LISTS forbidden)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" quoted "${folder}")
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${quoted}/")
    foreach(h IN LISTS hits)
      file(RELATIVE_PATH rel "${DIR}" "${f}")
      string(STRIP "${h}" h)
      list(APPEND offences "${rel}: ${h}")
    endforeach()
  endforeach()
endforeach()
if(offences)
  # One line each, unwrapped, then the failure.
  foreach(o IN LISTS offences)
    message(NOTICE "${o}")
  endforeach()
  list(LENGTH offences n)
  message(FATAL_ERROR "check_includes: ${n} include(s) of ${FORBID} under ${DIR}")
endif()
list(LENGTH sources n)
message(STATUS "check_includes: ${n} files under ${DIR} include nothing of ${FORBID}")
