# Cross build for Debian arm64 (64-bit ARM), e.g. a Raspberry Pi 3 or later on a 64-bit system:
#   cmake --preset arm64     (CMakePresets.json; build/arm64)
# scripts/package --arch arm64 installs the toolchain and libraries it needs.
set(VANTREL_DEBIAN_ARCH arm64)
set(VANTREL_TARGET_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VANTREL_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
