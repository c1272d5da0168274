# Fails when the folders under ROOT include one another in a circle, directly or through others.
#
#   cmake -DROOT=<folder> [-DPREFIX=<path/>] -P FolderCycles.cmake
#
# Each folder may use only folders below it; a circle means some piece sits in the wrong room. The
# graph is drawn from the lines `#include "PREFIXfolder/File.h"` of every file under ROOT (PREFIX is
# how the includes name ROOT itself, "views/" for the application's views; none for the core): an
# edge from the folder a file lies in to the folder it names, when that is another folder of ROOT.
# Every strongly connected set of more than one folder is reported with its folders and, for each
# edge between them, one include line that makes it.
cmake_minimum_required(VERSION 3.20)

if(NOT DEFINED ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "FolderCycles: give the folder to check as -DROOT=<folder>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT "${PREFIX}" MATCHES "^[A-Za-z0-9_/]*$")
  message(FATAL_ERROR "FolderCycles: PREFIX is a path of folder names, such as views/")
endif()

file(GLOB entries LIST_DIRECTORIES true "${ROOT}/*")
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    get_filename_component(name "${entry}" NAME)
    list(APPEND folders "${name}")
  endif()
endforeach()
list(SORT folders)

# The edges, each with the first include line found that makes it.
foreach(from IN LISTS folders)
  set(uses_${from} "")
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${from}/*")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${PREFIX}[^\"/]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"${PREFIX}([^\"/]+)/.*$" "\\1" to "${line}")
      if(to STREQUAL from OR NOT to IN_LIST folders OR to IN_LIST uses_${from})
        continue()
      endif()
      list(APPEND uses_${from} "${to}")
      file(RELATIVE_PATH where "${ROOT}" "${file}")
      string(STRIP "${line}" line)
      set(line_${from}_${to} "${where}: ${line}")
    endforeach()
  endforeach()
endforeach()

# Which folders each folder reaches, through any number of edges.
foreach(from IN LISTS folders)
  set(reach_${from} "")
  set(work ${uses_${from}})
  while(work)
    list(POP_FRONT work next)
    if(NOT next IN_LIST reach_${from})
      list(APPEND reach_${from} "${next}")
      list(APPEND work ${uses_${next}})
    endif()
  endwhile()
endforeach()

# The circles: folders that reach each other, grouped.
set(placed "")
set(circles 0)
set(report "")
foreach(from IN LISTS folders)
  if(from IN_LIST placed)
    continue()
  endif()
  set(group "${from}")
  foreach(other IN LISTS reach_${from})
    if(NOT other STREQUAL from AND from IN_LIST reach_${other})
      list(APPEND group "${other}")
    endif()
  endforeach()
  list(APPEND placed ${group})
  list(LENGTH group size)
  if(size LESS 2)
    continue()
  endif()
  list(SORT group)
  math(EXPR circles "${circles} + 1")
  list(JOIN group ", " names)
  string(APPEND report "folders that include one another: ${names}\n")
  foreach(a IN LISTS group)
    foreach(b IN LISTS group)
      if(b IN_LIST uses_${a})
        string(APPEND report "  ${a} -> ${b}   ${line_${a}_${b}}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH folders count)
if(circles GREATER 0)
  message(FATAL_ERROR "${circles} circle(s) among the ${count} folders of ${ROOT}; "
    "move the pieces both sides need to a folder below both.\n${report}")
endif()
message(STATUS "No circles among the ${count} folders of ${ROOT}")
