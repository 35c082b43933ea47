/*
 * Declares the POSIX file-descriptor extension: the plug-in registers a descriptor with the host
 * for read, write or error readiness, and the host then calls on_fd with the flags that fired.
 */
#pragma once
// CLAP ABI: "clap.posix-fd-support".

#include "framework/clap/host.h"
#include "framework/clap/plugin.h"

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

using clap_posix_fd_flags_t = uint32_t;
// Bits that combine, such as read and write together.
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_READ = 1u << 0;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_WRITE = 1u << 1;
inline constexpr clap_posix_fd_flags_t CLAP_POSIX_FD_ERROR = 1u << 2;

extern "C" {

struct clap_plugin_posix_fd_support {
  void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
};
using clap_plugin_posix_fd_support_t = clap_plugin_posix_fd_support;

struct clap_host_posix_fd_support {
  bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  // Changes the watched flags of a descriptor already registered.
  bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  bool (*unregister_fd)(const clap_host_t* host, int fd);
};
using clap_host_posix_fd_support_t = clap_host_posix_fd_support;

}  // extern "C"

static_assert(sizeof(clap_plugin_posix_fd_support_t) == 8);
static_assert(sizeof(clap_host_posix_fd_support_t) == 24);
static_assert(offsetof(clap_host_posix_fd_support_t, modify_fd) == 8);
static_assert(offsetof(clap_host_posix_fd_support_t, unregister_fd) == 16);
