/*
 * Implements the test host's window side: a top-level X11 window, the plug-in frame that resizes
 * that window and then tells the view, and a run loop that holds the view's timers and
 * descriptors. Each registration takes a reference on its handler, which unregistering or the
 * destructor releases. runUntil drives everything. On each turn it runs the caller's work and
 * checks the condition. It then fires the timers that are due and polls the descriptors for up to
 * 5 ms, calling the handlers that are ready.
 */
#include "host_frame.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovik::vst3test {
namespace {


// Drops every registration of `handler`, releasing the loop's references.
template <class Entry, class Handler>
void unregister(std::vector<Entry>& entries, Handler** handler) {
  // The iterator advances only when nothing is erased, because erase already returns the next
  // entry.
  for (auto it = entries.begin(); it != entries.end();)
    if (it->handler == handler) {
      v3_cpp_obj_unref(it->handler);
      it = entries.erase(it);
    } else {
      ++it;
    }
}

// Seconds on the monotonic clock, so timer deadlines do not move when the wall clock is changed.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

HostFrame::HostFrame(Display* display) : display_(display) {
  static const v3_plugin_frame_cpp frameTable = {
      unknownOf<HostFrame>(),
      {[](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
         auto& f = objectOf<HostFrame>(self);
         if (view == nullptr || rect == nullptr) return V3_INVALID_ARG;
         // The request is recorded before anything else, so a test sees it even when the view's
         // on_size then refuses the size.
         f.resizeRequests.push_back(*rect);
         // As hosts do: the window takes the size, then the view is told.
         XResizeWindow(f.display_, f.window_, static_cast<unsigned>(rect->right - rect->left),
                       static_cast<unsigned>(rect->bottom - rect->top));
         XSync(f.display_, False);
         // The plug-in gets the view's own answer to the new size.
         return v3_cpp_obj(view)->on_size(view, rect);
       }}};
  static const v3_run_loop_cpp loopTable = {
      unknownOf<HostFrame>(),
      {[](void* self, v3_event_handler** handler, int fd) -> v3_result {
         if (handler == nullptr || fd < 0) return V3_INVALID_ARG;
         v3_cpp_obj_ref(handler);
         objectOf<HostFrame>(self).fds_.push_back({handler, fd});
         return V3_OK;
       },
       [](void* self, v3_event_handler** handler) -> v3_result {
         unregister(objectOf<HostFrame>(self).fds_, handler);
         return V3_OK;
       },
       [](void* self, v3_timer_handler** handler, uint64_t ms) -> v3_result {
         if (handler == nullptr || ms == 0) return V3_INVALID_ARG;
         v3_cpp_obj_ref(handler);
         // The period is kept in seconds and the first firing is one period away: 16 ms gives
         // 0.016 s, due at now + 0.016.
         objectOf<HostFrame>(self).timers_.push_back({handler, ms / 1000.0, now() + ms / 1000.0});
         return V3_OK;
       },
       [](void* self, v3_timer_handler** handler) -> v3_result {
         unregister(objectOf<HostFrame>(self).timers_, handler);
         return V3_OK;
       }}};
  // Each slot pairs a static table with this object, which is how objectOf finds the HostFrame
  // from the lambdas' self.
  frameSlot_ = {&frameTable, this};
  loopSlot_ = {&loopTable, this};
}

HostFrame::~HostFrame() {
  for (const Timer& t : timers_) v3_cpp_obj_unref(t.handler);
  for (const Fd& f : fds_) v3_cpp_obj_unref(f.handler);
  if (window_) XDestroyWindow(display_, window_);
  // The sync makes the server finish the destroy before the caller goes on, for example before
  // closing the display.
  XSync(display_, False);
}

v3_result HostFrame::query(const v3_tuid iid, void** obj) {
  if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid))
    return giveSlot(frameSlot_, *this, obj);
  // The run loop is handed out from its own slot of the same object, so both interfaces share one
  // reference count.
  if (v3_tuid_match(iid, v3_run_loop_iid)) return giveSlot(loopSlot_, *this, obj);
  return noInterface(obj);
}

Window HostFrame::openWindow(int width, int height) {
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, 0, 0);
  XMapRaised(display_, window_);
  XSync(display_, False);
  return window_;
}

void HostFrame::windowSize(int& width, int& height) const {
  XWindowAttributes a{};
  XGetWindowAttributes(display_, window_, &a);
  width = a.width;
  height = a.height;
}

bool HostFrame::runUntil(const std::function<bool()>& condition, double seconds, const std::function<void()>& each) {
  const double end = now() + seconds;
  for (;;) {
    if (each) each();
    // The condition is checked after `each`, so each turn's audio block runs before the result is
    // tested.
    if (condition()) return true;
    const double t = now();
    // The time limit is checked after the condition, so a condition met on the last turn still
    // counts as success.
    if (t >= end) return false;
    // Copies: a handler may register or unregister while it runs.
    const std::vector<Timer> timers = timers_;
    for (const Timer& timer : timers)
      if (timer.due <= t) {
        // The next due time is set on the live entry from this turn's time, before the handler
        // runs: period 0.016 s at t = 10.0 gives 10.016, so a slow turn skips missed ticks rather
        // than firing them in a burst.
        for (Timer& live : timers_)
          if (live.handler == timer.handler) live.due = t + live.periodSeconds;
        v3_cpp_obj(timer.handler)->on_timer(timer.handler);
      }
    std::vector<pollfd> polled;
    const std::vector<Fd> fds = fds_;
    // The 5 ms poll timeout also paces the loop when no descriptors are registered, so it acts as
    // a short sleep.
    for (const Fd& f : fds) polled.push_back({f.fd, POLLIN, 0});
    ::poll(polled.data(), polled.size(), 5);
    // Error and hang-up wake the handler as well as readable data, so it sees a closed connection.
    for (std::size_t i = 0; i < polled.size(); ++i)
      if (polled[i].revents & (POLLIN | POLLERR | POLLHUP))
        v3_cpp_obj(fds[i].handler)->on_fd_is_set(fds[i].handler, fds[i].fd);
  }
}

}  // namespace tovik::vst3test
