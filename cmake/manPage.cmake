# Writes the manual page of a build: packaging/gridmark.1 offering only the display backends the
# build has, so that nobody is sent to a backend the program refuses.
#   cmake -DSOURCE=packaging/gridmark.1 -DOUTPUT=FILE -DBACKENDS=wayland,x11,kms,virtual -P manPage.cmake
# BACKENDS are the backends built, in the order the automatic choice tries them; the source names
# them all. A source line this script rewrites that is not found fails the build, so that an edit
# of the page cannot silently keep a backend the build lacks.

cmake_minimum_required(VERSION 3.18)
set(ALL_BACKENDS wayland x11 kms virtual)
string(REPLACE "," ";" BACKENDS "${BACKENDS}")
file(READ "${SOURCE}" page)

function(replace_line old new)
  string(FIND "${page}" "${old}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${SOURCE} has no line '${old}' for the backends to be written into")
  endif()
  string(REPLACE "${old}" "${new}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

# "a, b and c" with the words between in troff's alternating fonts, or plain.
function(join_names names last_separator result)
  list(LENGTH names count)
  math(EXPR last "${count} - 1")
  set(text "")
  foreach(index RANGE ${last})
    list(GET names ${index} name)
    if(index EQUAL 0)
      set(text "${name}")
    elseif(index EQUAL last)
      string(APPEND text "${last_separator}${name}")
    else()
      string(APPEND text ", ${name}")
    endif()
  endforeach()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

list(LENGTH BACKENDS count)
if(count EQUAL 0)
  message(FATAL_ERROR "BACKENDS names no backend: the virtual display is always built")
endif()

list(GET BACKENDS -1 lastBackend)
if(count EQUAL 1)
  set(choices ".BR auto \" (the default) or \" ${lastBackend} .")
else()
  set(allButLast "${BACKENDS}")
  list(REMOVE_AT allButLast -1)
  string(REPLACE ";" " \", \" " boldList "${allButLast}")
  set(choices ".BR auto \" (the default), \" ${boldList} \" or \" ${lastBackend} .")
endif()
replace_line(".BR auto \" (the default), \" wayland \", \" x11 \", \" kms \" or \" virtual ." "${choices}")

if(count EQUAL 1)
  set(automatic "The ${lastBackend} display, the only one this build has.")
else()
  join_names("${BACKENDS}" " and " names)
  set(automatic "The first of ${names} that can run here.")
endif()
replace_line("The first of wayland, x11, kms and virtual that can run here." "${automatic}")

# A backend's entry under DISPLAYS runs from its .TP to the next .TP or section.
foreach(backend IN LISTS ALL_BACKENDS)
  if(backend IN_LIST BACKENDS)
    continue()
  endif()
  string(REGEX MATCH "\n\\.TP\n\\.B ${backend}\n([^.\n][^\n]*\n|\\.[^TS][^\n]*\n)*" entry "${page}")
  if(entry STREQUAL "")
    message(FATAL_ERROR "${SOURCE} has no DISPLAYS entry '.B ${backend}' to leave out")
  endif()
  string(REPLACE "${entry}" "\n" page "${page}")
endforeach()

file(WRITE "${OUTPUT}" "${page}")
