# Cross build for arm64 Debian (Raspberry Pi OS arm64) on a Debian build machine, with the arm64
# libraries installed through multiarch (dpkg --add-architecture arm64): scripts/cross-build sets
# it all up. Programs built here run on the build machine under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The package is the board's: Debian's name for its architecture, which CPack would otherwise take
# from this machine's dpkg.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Multiarch keeps the arm64 libraries and their pkg-config files beside the build machine's in /usr;
# only the arm64 ones may be found.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")

# Test discovery and ctest run the arm64 test programs through the emulator; -L / gives it the
# arm64 loader and libraries that multiarch installed.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)
