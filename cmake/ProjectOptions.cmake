# Every project-wide switch lives here. The flags travel on the INTERFACE target
# vantrel_options, which every target of the project links.

option(VANTREL_BUILD_TESTS "Build the test suite" ON)
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
option(VANTREL_WERROR "Treat compiler warnings as errors" OFF)
option(VANTREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(VANTREL_BUILD_BENCH "Build the soak test and footprint benchmark programs (bench/)" OFF)

# The endpoints and the trust anchor compiled into the binary are options of the folders that use
# them: VANTREL_RECORD_API_BASE and VANTREL_RECORD_API_BASE_INTERNATIONAL in provider/dnspod,
# VANTREL_API3_ORIGIN and VANTREL_API3_ORIGIN_INTERNATIONAL in provider/tencentcloud,
# VANTREL_PUBLIC_IP_ECHO_URL, VANTREL_PUBLIC_IPV6_ECHO_URL, VANTREL_CA_FILE and VANTREL_CA_DIR in
# provider/http. Each folder's CMakeLists.txt writes them into a build_config.h of its own.
# The update schedule's period. Every shipped build keeps 30 s; only the footprint benchmark
# shortens it, to measure many runs in little time.
set(VANTREL_RUN_PERIOD_MS "30000" CACHE STRING "Period of the update schedule in milliseconds")
if(NOT VANTREL_RUN_PERIOD_MS MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "VANTREL_RUN_PERIOD_MS must be a positive number of milliseconds")
endif()

add_library(vantrel_options INTERFACE)
target_compile_options(vantrel_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(VANTREL_WERROR)
  target_compile_options(vantrel_options INTERFACE -Werror)
endif()
target_include_directories(vantrel_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)

if(VANTREL_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(VANTREL_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VANTREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VANTREL_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(VANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VANTREL_FUZZ needs clang (CXX=clang++)")
  endif()
  list(APPEND _san -fsanitize=fuzzer-no-link)
endif()
if(_san)
  target_compile_options(vantrel_options INTERFACE ${_san})
  target_link_options(vantrel_options INTERFACE ${_san})
endif()

configure_file(${PROJECT_SOURCE_DIR}/support/build_config.h.in
               ${PROJECT_BINARY_DIR}/generated/build_config.h @ONLY)
