# The Wayland and X11 window backends, each built when its libraries are
# found (or insisted on with -DGRIDMARK_WAYLAND=ON / -DGRIDMARK_X11=ON). A
# backend that is built gets its entry in the host's table through a compile
# definition; nothing else depends on it.

# Sets ${result} when the backend is wanted and its pkg-config modules exist.
function(gridmark_find_backend option result)
  set(${result} FALSE PARENT_SCOPE)
  if(${option} STREQUAL "OFF")
    return()
  endif()
  pkg_check_modules(${result}_MODULES IMPORTED_TARGET ${ARGN})
  if(${result}_MODULES_FOUND)
    set(${result} TRUE PARENT_SCOPE)
  elseif(${option} STREQUAL "ON")
    message(FATAL_ERROR "${option}=ON, but pkg-config finds not all of: ${ARGN}")
  else()
    message(STATUS "Building without the backend of ${option}: pkg-config finds not all of ${ARGN}")
  endif()
endfunction()

gridmark_find_backend(GRIDMARK_X11 GRIDMARK_HAVE_X11 x11)
if(GRIDMARK_HAVE_X11)
  target_sources(gridmark_modules PRIVATE display/x11.cpp)
  target_compile_definitions(gridmark_modules PRIVATE GRIDMARK_HAVE_X11)
  target_link_libraries(gridmark_modules PUBLIC PkgConfig::GRIDMARK_HAVE_X11_MODULES)
endif()

gridmark_find_backend(GRIDMARK_WAYLAND GRIDMARK_HAVE_WAYLAND
  wayland-client wayland-egl xkbcommon wayland-protocols wayland-scanner)
if(GRIDMARK_HAVE_WAYLAND)
  enable_language(C)
  pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
  pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
  set(protocolDir "${CMAKE_BINARY_DIR}/protocols")
  file(MAKE_DIRECTORY "${protocolDir}")
  set(protocolSources)
  foreach(protocol xdg-shell viewporter presentation-time)
    set(xml "${WAYLAND_PROTOCOLS_DIR}/stable/${protocol}/${protocol}.xml")
    add_custom_command(
      OUTPUT "${protocolDir}/${protocol}-client-protocol.h" "${protocolDir}/${protocol}-protocol.c"
      COMMAND "${WAYLAND_SCANNER}" client-header "${xml}" "${protocolDir}/${protocol}-client-protocol.h"
      COMMAND "${WAYLAND_SCANNER}" private-code "${xml}" "${protocolDir}/${protocol}-protocol.c"
      DEPENDS "${xml}"
      COMMENT "Generating the ${protocol} protocol code")
    list(APPEND protocolSources "${protocolDir}/${protocol}-client-protocol.h" "${protocolDir}/${protocol}-protocol.c")
  endforeach()
  # The generated code is not ours to warn about.
  add_library(gridmark_wayland_protocols STATIC ${protocolSources})
  target_compile_options(gridmark_wayland_protocols PRIVATE -w)
  target_include_directories(gridmark_wayland_protocols PUBLIC "${protocolDir}")
  target_link_libraries(gridmark_wayland_protocols PUBLIC PkgConfig::GRIDMARK_HAVE_WAYLAND_MODULES)

  target_sources(gridmark_modules PRIVATE display/wayland.cpp)
  target_compile_definitions(gridmark_modules PRIVATE GRIDMARK_HAVE_WAYLAND)
  target_link_libraries(gridmark_modules PUBLIC gridmark_wayland_protocols)
endif()
