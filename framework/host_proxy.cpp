/*
 * Wraps the host record. fetchExtensions looks up each extension once through query and caches its
 * record. The call helpers test every pointer before calling, so a host that lacks a function is
 * skipped. Helpers that use a fetched record get no answer from it until fetchExtensions has run:
 * isMainThread answers false and logMisbehaviour writes to standard error.
 */
#include "framework/host_proxy.h"

#include <cstdio>

namespace tovik {

const void* HostProxy::query(const char* id) const {
  // A null host, or one without get_extension, yields null for every id, so all cached records
  // stay null.
  if (host_ == nullptr || host_->get_extension == nullptr) return nullptr;
  return host_->get_extension(host_, id);
}

void HostProxy::fetchExtensions() {
  log_ = static_cast<const clap_host_log_t*>(query(CLAP_EXT_LOG));
  threadCheck_ = static_cast<const clap_host_thread_check_t*>(query(CLAP_EXT_THREAD_CHECK));
  trackInfo_ = static_cast<const clap_host_track_info_t*>(query(CLAP_EXT_TRACK_INFO));
  // The compatibility id is asked only when the host does not answer the track-info id.
  if (trackInfo_ == nullptr)
    trackInfo_ = static_cast<const clap_host_track_info_t*>(query(CLAP_EXT_TRACK_INFO_COMPAT));
  latency_ = static_cast<const clap_host_latency_t*>(query(CLAP_EXT_LATENCY));
  tail_ = static_cast<const clap_host_tail_t*>(query(CLAP_EXT_TAIL));
  gui_ = static_cast<const clap_host_gui_t*>(query(CLAP_EXT_GUI));
  params_ = static_cast<const clap_host_params_t*>(query(CLAP_EXT_PARAMS));
  timerSupport_ = static_cast<const clap_host_timer_support_t*>(query(CLAP_EXT_TIMER_SUPPORT));
  posixFd_ = static_cast<const clap_host_posix_fd_support_t*>(query(CLAP_EXT_POSIX_FD_SUPPORT));
}

void HostProxy::logMisbehaviour(const char* message) const {
  if (log_ && log_->log) {
    log_->log(host_, CLAP_LOG_HOST_MISBEHAVING, message);
    return;
  }
  std::fprintf(stderr, "%s\n", message);
}

bool HostProxy::isMainThread() const {
  return threadCheck_ && threadCheck_->is_main_thread && threadCheck_->is_main_thread(host_);
}

void HostProxy::requestCallback() const {
  if (host_ && host_->request_callback) host_->request_callback(host_);
}

void HostProxy::requestRestart() const {
  if (host_ && host_->request_restart) host_->request_restart(host_);
}

}  // namespace tovik
