/*
 * Declares the host's logging extension and its severity levels.
 */
#pragma once
// CLAP ABI: "clap.log" (host side).

#include "framework/clap/host.h"

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

using clap_log_severity = int32_t;
// The last two levels blame the host or the plug-in rather than the message's content.
enum : clap_log_severity {
  CLAP_LOG_DEBUG = 0,
  CLAP_LOG_INFO = 1,
  CLAP_LOG_WARNING = 2,
  CLAP_LOG_ERROR = 3,
  CLAP_LOG_FATAL = 4,
  CLAP_LOG_HOST_MISBEHAVING = 5,
  CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

extern "C" {

struct clap_host_log {
  void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
};
using clap_host_log_t = clap_host_log;

}  // extern "C"

static_assert(sizeof(clap_host_log_t) == 8);
