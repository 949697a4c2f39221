# Shared part of the cross toolchain files (cmake/toolchain-<arch>.cmake): a build for another
# Debian architecture with Debian's cross compiler (crossbuild-essential-<arch>) and the target's
# multiarch development libraries (e.g. libcurl4-openssl-dev:arm64). The including file sets
#   VANTREL_DEBIAN_ARCH     the Debian architecture (arm64, armhf)
#   VANTREL_TARGET_TRIPLET  its GNU triplet, also its multiarch directory name
#   CMAKE_SYSTEM_PROCESSOR  and VANTREL_QEMU, the qemu-user program that runs its binaries
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VANTREL_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VANTREL_TARGET_TRIPLET}-g++)
# Debian's cross compilers already search /usr/include/<triplet> and /usr/lib/<triplet>; this
# makes find_library, find_package and the GTest config look in the target's directories, not in
# the host's.
set(CMAKE_LIBRARY_ARCHITECTURE ${VANTREL_TARGET_TRIPLET})
# pkg-config must read the target's .pc files only (re2 pulls in abseil's on newer releases).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${VANTREL_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Test programs (ctest, gtest_discover_tests) run under user-mode emulation. The target's
# dynamic loader and libraries are those of the multiarch packages, at the paths the binary
# names, so qemu needs no library prefix.
find_program(VANTREL_QEMU_PROGRAM ${VANTREL_QEMU})
if(VANTREL_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_QEMU_PROGRAM})
endif()
