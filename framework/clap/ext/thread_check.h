/*
 * Declares the host's thread-check extension, through which the plug-in asks which thread it is
 * running on.
 */
#pragma once
// CLAP ABI: "clap.thread-check" (host side).

#include "framework/clap/host.h"

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

extern "C" {

struct clap_host_thread_check {
  bool (*is_main_thread)(const clap_host_t* host);
  bool (*is_audio_thread)(const clap_host_t* host);
};
using clap_host_thread_check_t = clap_host_thread_check;

}  // extern "C"

static_assert(sizeof(clap_host_thread_check_t) == 16);
static_assert(offsetof(clap_host_thread_check_t, is_audio_thread) == 8);
