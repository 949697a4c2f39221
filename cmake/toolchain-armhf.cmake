# Cross build for Debian armhf (32-bit ARMv7, hardware floating point), e.g. Raspberry Pi 2 and later:
#   cmake --preset armhf     (CMakePresets.json; build/armhf)
# scripts/package --arch armhf installs the toolchain and libraries it needs.
set(VANTREL_DEBIAN_ARCH armhf)
set(VANTREL_TARGET_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VANTREL_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
