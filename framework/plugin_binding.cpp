#include "framework/plugin_binding.h"

#include <algorithm>
#include <cmath>

#include "framework/event_io.h"

namespace tovik {
namespace {

// Fast ticks without a process call before an active instance counts as stopped (half a second).
constexpr int kQuietTicks = 25;

}  // namespace

// Defined in binding_calls.cpp: fills the record's function slots.
void fillPluginRecord(clap_plugin_t& record);

PluginBinding::PluginBinding(const FrameworkConfig& config, const PluginPair& pair)
    : plugin_{},
      config_(config),
      host_(pair.host),
      hostIdentity_(readHostIdentity(pair.host)),
      paramCount_(std::clamp(config.paramCount, 0, kMaxParams)) {
  plugin_.desc = pair.descriptor;
  plugin_.plugin_data = this;
  fillPluginRecord(plugin_);
  io_.parse(config.channelIo);
  latency_.store(config.latency, std::memory_order_relaxed);
  announcedLatency_ = config.latency;
  timer_.construct([](void* self) { static_cast<PluginBinding*>(self)->idleTick(); }, this);
}

PluginBinding::~PluginBinding() = default;

bool PluginBinding::init() {
  if (initialised_) return false;
  host_.fetchExtensions();
  io_.chooseForTrack(host_);
  timer_.start(host_);
  initialised_ = true;
  return true;
}

void PluginBinding::destroy() {
  destroying_.store(true);
  onDestroying();
  if (isActive()) deactivate();
  tasks_.runPending();  // host calls inside are skipped now
  timer_.stop(host_);
  delete this;
}

bool PluginBinding::activate(double sampleRate, uint32_t /*minFrames*/, uint32_t maxFrames) {
  if (!initialised_ || isActive()) return false;
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames == 0) return false;
  if (!buffers_.allocate(maxFrames)) return false;
  sampleRate_ = sampleRate;

  onActivate(true);
  onReset();

  // Announce only a real change: hosts such as Qtractor answer `changed` with a restart,
  // which would activate us again and announce again, without end.
  const clap_host_latency_t* latency = host_.latency();
  if (latency && latency->changed && this->latency() != announcedLatency_) {
    announcedLatency_ = this->latency();
    latency->changed(host_.host());
  }

  const clap_host_tail_t* tail = host_.tail();
  if (tail && tail->changed == nullptr)
    host_.logMisbehaviour("clap_host_tail is partially implemented");
  hostHasTail_ = tail && tail->changed;

  active_.store(true);
  // Audio may come from now on: its values must reach the editor and the host promptly.
  quietTicks_ = 0;
  applyIdlePeriod(IdleTimer::kPeriodMs);
  return true;
}

void PluginBinding::deactivate() {
  if (!isActive()) return;
  processing_.store(false);
  onActivate(false);
  active_.store(false);
  buffers_.release();
}

bool PluginBinding::startProcessing() {
  if (!isActive()) return false;
  processing_.store(true);
  return true;
}

void PluginBinding::stopProcessing() { processing_.store(false); }

void PluginBinding::reset() {
  if (isActive()) onReset();
}

clap_process_status PluginBinding::process(const clap_process_t* data) {
  if (data == nullptr || !isActive() || !buffers_.ready()) return CLAP_PROCESS_ERROR;
  applyInputEvents(data->in_events, params_, paramCount_, toEditor_);
  buffers_.run(
      *data,
      [](void* self, const double* const* in, double* const* out, int n, int connected) {
        static_cast<PluginBinding*>(self)->processBlock(in, out, n, connected);
      },
      this);
  drainEditorEdits(toHost_, data->out_events);
  processed_.store(true, std::memory_order_relaxed);
  return hostHasTail_ ? CLAP_PROCESS_TAIL : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

void PluginBinding::onMainThread() {
  if (idleWakeWanted_.exchange(false, std::memory_order_relaxed))
    wantedIdlePeriod_ = IdleTimer::kPeriodMs;
  applyIdlePeriod(wantedIdlePeriod_);
  tasks_.runPending();
  onHostCallback();
}

void PluginBinding::onTimer(clap_id timerId) {
  if (timer_.owns(timerId))
    idleTick();
  else
    onOtherTimer(timerId);
}

void PluginBinding::idleTick() {
  ParamChange change;
  while (toEditor_.pop(change)) onParamValueForEditor(change.index, change.value);
  inIdleTick_ = true;
  onIdle();
  afterIdleTick();
  inIdleTick_ = false;
  paceIdleTick();
}

void PluginBinding::paceIdleTick() {
  if (processed_.exchange(false, std::memory_order_relaxed))
    quietTicks_ = 0;
  else if (quietTicks_ < kQuietTicks)
    ++quietTicks_;
  // Not active, nothing comes from the audio thread; active without process calls for a while,
  // the host stopped processing. Either way the slow tick notices when audio comes back.
  const bool rest = (!isActive() || quietTicks_ >= kQuietTicks) && idleMayRest();
  wantedIdlePeriod_ = rest ? IdleTimer::kRestPeriodMs : IdleTimer::kPeriodMs;
  if (wantedIdlePeriod_ != timer_.period()) host_.requestCallback();
}

void PluginBinding::applyIdlePeriod(uint32_t periodMs) {
  wantedIdlePeriod_ = periodMs;
  if (inIdleTick_) return;  // the tick's own pacing follows
  timer_.setPeriod(host_, periodMs);
  idleResting_.store(timer_.period() != IdleTimer::kPeriodMs, std::memory_order_relaxed);
}

void PluginBinding::wakeIdleTick() {
  if (!inIdleTick_ && timer_.period() != IdleTimer::kPeriodMs)
    applyIdlePeriod(IdleTimer::kPeriodMs);
}

void PluginBinding::setLatency(int samples) {
  const int previous = latency_.exchange(samples, std::memory_order_relaxed);
  const clap_host_latency_t* latency = host_.latency();
  if (latency == nullptr) return;
  if (latency->changed == nullptr) {
    // Said once per activation, on the main thread; the audio thread does not log.
    if (!isActive()) host_.logMisbehaviour("clap_host_latency is partially implemented");
    return;
  }
  // While active a new value can only reach the host through a restart (the next activation
  // announces it); the same value again needs nothing, so a host reset costs no restart.
  if (isActive() && samples != previous)
    tasks_.post(&PluginBinding::requestRestartTask, this, host_);
}

void PluginBinding::requestRestartTask(void* binding) {
  auto* self = static_cast<PluginBinding*>(binding);
  if (!self->destroying_.load()) self->host_.requestRestart();
}

void PluginBinding::requestFlushTask(void* binding) {
  auto* self = static_cast<PluginBinding*>(binding);
  if (self->destroying_.load()) return;
  const clap_host_params_t* params = self->host_.params();
  if (params && params->request_flush) params->request_flush(self->host_.host());
}

void PluginBinding::queueEdit(EditKind kind, int index, double value) {
  toHost_.push(EditorEdit{kind, index, value});
  if (!processing_.load() && host_.params() != nullptr)
    tasks_.post(&PluginBinding::requestFlushTask, this, host_);
}

void PluginBinding::beginParamEdit(int index) {
  if (index < 0 || index >= paramCount_) return;
  queueEdit(EditKind::kGestureBegin, index, 0.0);
}

void PluginBinding::setParamFromEditor(int index, double normalised) {
  if (index < 0 || index >= paramCount_ || !std::isfinite(normalised)) return;
  Param& p = params_[index];
  p.set(p.fromNormalised(normalised));
  const double hostValue =
      p.type() == ParamType::kDouble ? std::clamp(normalised, 0.0, 1.0) : p.value();
  queueEdit(EditKind::kValue, index, hostValue);
}

void PluginBinding::endParamEdit(int index) {
  if (index < 0 || index >= paramCount_) return;
  queueEdit(EditKind::kGestureEnd, index, 0.0);
}

}  // namespace tovik
