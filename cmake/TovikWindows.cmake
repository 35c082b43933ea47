# Windows x64 (cross build with cmake/toolchain-mingw64.cmake): the static libraries that
# scripts/win-deps.sh builds, and a static C and C++ run-time, so that Tovik.clap and tovik.exe
# need no DLL beyond the system's.
if(NOT WIN32)
  return()
endif()

set(TOVIK_WIN_DEPS "" CACHE PATH "Folder of the Windows libraries (printed by scripts/win-deps.sh)")
if(NOT TOVIK_WIN_DEPS)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/win-deps.sh --print-prefix
                  OUTPUT_VARIABLE tovik_win_deps OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_VARIABLE tovik_win_deps_error RESULT_VARIABLE tovik_win_deps_rc)
  if(NOT tovik_win_deps_rc EQUAL 0)
    message(FATAL_ERROR "The Windows libraries are not built: run scripts/win-deps.sh (${tovik_win_deps_error})")
  endif()
  set(TOVIK_WIN_DEPS ${tovik_win_deps} CACHE PATH "Folder of the Windows libraries (printed by scripts/win-deps.sh)" FORCE)
endif()
if(NOT EXISTS ${TOVIK_WIN_DEPS}/.complete)
  message(FATAL_ERROR "${TOVIK_WIN_DEPS} is not a complete build of scripts/win-deps.sh")
endif()

set(ENV{PKG_CONFIG_LIBDIR} ${TOVIK_WIN_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)  # static archives: their own dependencies come along
list(APPEND CMAKE_FIND_ROOT_PATH ${TOVIK_WIN_DEPS})

target_link_options(tovik_options INTERFACE -static -static-libgcc -static-libstdc++)

# Reproducible binaries: no build folder in them (file names in assertions and debug records)
# and no link time in the PE header, so that checkouts in different folders give equal files.
target_compile_options(tovik_options INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
target_link_options(tovik_options INTERFACE -Wl,--no-insert-timestamp)
