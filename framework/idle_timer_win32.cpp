// Windows: the idle tick from a window-less timer. Such a timer's procedure gets only the timer
// id, so the running timers are found in a small table by id (main thread, where all of them
// are created, fire and are killed; the lock covers a host that builds instances elsewhere).
#include <windows.h>

#include <mutex>
#include <utility>
#include <vector>

#include "framework/idle_timer.h"

namespace tovik {
namespace {

struct Running {
  UINT_PTR id;
  IdleTimer::Tick tick;
  void* context;
};

std::mutex& tableLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Running>& table() {
  static std::vector<Running> running;
  return running;
}

void CALLBACK onSystemTimer(HWND, UINT, UINT_PTR id, DWORD) {
  IdleTimer::Tick tick = nullptr;
  void* context = nullptr;
  {
    std::lock_guard lock(tableLock());
    for (const Running& r : table())
      if (r.id == id) std::tie(tick, context) = std::pair(r.tick, r.context);
  }
  if (tick != nullptr) tick(context);  // outside the lock: the tick may create or end timers
}

}  // namespace

IdleTimer::~IdleTimer() {
  if (running_) stop(HostProxy(nullptr));
}

void IdleTimer::construct(Tick tick, void* context) {
  tick_ = tick;
  context_ = context;
  const UINT_PTR id = SetTimer(nullptr, 0, period_, &onSystemTimer);
  if (id == 0) return;
  std::lock_guard lock(tableLock());
  table().push_back({id, tick_, context_});
  id_ = id;
  running_ = true;
}

bool IdleTimer::start(const HostProxy&) { return running_; }

void IdleTimer::stop(const HostProxy&) {
  if (!running_) return;
  running_ = false;
  KillTimer(nullptr, static_cast<UINT_PTR>(id_));
  std::lock_guard lock(tableLock());
  std::erase_if(table(), [this](const Running& r) { return r.id == id_; });
  id_ = CLAP_INVALID_ID;
}

void IdleTimer::setPeriod(const HostProxy&, uint32_t periodMs) {
  if (!running_ || periodMs == period_) return;
  // The same id replaces the timer's period; should the system hand out another id, the table
  // follows it.
  const UINT_PTR id = SetTimer(nullptr, static_cast<UINT_PTR>(id_), periodMs, &onSystemTimer);
  if (id == 0) return;
  period_ = periodMs;
  if (id == static_cast<UINT_PTR>(id_)) return;
  std::lock_guard lock(tableLock());
  for (Running& r : table())
    if (r.id == static_cast<UINT_PTR>(id_)) r.id = id;
  id_ = id;
}

bool IdleTimer::owns(clap_id) const { return false; }

}  // namespace tovik
