// Tovik.clap loaded from disk into our host, activated and playing on the host's audio thread,
// with its editor in our top-level window on a private X server. Everything is read the way a
// host reads it: parameter values, the plug-in's output events, the diagnostics extension, the
// audio that comes out. The pointer and the keyboard are the server's own, driven by XTest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/spectrum_diagnostics.h"
#include "host/lib/editor_window.h"
#include "host/lib/events.h"
#include "host/lib/plugin_instance.h"
#include "host/lib/plugin_module.h"

namespace tovik::e2e {

// A sine (or silence) through the plug-in in real time, block by block, from the host's main
// loop. It sends the host's parameter changes with the next block and keeps what comes back:
// every output event and the output's level per block.
class AudioPump {
 public:
  static constexpr double kSampleRate = 48000.0;
  static constexpr std::uint32_t kBlock = 256;

  explicit AudioPump(host::PluginInstance& plugin);

  // Processes the blocks due by `now` (steady seconds); returns when the next one is due.
  double step(double now);

  void setSine(double amplitude, double hz = 1000.0) {
    amplitude_ = amplitude;
    hz_ = hz;
  }
  // A host change (the value as the host sees it), sent with the next block.
  void setParam(clap_id id, double value) { pending_.addParamValue(0, id, value); }
  // Stops and resumes calling process (a host that stopped its transport and the plug-in).
  void pause(bool paused) { paused_ = paused; }

  // RMS of the first output channel over the last `blocks` blocks.
  double outputRms(std::size_t blocks = 8) const;
  std::uint64_t blocksProcessed() const { return blocks_; }

  const std::vector<host::OutputEvent>& events() const { return events_; }
  void clearEvents() { events_.clear(); }

 private:
  host::PluginInstance& plugin_;
  double amplitude_ = 0.0;
  double hz_ = 1000.0;
  double phase_ = 0.0;
  bool paused_ = false;
  double start_ = -1.0;
  std::uint64_t played_ = 0;
  std::uint64_t blocks_ = 0;
  std::vector<double> in_[2], out_[2];
  std::vector<double> blockRms_;  // ring of recent blocks
  std::size_t rmsAt_ = 0;
  host::InputEventList pending_;
  std::vector<host::OutputEvent> events_;
};

// One plug-in instance with its editor open.
class Session {
 public:
  Session(const host::PluginModule& module, host::EditorWindowOptions options = {});
  ~Session();

  host::PluginInstance& plugin() { return *plugin_; }
  host::EditorWindow& window() { return *window_; }
  bool editorOpen() const { return window_ != nullptr; }
  AudioPump& audio() { return *audio_; }

  // Services the plug-in, the window and the audio until `condition` holds; false on time-out.
  bool waitFor(const std::function<bool()>& condition, double seconds = 5.0);
  void run(double seconds);

  // The host's view of a parameter: its value (normalised 0..1 for the double parameters, plain
  // for switches) and the plug-in's text for it.
  double param(clap_id id) const;
  std::string text(clap_id id) const;
  SpectrumDiagnosticsSnapshot diagnostics() const;

  // The real pointer, in the editor's logical units (1400 x 700 at any size).
  void moveTo(double x, double y);
  void press(int button = 1);
  void release(int button = 1);
  void click(double x, double y, int button = 1);
  // Left-drags from (x, y) by (dx, dy) logical units in `steps` moves, then releases there.
  void drag(double x, double y, double dx, double dy, int steps = 8);

  // Closes the editor the host's way (gui hide and destroy) and opens it again.
  void closeEditor();
  void openEditor();

 private:
  int toPixels(double units) const;

  host::EditorWindowOptions options_;
  std::unique_ptr<host::PluginInstance> plugin_;
  std::unique_ptr<AudioPump> audio_;
  std::unique_ptr<host::EditorWindow> window_;
};

// Events of one parameter, in order.
std::vector<host::OutputEvent> eventsOf(const std::vector<host::OutputEvent>& events, clap_id id);

// Every edit an editor makes reaches the host inside a gesture: begin, one or more values, end,
// and the last value sent is `last` (as the host sees values). Describes what is wrong, or is empty.
std::string checkGestures(const std::vector<host::OutputEvent>& events, clap_id id, double last);
// The parameter's last event is a gesture end.
bool gestureEnded(const std::vector<host::OutputEvent>& events, clap_id id);
// The last value the plug-in sent for the parameter (NaN if none).
double lastSent(const std::vector<host::OutputEvent>& events, clap_id id);

}  // namespace tovik::e2e
