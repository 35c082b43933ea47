# Compiler settings shared by every target of the project.
#
# Audio arithmetic must be reproducible bit for bit: no contraction into FMA,
# no fast-math, SSE2 scalar doubles (the x86-64 default).
add_library(tovik_options INTERFACE)
target_compile_options(tovik_options INTERFACE
  -Wall -Wextra
  -ffp-contract=off -fno-fast-math
  $<$<CXX_COMPILER_ID:GNU>:-fno-associative-math>
  # Math calls are evaluated by the run-time library, never folded into compile-time
  # constants that could differ from it in the last bit.
  -fno-builtin-sin -fno-builtin-cos -fno-builtin-tanh -fno-builtin-exp -fno-builtin-pow
  -fno-builtin-hypot -fno-builtin-log -fno-builtin-log10)

# The sanitizer builds also check the standard library's preconditions (bounds, std::clamp's
# order), as distributions commonly build hosts and plug-ins.
if(TOVIK_SANITIZE STREQUAL "address" OR TOVIK_SANITIZE STREQUAL "thread")
  target_compile_definitions(tovik_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(TOVIK_SANITIZE STREQUAL "address")
  target_compile_options(tovik_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(tovik_options INTERFACE -fsanitize=address,undefined)
elseif(TOVIK_SANITIZE STREQUAL "thread")
  target_compile_options(tovik_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tovik_options INTERFACE -fsanitize=thread)
elseif(NOT TOVIK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TOVIK_SANITIZE must be '', 'address' or 'thread'")
endif()
# The project version, for every target: descriptor, editor label, tool, version resource.
configure_file(${CMAKE_CURRENT_LIST_DIR}/tovik_version.h.in ${PROJECT_BINARY_DIR}/generated/tovik_version.h @ONLY)
target_include_directories(tovik_options INTERFACE ${PROJECT_BINARY_DIR}/generated)

include(${CMAKE_CURRENT_LIST_DIR}/TovikWindows.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TovikLinuxDeps.cmake)
