#pragma once
// The host's window side for the editor test (X11): a top-level window the view embeds in,
// the IPlugFrame that resizes it, and the IRunLoop whose timers and descriptors the view
// registers, run by a poll loop.

#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "host_objects.h"
#include "travesty/view.h"

namespace tovik::vst3test {

class HostFrame final : public RefCounted {
 public:
  explicit HostFrame(Display* display);
  ~HostFrame() override;
  v3_result query(const v3_tuid iid, void** obj);
  v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frameSlot_); }

  // A mapped top-level window of this size (the view's parent).
  Window openWindow(int width, int height);
  Window window() const { return window_; }
  void windowSize(int& width, int& height) const;

  // Serves the registered timers and descriptors until `condition` holds (true) or the time
  // runs out (false). `each` runs every turn (the audio blocks).
  bool runUntil(const std::function<bool()>& condition, double seconds, const std::function<void()>& each = {});

  int timerCount() const { return static_cast<int>(timers_.size()); }
  int fdCount() const { return static_cast<int>(fds_.size()); }
  std::vector<v3_view_rect> resizeRequests;

 private:
  struct Timer {
    v3_timer_handler** handler;
    double periodSeconds;
    double due;
  };
  struct Fd {
    v3_event_handler** handler;
    int fd;
  };

  Display* display_;
  Window window_ = 0;
  Slot frameSlot_;
  Slot loopSlot_;
  std::vector<Timer> timers_;
  std::vector<Fd> fds_;
};

}  // namespace tovik::vst3test
