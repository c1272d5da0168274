# Runs FolderCycles.cmake over two small trees made in a fresh folder under WORK: one whose
# folders top -> middle -> bottom -> top include one another in a circle (with a folder "base"
# that they only use), and one whose folders form a strict order.
#
#   cmake -DSCRIPT=<FolderCycles.cmake> -DWORK=<scratch folder> -P FolderCyclesTest.cmake
cmake_minimum_required(VERSION 3.20)

set(tree "${WORK}/folder-cycles-test")
file(REMOVE_RECURSE "${tree}")

# Writes ROOT/FOLDER/FILE with one include line per folder-qualified header in ARGN.
function(write_file root folder file)
  set(text "#pragma once\n#include <vector>\n")
  foreach(header IN LISTS ARGN)
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE "${root}/${folder}/${file}" "${text}")
endfunction()

# Checks ROOT; a third argument is the prefix its includes name it by.
function(check root expect_failure)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} "-DPREFIX=${ARGV2}" -P "${SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(out "${out}${err}")
  if(expect_failure AND result EQUAL 0)
    message(FATAL_ERROR "a circle passed the check:\n${out}")
  elseif(NOT expect_failure AND NOT result EQUAL 0)
    message(FATAL_ERROR "a strict order failed the check:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_in text wanted)
  string(FIND "${text}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check's words lack \"${wanted}\":\n${text}")
  endif()
endfunction()

function(expect_not_in text unwanted)
  string(FIND "${text}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the check's words hold \"${unwanted}\":\n${text}")
  endif()
endfunction()

# A circle of three, through a header of bottom that reaches back to the top.
set(circle "${tree}/circle")
write_file(${circle} base Text.h)
write_file(${circle} top Top.cpp "middle/Middle.h" "base/Text.h" "top/Top.h")
write_file(${circle} top Top.h)
write_file(${circle} middle Middle.h "bottom/Bottom.h" "base/Text.h" "vector/NotAFolder.h")
write_file(${circle} bottom Bottom.h "top/Top.h" "base/Text.h")
check(${circle} TRUE)
expect_in("${output}" "folders that include one another: bottom, middle, top")
expect_in("${output}" "top -> middle   top/Top.cpp: #include \"middle/Middle.h\"")
expect_in("${output}" "middle -> bottom   middle/Middle.h: #include \"bottom/Bottom.h\"")
expect_in("${output}" "bottom -> top   bottom/Bottom.h: #include \"top/Top.h\"")
expect_in("${output}" "1 circle(s)")
expect_not_in("${output}" "-> base")
expect_not_in("${output}" "NotAFolder")

# Two folders that use each other directly.
set(pair "${tree}/pair")
write_file(${pair} engine Engine.h "replay/Replay.h")
write_file(${pair} replay Replay.h "engine/Engine.h")
check(${pair} TRUE)
expect_in("${output}" "folders that include one another: engine, replay")

# A pair whose includes name their folders under the tree's own name, as the views' do: only
# the includes with that prefix count.
set(views "${tree}/views")
write_file(${views} replay ReplayBar.h "views/widgets/Button.h" "views/track/ScrubBar.h")
write_file(${views} track ScrubBar.h "views/replay/ReplayBar.h")
write_file(${views} widgets Button.h "track/NotThisTree.h")
check(${views} TRUE "views/")
expect_in("${output}" "folders that include one another: replay, track")
expect_in("${output}" "track -> replay   track/ScrubBar.h: #include \"views/replay/ReplayBar.h\"")
expect_not_in("${output}" "widgets -> track")

# The same folders in a strict order: each uses only folders below it, some through others.
set(order "${tree}/order")
write_file(${order} base Text.h)
write_file(${order} top Top.cpp "middle/Middle.h" "bottom/Bottom.h" "base/Text.h" "top/Top.h")
write_file(${order} top Top.h)
write_file(${order} middle Middle.h "bottom/Bottom.h" "base/Text.h")
write_file(${order} bottom Bottom.h "base/Text.h")
check(${order} FALSE)
expect_in("${output}" "No circles among the 4 folders")

file(REMOVE_RECURSE "${tree}")
message(STATUS "FolderCycles finds circles of two and three folders, also under a prefix, and passes a strict order")
