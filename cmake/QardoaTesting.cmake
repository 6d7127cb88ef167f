# Test registration shared by every module: one GoogleTest binary per module.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

# The embedded Firebird engine reads its configuration from $FIREBIRD. Tests get a
# folder of ours with ServerMode = SuperClassic so that one database file can be
# opened from several connections and processes at once.
set(QARDOA_FIREBIRD_ENV ${CMAKE_BINARY_DIR}/firebird-env)
execute_process(
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/firebird-env ${QARDOA_FIREBIRD_ENV}
  RESULT_VARIABLE _fbenv_rc)
if(NOT _fbenv_rc EQUAL 0)
  message(WARNING "Firebird environment folder not prepared (is firebird3.0-server-core installed?)")
endif()

set(QARDOA_SANITIZER_SUPP ${CMAKE_SOURCE_DIR}/cmake/sanitizer)
# use_tls=0: LeakSanitizer's stop-the-world tracer crashes on the dynamic TLS block of the
# Firebird engine that the client loads at run time. Without thread-local storage as roots
# the check can only report more, never hide a leak.
set(QARDOA_TEST_ENVIRONMENT
  "FIREBIRD=${QARDOA_FIREBIRD_ENV}"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0"
  "LSAN_OPTIONS=suppressions=${QARDOA_SANITIZER_SUPP}/lsan.supp:print_suppressions=0:use_tls=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${QARDOA_SANITIZER_SUPP}/ubsan.supp"
  "QARDOA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "QARDOA_BINARY_DIR=${CMAKE_BINARY_DIR}")

# qardoa_add_gtest(<target> SOURCES <files…> [LIBS <targets…>])
function(qardoa_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  # GoogleTest and the standard headers are parsed once per test binary, not once per unit.
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <map> <memory> <functional> <thread>
    <chrono> <filesystem> <fstream> <sstream> <mutex>)
  # The environment travels through an emulator wrapper: gtest_discover_tests splits
  # list-valued test properties, which would drop all but the first variable.
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env ${QARDOA_TEST_ENVIRONMENT})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()
