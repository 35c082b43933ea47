#pragma once
// The host as the plug-in sees it: the host record and the host extensions fetched at init.
// Every call checks the function pointer, so an incomplete host never crashes us.

#include "framework/clap/clap.h"

namespace tovik {

class HostProxy {
 public:
  explicit HostProxy(const clap_host_t* host) : host_(host) {}

  // Main thread, at CLAP init.
  void fetchExtensions();

  const clap_host_t* host() const { return host_; }

  // Severity "host misbehaving", or standard error when the host has no usable log.
  void logMisbehaviour(const char* message) const;

  // Without thread-check nobody can tell; answer false so work is deferred, not run early.
  bool isMainThread() const;
  void requestCallback() const;
  void requestRestart() const;

  // Extension records; null when absent. Functions inside may still be null.
  const clap_host_latency_t* latency() const { return latency_; }
  const clap_host_tail_t* tail() const { return tail_; }
  const clap_host_params_t* params() const { return params_; }
  const clap_host_track_info_t* trackInfo() const { return trackInfo_; }
  const clap_host_timer_support_t* timerSupport() const { return timerSupport_; }
  const clap_host_gui_t* gui() const { return gui_; }
  const clap_host_posix_fd_support_t* posixFdSupport() const { return posixFd_; }

  bool paramsComplete() const {
    return params_ && params_->rescan && params_->clear && params_->request_flush;
  }

 private:
  const void* query(const char* id) const;

  const clap_host_t* host_;
  const clap_host_log_t* log_ = nullptr;
  const clap_host_thread_check_t* threadCheck_ = nullptr;
  const clap_host_track_info_t* trackInfo_ = nullptr;
  const clap_host_latency_t* latency_ = nullptr;
  const clap_host_tail_t* tail_ = nullptr;
  const clap_host_gui_t* gui_ = nullptr;
  const clap_host_params_t* params_ = nullptr;
  const clap_host_timer_support_t* timerSupport_ = nullptr;
  const clap_host_posix_fd_support_t* posixFd_ = nullptr;
};

}  // namespace tovik
