# Fails when a source file under ROOT includes a header of a floor above its
# own. FLOORS lists the floors from the ground up, separated by ':'; a floor
# is one folder of ROOT or several side by side, separated by ','. A folder
# includes its own headers and those of the floors below it, never those of
# a floor above nor those of a folder beside it on its floor. The files
# directly in ROOT are the floor named "program". Run with
#   cmake -DROOT=<folder> -DPREFIX=<include prefix> -DFLOORS=<floors> -P check_layers.cmake
# where PREFIX is how ROOT is written in #include (e.g. console).
# A listed folder without a single .h or .cpp file fails, and so does a
# folder of ROOT that is on no floor: a mistyped or a new folder would
# otherwise pass unseen.
cmake_policy(VERSION 3.20)
if(NOT ROOT OR NOT PREFIX OR NOT FLOORS)
  message(FATAL_ERROR "check_layers: ROOT, PREFIX and FLOORS are required")
endif()

# The floor of each folder.
string(REPLACE ":" ";" floors "${FLOORS}")
set(level 0)
set(listed)
foreach(floor IN LISTS floors)
  string(REPLACE "," ";" folders "${floor}")
  foreach(folder IN LISTS folders)
    if(folder IN_LIST listed)
      message(FATAL_ERROR "check_layers: ${folder} is on two floors")
    endif()
    list(APPEND listed ${folder})
    set(floor_of_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

# Every folder of ROOT is on a floor, and every listed folder has sources.
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
foreach(e IN LISTS entries)
  if(IS_DIRECTORY "${ROOT}/${e}" AND NOT e IN_LIST listed)
    message(FATAL_ERROR "check_layers: the folder ${PREFIX}/${e} is on no floor")
  endif()
endforeach()
foreach(folder IN LISTS listed)
  if(folder STREQUAL "program")
    file(GLOB found "${ROOT}/*.h" "${ROOT}/*.cpp")
  else()
    file(GLOB_RECURSE found "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  endif()
  if(NOT found)
    message(FATAL_ERROR "check_layers: no source file in ${PREFIX}/${folder}")
  endif()
endforeach()

# The folder a path under ROOT (relative, as written after PREFIX/) is in.
function(folder_of rel out)
  string(FIND "${rel}" "/" slash)
  if(slash EQUAL -1)
    set(${out} program PARENT_SCOPE)
  else()
    string(SUBSTRING "${rel}" 0 ${slash} first)
    set(${out} ${first} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp")
list(SORT sources)
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" quoted "${PREFIX}")
set(offences)
foreach(rel IN LISTS sources)
  folder_of("${rel}" from)
  file(STRINGS "${ROOT}/${rel}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${quoted}/")
  foreach(h IN LISTS hits)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]${quoted}/([^\">]*)[\">].*$" "\\1" target "${h}")
    folder_of("${target}" to)
    string(STRIP "${h}" h)
    if(to STREQUAL from)
      continue()
    endif()
    if(NOT DEFINED floor_of_${to})
      list(APPEND offences "${rel}: ${h} names ${PREFIX}/${to}, which is on no floor")
    elseif(floor_of_${to} GREATER floor_of_${from})
      list(APPEND offences "${rel}: ${h} runs up (${from} to ${to})")
    elseif(floor_of_${to} EQUAL floor_of_${from})
      list(APPEND offences "${rel}: ${h} reaches beside (${from} to ${to}, one floor)")
    endif()
  endforeach()
endforeach()
if(offences)
  # One line each, unwrapped, then the failure.
  foreach(o IN LISTS offences)
    message(NOTICE "${o}")
  endforeach()
  list(LENGTH offences n)
  message(FATAL_ERROR "check_layers: ${n} include(s) under ${ROOT} leave the floors ${FLOORS}")
endif()
list(LENGTH sources n)
message(STATUS "check_layers: the ${n} files under ${ROOT} include only their own floor's folder and the floors below")
