/*
 * Runs a loaded plug-in instance the way a host would. AudioPump feeds a sine through process in
 * real time, block by block, whenever the main loop calls its step. Session owns the instance, the
 * pump and the editor window, and turns logical pointer positions into real pointer events. Time
 * passes only inside waitFor: it runs the window's loop while the editor is open, or a bare
 * MainLoop otherwise, and steps the pump on each turn. The free functions at the end check the
 * output events the pump collected.
 */
#include "session.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "host/lib/main_loop.h"
#include "host/lib/spectrum_diagnostics.h"

namespace tovik::e2e {
namespace {

// Length of the ring of per-block RMS values; outputRms never looks back further than this.
constexpr std::size_t kRmsHistory = 64;
// A main loop that fell this far behind (a slow capture, a sanitizer) starts the clock afresh
// instead of processing a burst.
constexpr double kMaxLagSeconds = 0.1;

}  // namespace

// The ring starts as zeros, so outputRms(8) after two blocks averages in six blocks of silence.
AudioPump::AudioPump(host::PluginInstance& plugin) : plugin_(plugin), blockRms_(kRmsHistory, 0.0) {
  for (auto* v : {in_, out_})
    for (int c = 0; c < 2; ++c) v[c].assign(kBlock, 0.0);
}

double AudioPump::step(double now) {
  // A paused pump forgets its start, so resuming restarts the clock instead of catching up; it
  // asks to be woken 10 ms later.
  if (paused_) {
    start_ = -1.0;
    return now + 0.01;
  }
  // Example: start 10.0 with 4800 samples played means the next block is due at 10.1; at now 10.25
  // the lag is 0.15 s, so the clock restarts at 10.25 and one block runs instead of about 28.
  if (start_ < 0.0 || now - (start_ + double(played_) / kSampleRate) > kMaxLagSeconds) {
    start_ = now;
    played_ = 0;
  }
  double* in[2] = {in_[0].data(), in_[1].data()};
  double* out[2] = {out_[0].data(), out_[1].data()};
  // A block runs once its start time has come; each 256-sample block spans about 5.33 ms at 48
  // kHz.
  while (start_ + double(played_) / kSampleRate <= now) {
    const double step = 2.0 * std::numbers::pi * hz_ / kSampleRate;
    for (std::uint32_t i = 0; i < kBlock; ++i) {
      in_[0][i] = in_[1][i] = amplitude_ * std::sin(phase_);
      // The phase wraps into [0, 2π) so it stays precise over long runs.
      phase_ = std::fmod(phase_ + step, 2.0 * std::numbers::pi);
    }
    host::OutputEventList outEvents;
    plugin_.process(kBlock, in, out, &pending_, &outEvents);
    // Host changes travel with this one block only.
    pending_.clear();
    events_.insert(events_.end(), outEvents.events().begin(), outEvents.events().end());
    double sum = 0.0;
    for (double v : out_[0]) sum += v * v;
    // Only the first channel is measured. The slot at rmsAt_ is overwritten, then the index
    // advances modulo 64.
    blockRms_[rmsAt_] = std::sqrt(sum / kBlock);
    rmsAt_ = (rmsAt_ + 1) % kRmsHistory;
    played_ += kBlock;
    ++blocks_;
  }
  // The time the next block is due, which the loop uses to schedule the next wake-up.
  return start_ + double(played_) / kSampleRate;
}

// Clamped to the ring size. This is the root of the mean of squared block RMS values, which equals
// the RMS over those samples because all blocks have the same length.
double AudioPump::outputRms(std::size_t blocks) const {
  blocks = std::min(blocks, kRmsHistory);
  double sum = 0.0;
  for (std::size_t i = 1; i <= blocks; ++i) {
    // Adding kRmsHistory before subtracting keeps the unsigned index from wrapping: with rmsAt_ 0
    // and i 1 it reads slot 63, the newest.
    const double r = blockRms_[(rmsAt_ + kRmsHistory - i) % kRmsHistory];
    sum += r * r;
  }
  return std::sqrt(sum / double(blocks));
}

// Order matters: init, activate at 48 kHz with 1 to 256 frames, start processing, then create the
// pump and open the editor; any failure throws HostError.
Session::Session(const host::PluginModule& module, host::EditorWindowOptions options) : options_(options) {
  plugin_ = std::make_unique<host::PluginInstance>(module);
  if (!plugin_->init()) throw host::HostError("the plug-in failed to initialise");
  if (!plugin_->activate(AudioPump::kSampleRate, 1, AudioPump::kBlock) || !plugin_->startProcessing())
    throw host::HostError("the plug-in did not start processing");
  audio_ = std::make_unique<AudioPump>(*plugin_);
  openEditor();
}

Session::~Session() {
  // The window was created from the instance and is reset before it.
  window_.reset();
  plugin_.reset();
}

void Session::openEditor() {
  window_ = std::make_unique<host::EditorWindow>(*plugin_, options_);
}

void Session::closeEditor() { window_.reset(); }

// Returns the condition checked once more after the loop, so a time-out in which the condition
// holds at the end still counts as success.
bool Session::waitFor(const std::function<bool()>& condition, double seconds) {
  const auto work = [this](double now) { return audio_->step(now); };
  if (window_ != nullptr) return window_->runUntil(condition, seconds, work);
  host::MainLoop loop(*plugin_);
  loop.runUntil(host::MainLoop::now() + seconds, work, {}, condition);
  return condition();
}

void Session::run(double seconds) {
  // A condition that never holds makes this run for the full time.
  waitFor([] { return false; }, seconds);
}

double Session::param(clap_id id) const { return plugin_->paramValue(id).value_or(NAN); }

std::string Session::text(clap_id id) const {
  return plugin_->valueToText(id, param(id)).value_or("?");
}

SpectrumDiagnosticsSnapshot Session::diagnostics() const {
  return host::readSpectrumDiagnostics(*plugin_).value_or(SpectrumDiagnosticsSnapshot{});
}

// Maps 1400 logical units onto the window's pixel width, rounding down: at width 910, x 150 gives
// 97. y is scaled by the width as well, so it is correct only while the window keeps the 2:1
// shape.
int Session::toPixels(double units) const {
  return static_cast<int>(std::floor(units * double(window_->width()) / 1400.0));
}

void Session::moveTo(double x, double y) {
  window_->movePointer(toPixels(x), toPixels(y));
  // Each pointer event gets 10 ms of the loop, so the editor sees it before the next one arrives.
  run(0.01);
}

void Session::press(int button) {
  window_->pointerButton(button, true);
  run(0.01);
}

void Session::release(int button) {
  window_->pointerButton(button, false);
  run(0.01);
}

void Session::click(double x, double y, int button) {
  moveTo(x, y);
  press(button);
  release(button);
}

void Session::drag(double x, double y, double dx, double dy, int steps) {
  moveTo(x, y);
  press();
  // The moves are equal steps ending exactly at (x+dx, y+dy): with 8 steps and dx 80, each move is
  // 10 units.
  for (int i = 1; i <= steps; ++i) moveTo(x + dx * i / steps, y + dy * i / steps);
  release();
}

std::vector<host::OutputEvent> eventsOf(const std::vector<host::OutputEvent>& events, clap_id id) {
  std::vector<host::OutputEvent> out;
  for (const host::OutputEvent& e : events)
    if (e.spaceId == CLAP_CORE_EVENT_SPACE_ID && e.paramId == id &&
        (e.type == CLAP_EVENT_PARAM_VALUE || e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
         e.type == CLAP_EVENT_PARAM_GESTURE_END))
      out.push_back(e);
  return out;
}

std::string checkGestures(const std::vector<host::OutputEvent>& all, clap_id id, double last) {
  const std::vector<host::OutputEvent> events = eventsOf(all, id);
  std::ostringstream why;
  // A parameter with no events at all is reported as a fault.
  if (events.empty()) return "param " + std::to_string(id) + ": no events";
  bool inGesture = false;
  int valuesInGesture = 0;
  // Walks the events as a small state machine and collects every problem into one message instead
  // of stopping at the first.
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto type = events[i].type;
    if (type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
      if (inGesture) why << "event " << i << ": a begin inside a gesture; ";
      inGesture = true;
      valuesInGesture = 0;
    } else if (type == CLAP_EVENT_PARAM_VALUE) {
      if (!inGesture) why << "event " << i << ": a value outside a gesture; ";
      ++valuesInGesture;
    } else {
      if (!inGesture) why << "event " << i << ": an end without a begin; ";
      if (valuesInGesture == 0) why << "event " << i << ": a gesture without a value; ";
      inGesture = false;
    }
  }
  if (inGesture) why << "the last gesture has no end; ";
  const double sent = lastSent(events, id);
  // The comparison is written so that NaN (no value was ever sent) also counts as a mismatch.
  if (!(std::abs(sent - last) <= 1e-9)) why << "last value " << sent << ", not " << last;
  const std::string text = why.str();
  return text.empty() ? text : "param " + std::to_string(id) + ": " + text;
}

// Later values overwrite earlier ones; the result is NaN if no value event exists.
double lastSent(const std::vector<host::OutputEvent>& events, clap_id id) {
  double sent = NAN;
  for (const host::OutputEvent& e : eventsOf(events, id))
    if (e.type == CLAP_EVENT_PARAM_VALUE) sent = e.value;
  return sent;
}

bool gestureEnded(const std::vector<host::OutputEvent>& all, clap_id id) {
  const std::vector<host::OutputEvent> events = eventsOf(all, id);
  // False when there are no events at all.
  return !events.empty() && events.back().type == CLAP_EVENT_PARAM_GESTURE_END;
}

}  // namespace tovik::e2e
