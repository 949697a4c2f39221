# Shared part of the cross toolchain files (cmake/toolchain-<arch>.cmake): a build for another
# Debian architecture with Debian's cross compiler (crossbuild-essential-<arch>) and the target's
# development libraries in a root of their own (scripts/sysroot), never in this machine's dpkg
# database. The including file sets
#   VANTREL_DEBIAN_ARCH     the Debian architecture (arm64, armhf)
#   VANTREL_TARGET_TRIPLET  its GNU triplet, also its multiarch directory name
#   CMAKE_SYSTEM_PROCESSOR  and VANTREL_QEMU, the qemu-user program that runs its binaries
#
# The root is $VANTREL_SYSROOTS/<release>-<arch> (default /var/cache/vantrel-sysroots), for this
# machine's Debian release; -DVANTREL_SYSROOT=DIR names another. scripts/sysroot makes it, and
# scripts/install-deps --arch, scripts/package --arch and scripts/emulated-check call that.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VANTREL_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VANTREL_TARGET_TRIPLET}-g++)

if(NOT VANTREL_SYSROOT)
  set(_release "")
  if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release _codename REGEX "^VERSION_CODENAME=")
    string(REGEX REPLACE "^VERSION_CODENAME=\"?([^\"]*)\"?$" "\\1" _release "${_codename}")
  endif()
  set(_roots "$ENV{VANTREL_SYSROOTS}")
  if(NOT _roots)
    set(_roots /var/cache/vantrel-sysroots)
  endif()
  set(VANTREL_SYSROOT "${_roots}/${_release}-${VANTREL_DEBIAN_ARCH}")
endif()
# Try-compiles read this file again in a project of their own: the root travels with them.
set(VANTREL_SYSROOT "${VANTREL_SYSROOT}" CACHE PATH "Root of the target's libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VANTREL_SYSROOT)
if(NOT EXISTS "${VANTREL_SYSROOT}/.vantrel-sysroot-complete")
  message(FATAL_ERROR "No complete ${VANTREL_DEBIAN_ARCH} root at ${VANTREL_SYSROOT}: "
                      "make it with scripts/sysroot ${VANTREL_DEBIAN_ARCH}")
endif()

# The compiler and the linker take headers and libraries from the root (--sysroot); the cross
# compiler's own C and C++ runtime stays where crossbuild-essential put it. find_library,
# find_path and find_package look only in the root; programs run at build time are the host's.
set(CMAKE_SYSROOT "${VANTREL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${VANTREL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${VANTREL_TARGET_TRIPLET})
# pkg-config reads the root's .pc files only (re2 pulls in abseil's on newer releases) and
# prefixes the paths they name with the root.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VANTREL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${VANTREL_SYSROOT}/usr/lib/${VANTREL_TARGET_TRIPLET}/pkgconfig:${VANTREL_SYSROOT}/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# 32-bit targets read files and directories with 64-bit offsets (large-file support), as Debian 13
# builds its armhf packages: without it, readdir() on a file system with 64-bit directory
# cookies (ext4, also through qemu-user) fails part-way with EOVERFLOW. 64-bit time_t
# (_TIME_BITS=64) changes the ABI of every library interface that carries a time_t, so it is
# used only where the release's own libraries are built with it: where dpkg-buildflags gives it
# for the architecture (Debian 13's armhf), not on Debian 12.
if(VANTREL_DEBIAN_ARCH STREQUAL "armhf")
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  find_program(VANTREL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(VANTREL_DPKG_BUILDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${VANTREL_DEBIAN_ARCH}
              ${VANTREL_DPKG_BUILDFLAGS} --get CPPFLAGS
      OUTPUT_VARIABLE _cppflags ERROR_QUIET)
    if(_cppflags MATCHES "-D_TIME_BITS=64")
      add_compile_definitions(_TIME_BITS=64)
    endif()
  else()
    message(WARNING "dpkg-buildflags is missing (dpkg-dev): 32-bit time_t assumed for "
                    "${VANTREL_DEBIAN_ARCH}")
  endif()
endif()

# Test programs (ctest, gtest_discover_tests) run under user-mode emulation, with the root as
# the place where qemu finds the dynamic loader and the libraries that the binary names.
find_program(VANTREL_QEMU_PROGRAM ${VANTREL_QEMU})
if(VANTREL_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_QEMU_PROGRAM} -L ${VANTREL_SYSROOT})
endif()
