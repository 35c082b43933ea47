# The release build for Linux: Cairo, pixman, FreeType, libpng, zlib and libsndfile (with its
# codecs) from the static archives that scripts/linux-deps.sh builds, a static libstdc++ and
# libgcc, so that Tovik.clap needs only libc, libm and libX11, and tovik
# those and nothing else it cannot do without. Every symbol of those libraries stays hidden
# (--exclude-libs, and Tovik.clap's version script), so a host's own copies and ours never meet.
#
#   cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTOVIK_LINUX_DEPS=$(scripts/linux-deps.sh)
if(WIN32)
  return()
endif()

set(TOVIK_LINUX_DEPS "" CACHE PATH "Folder of the static Linux libraries (printed by scripts/linux-deps.sh); empty: the system's")
if(NOT TOVIK_LINUX_DEPS)
  return()
endif()
if(NOT EXISTS ${TOVIK_LINUX_DEPS}/.complete)
  message(FATAL_ERROR "${TOVIK_LINUX_DEPS} is not a complete build of scripts/linux-deps.sh")
endif()
if(NOT TOVIK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TOVIK_LINUX_DEPS is for release builds, not with TOVIK_SANITIZE")
endif()

# Our .pc files first; the system's for X11. Theirs name every archive a library needs.
set(ENV{PKG_CONFIG_PATH} ${TOVIK_LINUX_DEPS}/lib/pkgconfig)
list(PREPEND CMAKE_PREFIX_PATH ${TOVIK_LINUX_DEPS})

# --gc-sections drops the parts of the static libstdc++ we never call; without it
# std::random_device alone would ask for glibc 2.36 (arc4random).
target_link_options(tovik_options INTERFACE
  -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL -Wl,--as-needed -Wl,--gc-sections)

set(TOVIK_STATIC_RELEASE ON)
