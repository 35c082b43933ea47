/*
 * Registers each of the plug-in's CLAP timers and POSIX descriptors with the host's VST3 run loop,
 * and turns the loop's callbacks back into the plug-in's on_timer and on_fd. attach takes a
 * reference to the loop and calls sync; sync unregisters everything, then registers the plug-in's
 * current lists afresh. detach unregisters everything and releases the loop. Each registration is
 * a reference-counted Handler, and the link holds one reference to each. clear cuts a handler off
 * from the link before dropping that reference, so a handler the host still holds turns inert
 * instead of reaching a link that no longer exists.
 */
#include "formats/vst3/run_loop_link.h"

namespace tovik::vst3 {

// One registration with the host's loop: a timer of the plug-in, or one of its descriptors.
// The host may hold it past unregistering; once cut off from the link it does nothing.
class RunLoopLink::Handler final : public RefCounted {
 public:
  // Both slots point back at this object, so either interface pointer the host holds leads to the
  // same handler and the same reference count.
  Handler(RunLoopLink* link, clap_id timer, int fd)
      : timerSlot_{timerTable(), this}, eventSlot_{eventTable(), this}, link_(link), timer_(timer), fd_(fd) {}

  // The unknown and timer interfaces share one slot and the event interface uses the other, so the
  // host can query either interface from whichever pointer it was given.
  v3_result query(const v3_tuid iid, void** obj) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_timer_handler_iid))
      return giveSlot(timerSlot_, *this, obj);
    if (v3_tuid_match(iid, v3_event_handler_iid)) return giveSlot(eventSlot_, *this, obj);
    return noInterface(obj);
  }

  v3_timer_handler** timer() { return reinterpret_cast<v3_timer_handler**>(&timerSlot_); }
  v3_event_handler** event() { return reinterpret_cast<v3_event_handler**>(&eventSlot_); }
  // sync builds timer handlers with fd -1, and clear relies on this test to pick the matching
  // unregister call.
  bool isTimer() const { return fd_ < 0; }
  // After this, both callbacks return at once, because the link pointer is the handler's only way
  // back to the instance.
  void cutOff() { link_ = nullptr; }

 private:
  static const v3_timer_handler_cpp* timerTable() {
    // One static table serves every handler; each callback recovers its handler from the slot
    // pointer it is called with.
    static const v3_timer_handler_cpp table = {unknownOf<Handler>(), {[](void* self) {
                                                 objectOf<Handler>(self).onTimer();
                                               }}};
    return &table;
  }
  static const v3_event_handler_cpp* eventTable() {
    static const v3_event_handler_cpp table = {unknownOf<Handler>(), {[](void* self, int fd) {
                                                 objectOf<Handler>(self).onFd(fd);
                                               }}};
    return &table;
  }

  // A reference is held across each call: the plug-in may unregister this very handler.
  void onTimer() {
    if (link_ == nullptr) return;
    ref();
    Instance& instance = link_->instance_;
    // The instance is pumped before the tick as well as after it, so anything already pending is
    // handled before the plug-in's timer runs.
    instance.pump();
    const formats::InProcessPlugin& plugin = instance.plugin();
    if (plugin.timerSupport() && plugin.timerSupport()->on_timer)
      plugin.timerSupport()->on_timer(plugin.plugin(), timer_);
    instance.pump();  // what the tick produced reaches the host now
    unref();
  }

  void onFd(int fd) {
    // Events for any descriptor other than the one this handler registered are ignored.
    if (link_ == nullptr || fd != fd_) return;
    ref();
    Instance& instance = link_->instance_;
    const formats::InProcessPlugin& plugin = instance.plugin();
    // This callback carries no event flags, so the plug-in is always told CLAP_POSIX_FD_READ.
    if (plugin.fdSupport() && plugin.fdSupport()->on_fd) plugin.fdSupport()->on_fd(plugin.plugin(), fd, CLAP_POSIX_FD_READ);
    instance.pump();
    unref();
  }

  Slot timerSlot_;
  Slot eventSlot_;
  RunLoopLink* link_;
  clap_id timer_;
  int fd_;
};

// Detaching first means attach can be called again with another loop without keeping the old
// loop's reference or registrations. A null loop leaves the link detached.
void RunLoopLink::attach(v3_run_loop** loop) {
  detach();
  if (loop == nullptr) return;
  v3_cpp_obj_ref(loop);
  loop_ = loop;
  sync();
}

void RunLoopLink::sync() {
  if (loop_ == nullptr) return;
  // Everything is unregistered before registering again, so a timer the plug-in removed
  // disappears, and one it kept gets a fresh handler.
  clear();
  formats::InProcessPlugin::Timer timers[formats::InProcessPlugin::kMaxTimers];
  const int timerCount = instance_.plugin().timers(timers);
  for (int i = 0; i < timerCount; ++i) {
    // The handler starts with one reference. On success the link keeps it in handlers_; on failure
    // it is dropped at once.
    auto* h = new Handler(this, timers[i].id, -1);
    if (v3_cpp_obj(loop_)->register_timer(loop_, h->timer(), timers[i].periodMs) == V3_OK)
      handlers_.push_back(h);
    else
      h->unref();
  }
  formats::InProcessPlugin::Fd fds[formats::InProcessPlugin::kMaxFds];
  const int fdCount = instance_.plugin().fds(fds);
  for (int i = 0; i < fdCount; ++i) {
    // Descriptor handlers carry CLAP_INVALID_ID, because no timer id applies to them.
    auto* h = new Handler(this, CLAP_INVALID_ID, fds[i].fd);
    if (v3_cpp_obj(loop_)->register_event_handler(loop_, h->event(), fds[i].fd) == V3_OK)
      handlers_.push_back(h);
    else
      h->unref();
  }
}

void RunLoopLink::clear() {
  for (Handler* h : handlers_) {
    if (h->isTimer())
      v3_cpp_obj(loop_)->unregister_timer(loop_, h->timer());
    else
      v3_cpp_obj(loop_)->unregister_event_handler(loop_, h->event());
    // The handler is cut off before its reference is dropped, so a host still holding it after
    // unregistering calls into a handler that simply returns.
    h->cutOff();
    h->unref();
  }
  handlers_.clear();
}

// Does nothing when no loop is attached, which lets the destructor call it unconditionally.
void RunLoopLink::detach() {
  if (loop_ == nullptr) return;
  clear();
  release(loop_);
}

}  // namespace tovik::vst3
