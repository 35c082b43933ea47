# tovik_add_test(<name> SOURCES <files...> LIBS <targets...> [TSAN] [ENVIRONMENT <VAR=value...>])
#
# Builds one GoogleTest executable and registers its tests with CTest.
# TSAN marks a test that must also run under ThreadSanitizer: the thread
# sanitizer build only builds and runs those (target `tsan_tests`).
if(WIN32)
  return()  # the Windows build's tests are scripts run under Wine (tests/win)
endif()
find_package(GTest REQUIRED)
include(GoogleTest)

if(NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()

function(tovik_add_test name)
  cmake_parse_arguments(ARG "TSAN" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(TOVIK_SANITIZE STREQUAL "thread" AND NOT ARG_TSAN)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tovik_options GTest::gtest GTest::gtest_main)
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
  if(ARG_TSAN)
    add_dependencies(tsan_tests ${name})
  endif()
endfunction()
