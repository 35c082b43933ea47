#pragma once
// The plug-in's timers and descriptors (the editor's tick, the X connection) served by the
// host's IRunLoop while the view is attached: Linux hosts run their GUI thread that way.

#include <vector>

#include "formats/vst3/com.h"
#include "formats/vst3/instance.h"
#include "travesty/view.h"

namespace tovik::vst3 {

class RunLoopLink {
 public:
  explicit RunLoopLink(Instance& instance) : instance_(instance) {}
  ~RunLoopLink() { detach(); }
  RunLoopLink(const RunLoopLink&) = delete;
  RunLoopLink& operator=(const RunLoopLink&) = delete;

  // Takes a reference to the loop and registers what the plug-in has registered so far.
  void attach(v3_run_loop** loop);
  // Registers anew after the plug-in added or removed a timer or descriptor.
  void sync();
  void detach();

 private:
  class Handler;
  void clear();

  Instance& instance_;
  v3_run_loop** loop_ = nullptr;
  std::vector<Handler*> handlers_;
};

}  // namespace tovik::vst3
