# Every project-wide switch lives here. The flags travel on the INTERFACE target
# vantrel_options, which every target of the project links.

option(VANTREL_BUILD_TESTS "Build the test suite" ON)
set(VANTREL_SANITIZE "" CACHE STRING "Sanitizers: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
option(VANTREL_WERROR "Treat compiler warnings as errors" OFF)
option(VANTREL_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(VANTREL_BUILD_BENCH "Build the soak test and footprint benchmark programs (bench/)" OFF)

# Endpoints and trust anchor compiled into the binary. Packagers may point the record API at
# another published host; the test suite builds a copy aimed at its loopback fakes. Nothing at
# run time (configuration, command line, environment) can change them.
set(VANTREL_RECORD_API_BASE "https://dnsapi.cn" CACHE STRING "Origin of the DNSPod record API")
# The same token API on DNSPod's international site (https://api.dnspod.com, as Tencent Cloud's
# "DNSPod API Call Instance" page for dnspod.com posts to it), and DNSPod's API 3.0 for either
# site (dnspod.tencentcloudapi.com, https://cloud.tencent.com/document/api/1427/56158
# "接口请求域名"; dnspod.intl.tencentcloudapi.com for dnspod.com accounts, "Request Structure",
# https://www.tencentcloud.com/document/product/1157/49027).
set(VANTREL_RECORD_API_BASE_INTERNATIONAL "https://api.dnspod.com" CACHE STRING
    "Origin of the DNSPod record API for accounts of dnspod.com")
set(VANTREL_API3_ORIGIN "https://dnspod.tencentcloudapi.com" CACHE STRING
    "Origin of DNSPod's API 3.0")
set(VANTREL_API3_ORIGIN_INTERNATIONAL "https://dnspod.intl.tencentcloudapi.com" CACHE STRING
    "Origin of DNSPod's API 3.0 for accounts of dnspod.com")
set(VANTREL_PUBLIC_IP_ECHO_URL "https://ipv4.icanhazip.com/" CACHE STRING
    "URL of the public-address echo service")
# Asked over IPv6 only, for the records of type AAAA.
set(VANTREL_PUBLIC_IPV6_ECHO_URL "https://ipv6.icanhazip.com/" CACHE STRING
    "URL of the echo service asked for the public IPv6 address")
set(VANTREL_CA_FILE "" CACHE STRING "CA bundle to trust instead of the system store (tests only)")
set(VANTREL_CA_DIR "" CACHE STRING
    "Hashed CA directory to trust instead of the system's (benchmarks only)")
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
