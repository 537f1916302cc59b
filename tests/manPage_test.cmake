# The manual page that cmake/manPage.cmake writes for builds with fewer backends: each backend the
# build lacks is gone from the --backend choices, the automatic choice's order and DISPLAYS, each
# one it has is still there, and the rest of the page is untouched; a page without the lines the
# script rewrites fails instead of passing a backend through.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P tests/manPage_test.cmake
cmake_minimum_required(VERSION 3.18)

set(source "${SOURCE_DIR}/packaging/gridmark.1")
set(script "${SOURCE_DIR}/cmake/manPage.cmake")
set(ALL_BACKENDS wayland x11 kms virtual)
set(failures 0)

function(fail message)
  message(SEND_ERROR "${message}")
endfunction()

function(write_page backends page_source output result)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${page_source}" "-DOUTPUT=${output}"
    "-DBACKENDS=${backends}" -P "${script}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  set(${result} ${status} PARENT_SCOPE)
endfunction()

file(READ "${source}" original)
string(REGEX MATCH "\n\\.SH DISPLAYS\n.*\n\\.SH FILES" originalDisplays "${original}")
foreach(backends IN ITEMS "wayland,x11,kms,virtual" "x11,kms,virtual" "wayland,virtual" "kms,virtual" "virtual")
  set(output "${WORK_DIR}/gridmark-${backends}.1")
  write_page("${backends}" "${source}" "${output}" status)
  if(NOT status EQUAL 0)
    fail("${backends}: the page was not written")
    continue()
  endif()
  file(READ "${output}" page)
  string(REGEX MATCH "\n\\.BR auto [^\n]*" choices "${page}")
  string(REGEX MATCH "\n\\.SH DISPLAYS\n.*\n\\.SH FILES" displays "${page}")
  string(REPLACE "," ";" built "${backends}")
  foreach(backend IN LISTS ALL_BACKENDS)
    string(FIND "${choices}" " ${backend} " inChoices)
    string(FIND "${displays}" "\n.TP\n.B ${backend}\n" inDisplays)
    if(backend IN_LIST built AND (inChoices EQUAL -1 OR inDisplays EQUAL -1))
      fail("${backends}: ${backend} is built, but the page does not offer it")
    elseif(NOT backend IN_LIST built AND (NOT inChoices EQUAL -1 OR NOT inDisplays EQUAL -1))
      fail("${backends}: ${backend} is not built, but the page offers it")
    endif()
  endforeach()
  # Outside the choices and DISPLAYS, the page is the source's.
  string(REPLACE "${choices}" "" pageRest "${page}")
  string(REPLACE "${displays}" "" pageRest "${pageRest}")
  string(REGEX MATCH "\n\\.BR auto [^\n]*" originalChoices "${original}")
  string(REPLACE "${originalChoices}" "" originalRest "${original}")
  string(REPLACE "${originalDisplays}" "" originalRest "${originalRest}")
  if(NOT pageRest STREQUAL originalRest)
    fail("${backends}: the page changed outside the backends' lines")
  endif()
endforeach()

# A page whose choices line was reworded.
string(REPLACE "\" or \" virtual ." "\" and \" virtual ." reworded "${original}")
file(WRITE "${WORK_DIR}/reworded.1" "${reworded}")
write_page("x11,kms,virtual" "${WORK_DIR}/reworded.1" "${WORK_DIR}/reworded-out.1" status)
if(status EQUAL 0)
  fail("a page whose --backend line the script cannot find was written all the same")
endif()
