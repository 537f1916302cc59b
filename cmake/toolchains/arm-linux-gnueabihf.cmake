# Cross build for armhf Debian (Raspberry Pi OS armhf) on a Debian build machine, with the armhf
# libraries installed through multiarch (dpkg --add-architecture armhf): scripts/cross-build sets
# it all up. Programs built here run on the build machine under qemu-user. Debian's armhf compiler
# and libraries are ARMv7 and later (a Raspberry Pi 2 or later on a 32-bit system): an ARMv6 board
# (Pi 1, Zero) cannot run them, and builds gridmark on the board itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# The package is the board's: Debian's name for its architecture, which CPack would otherwise take
# from this machine's dpkg.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# Multiarch keeps the armhf libraries and their pkg-config files beside the build machine's in /usr;
# only the armhf ones may be found.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")

# Test discovery and ctest run the armhf test programs through the emulator; -L / gives it the
# armhf loader and libraries that multiarch installed.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static -L /)
