# Where the program finds its data, what `cmake --install` puts where, and the Debian package
# (`cpack -G DEB`). Included from the top CMakeLists.txt once the data files are known.

include(GNUInstallDirs)

set(GRIDMARK_INSTALL_DATA_DIR "${CMAKE_INSTALL_DATADIR}/gridmark")

# The program finds the installed data from its own place, so a moved install keeps working; the
# path between the two folders is the same whatever the prefix.
file(RELATIVE_PATH dataFromProgram "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/gridmark")
# Nothing can be drawn without the shaders and the font: a folder is the data folder only when it
# holds all of them, whatever else it holds (a copied load list alone makes no data folder).
set(dataFileNames)
set(requiredDataFileNames)
foreach(path IN LISTS GRIDMARK_DATA_FILES)
  get_filename_component(name "${path}" NAME)
  list(APPEND dataFileNames "\"${name}\"")
  if(name MATCHES "\\.(vertex|fragment)Shader$" OR name STREQUAL "atari-font.bmp")
    list(APPEND requiredDataFileNames "\"${name}\"")
  endif()
endforeach()
list(JOIN dataFileNames "," dataFileNames)
list(JOIN requiredDataFileNames "," requiredDataFileNames)
set_property(SOURCE app/run/dataFolder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "GRIDMARK_DATA_FILE_NAMES=${dataFileNames}"
  "GRIDMARK_REQUIRED_DATA_FILE_NAMES=${requiredDataFileNames}"
  "GRIDMARK_INSTALLED_DATA_FROM_PROGRAM=\"${dataFromProgram}\""
  "GRIDMARK_BUILD_PROGRAM_DIR=\"$<TARGET_FILE_DIR:gridmark>\""
  "GRIDMARK_BUILD_DATA_DIR=\"${GRIDMARK_DATA_DIR}\"")

# The manual page offers the display backends this build has, in the order of the host's table
# (display/host.cpp), which the automatic choice tries.
set(builtBackends)
foreach(backend IN ITEMS WAYLAND X11 KMS)
  if(GRIDMARK_HAVE_${backend})
    string(TOLOWER "${backend}" name)
    list(APPEND builtBackends "${name}")
  endif()
endforeach()
list(APPEND builtBackends virtual)
list(JOIN builtBackends "," builtBackends)
set(compressedDir "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${compressedDir}")
add_custom_command(
  OUTPUT "${compressedDir}/gridmark.1"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${CMAKE_SOURCE_DIR}/packaging/gridmark.1"
    "-DOUTPUT=${compressedDir}/gridmark.1" "-DBACKENDS=${builtBackends}" -P "${CMAKE_SOURCE_DIR}/cmake/manPage.cmake"
  DEPENDS "${CMAKE_SOURCE_DIR}/packaging/gridmark.1" "${CMAKE_SOURCE_DIR}/cmake/manPage.cmake"
  VERBATIM)

# Debian wants the changelog and manual page compressed, without time stamps so that the package
# is reproducible.
set(compressedFiles)
foreach(source IN ITEMS "${compressedDir}/gridmark.1" "${CMAKE_SOURCE_DIR}/packaging/changelog")
  get_filename_component(name "${source}" NAME)
  add_custom_command(
    OUTPUT "${compressedDir}/${name}.gz"
    COMMAND gzip -9 -n -c "${source}" > "${compressedDir}/${name}.gz"
    DEPENDS "${source}"
    VERBATIM)
  list(APPEND compressedFiles "${compressedDir}/${name}.gz")
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressedFiles})

install(TARGETS gridmark RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES ${GRIDMARK_DATA_FILES} DESTINATION "${GRIDMARK_INSTALL_DATA_DIR}")
install(FILES ${GRIDMARK_REFERENCE_FILES} DESTINATION "${GRIDMARK_INSTALL_DATA_DIR}/references")
install(FILES "${compressedDir}/gridmark.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
# What other tools run gridmark through: a LAVA test definition, a Phoronix Test Suite profile.
install(DIRECTORY integrations/ DESTINATION "${GRIDMARK_INSTALL_DATA_DIR}/integrations" USE_SOURCE_PERMISSIONS)
install(FILES packaging/gridmark.desktop DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES packaging/gridmark.svg DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES README.md LICENSE packaging/copyright "${compressedDir}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The README links to these by their place beside it: installed so, its links hold in the package too.
install(FILES docs/MEASURING.md docs/DEVELOPING.md docs/DECISIONS.md docs/report.png
  DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs")

set(CPACK_PACKAGE_NAME gridmark)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR "the gridmark developers")
set(CPACK_PACKAGE_CONTACT "gridmark developers <gridmark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive OpenGL ES 2.0 rendering benchmark")
# Debian shows the description as it is: lines kept short by hand.
set(CPACK_PACKAGE_DESCRIPTION "gridmark draws a grid of spinning, lit, textured copies of one model,
one draw call per copy, and shows frames and triangles per second in a
bitmap-font overlay. Single keys change the load while it runs: object
count, model size, shader, framebuffer size, multisampling, texture
filtering, culling and depth test. It runs full-screen on the Linux
console through KMS, in a Wayland or X11 window, or on a virtual
display where none is attached.")
# A board's package says which boards it runs on: Debian's armhf is ARMv7 and later, not the ARMv6
# of the first boards, which build gridmark on the board itself.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "arm64")
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
This build is for 64-bit ARM (ARMv8) systems, such as a Raspberry Pi 3,
4, 5 or Zero 2 W running a 64-bit system.")
elseif(CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "armhf")
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
This build runs on ARMv7 and later processors, such as a Raspberry Pi 2
or later running a 32-bit system; not on ARMv6 boards (Raspberry Pi 1,
Zero and Zero W), on which gridmark is built from its sources.")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the GL library is a dispatcher, and Mesa's drivers, which do
# the rendering (llvmpipe where no GPU is), are loaded at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
include(CPack)
