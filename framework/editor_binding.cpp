#include "framework/editor_binding.h"

#include <cmath>
#include <cstring>

#include "framework/editor_pixels.h"
#include "framework/steady_clock.h"

namespace tovik {
namespace {

// The platform switch of the GUI extension: the window API we embed in, and its handle.
#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
std::uintptr_t parentHandle(const clap_window_t& window) {
  return reinterpret_cast<std::uintptr_t>(window.win32);
}
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
std::uintptr_t parentHandle(const clap_window_t& window) {
  return static_cast<std::uintptr_t>(window.x11);
}
#endif

bool timersUsable(const HostProxy& host) {
  const clap_host_timer_support_t* t = host.timerSupport();
  return t && t->register_timer && t->unregister_timer;
}

bool fdsUsable(const HostProxy& host) {
  const clap_host_posix_fd_support_t* f = host.posixFdSupport();
  return f && f->register_fd && f->unregister_fd;
}

}  // namespace

// The C side: the GUI and posix-fd-support records, forwarding to the instance.
struct EditorCalls {
  static EditorBinding* self(const clap_plugin_t* plugin) {
    // Only EditorBinding instances hand out these records.
    return plugin ? static_cast<EditorBinding*>(static_cast<PluginBinding*>(plugin->plugin_data))
                  : nullptr;
  }

  static bool isApiSupported(const clap_plugin_t*, const char* api, bool floating) {
    return api != nullptr && std::strcmp(api, kWindowApi) == 0 && !floating;
  }
  static bool getPreferredApi(const clap_plugin_t*, const char**, bool*) { return false; }
  static bool create(const clap_plugin_t* p, const char* api, bool floating) {
    auto* s = self(p);
    return s && isApiSupported(p, api, floating) && s->guiCreate();
  }
  static void destroy(const clap_plugin_t* p) {
    if (auto* s = self(p)) s->guiDestroy();
  }
  static bool setScale(const clap_plugin_t* p, double scale) {
    auto* s = self(p);
    return s && s->guiSetScale(scale);
  }
  static bool getSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
    auto* s = self(p);
    if (s == nullptr || width == nullptr || height == nullptr) return false;
    *width = s->width_;
    *height = s->height_;
    return true;
  }
  static bool canResize(const clap_plugin_t* p) { return self(p) != nullptr; }
  static bool getResizeHints(const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
    auto* s = self(p);
    return s && hints && s->guiResizeHints(*hints);
  }
  static bool adjustSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height) {
    auto* s = self(p);
    return s && width && height && s->guiAdjustSize(*width, *height);
  }
  static bool setSize(const clap_plugin_t* p, uint32_t width, uint32_t height) {
    auto* s = self(p);
    if (s == nullptr) return false;
    s->onHostResize(width, height);
    return true;
  }
  static bool setParent(const clap_plugin_t* p, const clap_window_t* window) {
    auto* s = self(p);
    return s && s->guiSetParent(window);
  }
  static bool setTransient(const clap_plugin_t*, const clap_window_t*) { return false; }
  static void suggestTitle(const clap_plugin_t*, const char*) {}
  static bool show(const clap_plugin_t* p) {
    auto* s = self(p);
    return s && s->guiShow();
  }
  static bool hide(const clap_plugin_t* p) {
    auto* s = self(p);
    return s && s->guiHide();
  }

  static void onFd(const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags) {
    if (auto* s = self(p)) s->onFd(fd, flags);
  }

  static constexpr clap_plugin_gui_t kGui{isApiSupported, getPreferredApi, create,     destroy,
                                          setScale,       getSize,         canResize,  getResizeHints,
                                          adjustSize,     setSize,         setParent,  setTransient,
                                          suggestTitle,   show,            hide};
  static constexpr clap_plugin_posix_fd_support_t kPosixFd{onFd};
};

EditorBinding::EditorBinding(const FrameworkConfig& config, const PluginPair& pair)
    : PluginBinding(config, pair),
      width_(static_cast<std::uint32_t>(config.editorWidth)),
      height_(static_cast<std::uint32_t>(config.editorHeight)) {}

EditorBinding::~EditorBinding() {
  // destroy() closes the editor first; this only covers an instance never handed to a host.
  if (graphics_) closeEditor();
}

const clap_plugin_gui_t* EditorBinding::guiExtension() {
  return config().hasEditor ? &EditorCalls::kGui : nullptr;
}

const clap_plugin_posix_fd_support_t* EditorBinding::posixFdExtension() {
  return config().hasEditor ? &EditorCalls::kPosixFd : nullptr;
}

float EditorBinding::screenScale() const {
  if (graphics_) return graphics_->GetScreenScale();
  return hostScale_ > 0.f ? hostScale_ : 1.f;
}

// --- The editor's way to the host.

const Param* EditorBinding::GetParam(int paramIdx) const {
  return paramIdx >= 0 && paramIdx < paramCount() ? &param(paramIdx) : nullptr;
}

void EditorBinding::BeginInformHostOfParamChangeFromUI(int paramIdx) { beginParamEdit(paramIdx); }

void EditorBinding::SendParameterValueFromUI(int paramIdx, double normalised) {
  setParamFromEditor(paramIdx, normalised);
}

void EditorBinding::EndInformHostOfParamChangeFromUI(int paramIdx) { endParamEdit(paramIdx); }

void EditorBinding::EditorResizeFromUI(int physicalWidth, int physicalHeight, bool askHost) {
  if (physicalWidth <= 0 || physicalHeight <= 0) return;
  const auto w = static_cast<std::uint32_t>(physicalWidth);
  const auto h = static_cast<std::uint32_t>(physicalHeight);
  // The host hears of it after the change is complete (it may answer with set_size at once),
  // and once per frame during a grip drag rather than once per pointer move.
  if (askHost && !opening_ && (w != width_ || h != height_)) resizeRequestPending_ = true;
  setEditorSize(w, h);
}

void EditorBinding::flushResizeRequest() {
  if (!resizeRequestPending_) return;
  resizeRequestPending_ = false;
  const HostProxy& host = hostProxy();
  const clap_host_gui_t* gui = host.gui();
  if (gui == nullptr) return;
  if (gui->resize_hints_changed && gui->request_resize && gui->request_show && gui->request_hide &&
      gui->closed)
    gui->request_resize(host.host(), width_, height_);
  else
    host.logMisbehaviour("clap_host_gui is partially implemented");
}

void EditorBinding::setEditorSize(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
}

void EditorBinding::sendParamValuesToEditor() {
  if (!graphics_) return;
  for (int i = 0; i < paramCount(); ++i)
    graphics_->SetParameterValueFromDelegate(i, param(i).toNormalised(param(i).value()));
}

void EditorBinding::onParamValueForEditor(int index, double plain) {
  if (graphics_ && index >= 0 && index < paramCount())
    graphics_->SetParameterValueFromDelegate(index, param(index).toNormalised(plain));
}

// --- GUI extension.

bool EditorBinding::guiCreate() {
  created_ = true;
  return true;
}

void EditorBinding::guiDestroy() {
  closeEditor();
  windowOpen_ = false;
  parent_ = 0;
  created_ = false;
}

bool EditorBinding::guiSetScale(double scale) {
  // Hosts pass a desktop ratio (1, 1.25, 2, ...). Anything else, say a DPI passed by mistake,
  // would ask for a window of gigabytes, or one beyond what X can size.
  if (!(scale >= kMinHostScale && scale <= kMaxHostScale)) return false;
  // Hosts give the scale before set_parent: kept for the editor that opens then.
  hostScale_ = static_cast<float>(scale);
  if (graphics_) {
    graphics_->SetScreenScale(hostScale_);
    flushResizeRequest();
  } else {
    const bool remembered = remembered_.drawScale > 0.f && remembered_.width > 0;
    const int w = remembered ? remembered_.width : config().editorWidth;
    const int h = remembered ? remembered_.height : config().editorHeight;
    const float draw = remembered ? remembered_.drawScale : 1.f;
    setEditorSize(static_cast<std::uint32_t>(editorPhysicalPixels(w, draw, hostScale_)),
                  static_cast<std::uint32_t>(editorPhysicalPixels(h, draw, hostScale_)));
  }
  return true;
}

bool EditorBinding::guiSetParent(const clap_window_t* window) {
  const std::uintptr_t parent = window != nullptr ? parentHandle(*window) : 0;
  if (parent == 0 || !hostCanRunEditor()) return false;
  if (graphics_) closeEditor();
  if (!openEditor(parent)) return false;
  parent_ = parent;
  windowOpen_ = true;
  return true;
}

bool EditorBinding::guiShow() {
  if (windowOpen_ || parent_ == 0 || !hostCanRunEditor()) return false;
  if (!openEditor(parent_)) return false;
  windowOpen_ = true;
  return true;
}

bool EditorBinding::guiHide() {
  closeEditor();
  windowOpen_ = false;
  return true;
}

// --- The editor's life.

bool EditorBinding::openEditor(std::uintptr_t parent) {
  if (!graphicsFactory_) return false;
  const std::uint32_t hostWidth = width_, hostHeight = height_;
  opening_ = true;
  graphics_ = graphicsFactory_();
  if (!graphics_) {
    opening_ = false;
    return false;
  }
  const FrameworkConfig& c = config();
  graphics_->SetSizeLimits(c.editorMinWidth, c.editorMaxWidth, c.editorMinHeight,
                           c.editorMaxHeight);
  window_ = gui::CreatePlatformWindow(*graphics_);
  graphics_->SetPlatformWindow(window_.get());
  // Scales first, so that the window opens at its final size.
  if (hostScale_ > 0.f) graphics_->SetScreenScale(hostScale_);
  if (remembered_.width > 0 && remembered_.height > 0 && remembered_.drawScale > 0.f)
    graphics_->Resize(remembered_.width, remembered_.height, remembered_.drawScale, true);

  if (!window_ || !window_->Open(parent, graphics_->WindowWidth(), graphics_->WindowHeight())) {
    graphics_->SetPlatformWindow(nullptr);
    graphics_.reset();
    window_.reset();
    setEditorSize(hostWidth, hostHeight);
    opening_ = false;
    return false;
  }
  // Without a scale from the host, the desktop's (Xft.dpi, or the window's DPI on Windows).
  if (hostScale_ <= 0.f) {
    const float system = window_->OpeningScreenScale();
    if (system > 0.f) graphics_->SetScreenScale(system);
  }
  if (layout_) layout_(*graphics_);
  setEditorSize(static_cast<std::uint32_t>(graphics_->WindowWidth()),
                static_cast<std::uint32_t>(graphics_->WindowHeight()));
  opening_ = false;

  watchConnection(true);
  onEditorOpened();
  if (width_ != hostWidth || height_ != hostHeight) {
    resizeRequestPending_ = true;
    flushResizeRequest();
  }
  return true;
}

void EditorBinding::closeEditor() {
  onEditorClosing();
  if (!graphics_) return;
  // A press under way (a knob drag, a held switch) ends here as a release: the host's gesture
  // must not stay open after the editor is gone.
  graphics_->OnCaptureLost();
  remembered_ = {graphics_->Width(), graphics_->Height(), graphics_->GetDrawScale()};
  watchConnection(false);
  resizeRequestPending_ = false;
  if (window_) window_->Close();
  graphics_->SetPlatformWindow(nullptr);
  graphics_.reset();  // every control goes with it
  window_.reset();
}

void EditorBinding::watchConnection(bool watch) {
  const HostProxy& host = hostProxy();
  const clap_host_posix_fd_support_t* fds = host.posixFdSupport();
  if (watch) {
    // Frames come from the window's own timer where it has one (Win32), else from the host's;
    // the X connection's descriptor, where the host can watch it, brings events between frames.
    // Without it the frame timer reads them.
    if (window_ && window_->StartFrameTimer(kFramePeriodMs, [this] { frameTick(); })) {
      // paced by the window
    } else if (timersUsable(host)) {
      framesFromHostTimer_ = true;
      lastInput_ = steadySeconds();
      runFrameTimer(true);
    } else if (fdsUsable(host) && clock_.start(IdleTimer::kPeriodMs)) {
      // No timers: a clock descriptor of our own paces frames and the idle tick.
      clockWatched_ = fds->register_fd(host.host(), clock_.fd(), CLAP_POSIX_FD_READ);
      if (!clockWatched_) clock_.stop();
    }
    const int fd = window_ ? window_->EventFd() : -1;
    if (fd >= 0 && fds && fds->register_fd && fds->unregister_fd &&
        fds->register_fd(host.host(), fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
      watchedFd_ = fd;
    return;
  }
  runFrameTimer(false);
  framesFromHostTimer_ = false;
  if (watchedFd_ >= 0 && fds && fds->unregister_fd) fds->unregister_fd(host.host(), watchedFd_);
  watchedFd_ = -1;
  connectionLost_ = false;
  if (clockWatched_ && fds && fds->unregister_fd) fds->unregister_fd(host.host(), clock_.fd());
  clockWatched_ = false;
  clock_.stop();
}

bool EditorBinding::hostCanRunEditor() {
#ifdef _WIN32
  return true;  // the window's own timer paces the editor
#else
  const HostProxy& host = hostProxy();
  if (timersUsable(host)) return true;
  const bool fds = fdsUsable(host);
  if (!reportedMissingClock_) {
    reportedMissingClock_ = true;
    host.logMisbehaviour(fds ? "clap_host_timer_support is missing: the editor runs from "
                               "clap_host_posix_fd_support"
                             : "clap_host_timer_support and clap_host_posix_fd_support are "
                               "missing: the editor cannot run");
  }
  return fds;
#endif
}

void EditorBinding::noteConnectionLost() {
  if (watchedFd_ < 0 || connectionLost_ || !window_ || window_->IsOpen()) return;
  connectionLost_ = true;
  hostProxy().requestCallback();  // unless a frame timer tick comes first
}

void EditorBinding::dropLostConnection() {
  if (!connectionLost_) return;
  connectionLost_ = false;
  const clap_host_posix_fd_support_t* fds = hostProxy().posixFdSupport();
  if (watchedFd_ >= 0 && fds && fds->unregister_fd) fds->unregister_fd(hostProxy().host(), watchedFd_);
  watchedFd_ = -1;
}

void EditorBinding::onHostCallback() { dropLostConnection(); }

void EditorBinding::onOtherTimer(clap_id timerId) {
  if (timerId != frameTimer_ || !graphics_) return;
  dropLostConnection();
  frameTick();
}

void EditorBinding::afterIdleTick() {
  if (!graphics_ || !framesFromHostTimer_) return;
  if (frameTimer_ != CLAP_INVALID_ID) {
    // Let go here rather than inside the timer's own callback.
    if (frameTimerMayRest() && steadySeconds() - lastInput_ >= kFrameTimerRestSeconds)
      runFrameTimer(false);
    return;
  }
  // While the frame timer rests, the idle tick brings what it marked (meter, spectrum), a
  // tooltip due, and host changes to the window. New events come through the host's watch of
  // the connection, so this tick does not ask the server; one it finds in the queue is input.
  idleDrew_ = frameTick(false);
  if (graphics_ && (steadySeconds() - lastInput_ < kFrameTimerRestSeconds || !frameTimerMayRest()))
    runFrameTimer(true);
}

void EditorBinding::runFrameTimer(bool run) {
  const HostProxy& host = hostProxy();
  const clap_host_timer_support_t* timers = host.timerSupport();
  if (run && frameTimer_ == CLAP_INVALID_ID && timersUsable(host)) {
    clap_id id = CLAP_INVALID_ID;
    if (timers->register_timer(host.host(), kFramePeriodMs, &id)) frameTimer_ = id;
    wakeIdleTick();  // input: what the tick brings (held switches, host values) comes promptly
  } else if (!run && frameTimer_ != CLAP_INVALID_ID) {
    if (timers && timers->unregister_timer) timers->unregister_timer(host.host(), frameTimer_);
    frameTimer_ = CLAP_INVALID_ID;
  }
}

bool EditorBinding::idleMayRest() const {
  // Closed, or resting on the host's timer with nothing drawn by the last tick (a meter still
  // falling wants every tick).
  return !graphics_ || (framesFromHostTimer_ && frameTimer_ == CLAP_INVALID_ID && !idleDrew_);
}

bool EditorBinding::frameTimerMayRest() const {
  // Only where the host watches the X connection (events reach us between idle ticks), and not
  // in the middle of a press, a grip drag or a typed value.
  return framesFromHostTimer_ && watchedFd_ >= 0 && !connectionLost_ &&
         graphics_->GetCapturedControl() == nullptr && !graphics_->IsInDragResize() &&
         !graphics_->IsTextEntryOpen();
}

void EditorBinding::onFd(int fd, clap_posix_fd_flags_t /*flags*/) {
  if (!graphics_) return;
  if (clockWatched_ && fd == clock_.fd()) {
    clock_.take();
    if (!idleTickFromHost()) runIdleTick();
    if (graphics_) frameTick();
    return;
  }
  if (fd != watchedFd_ || connectionLost_) return;
  // The flags are only a hint: some hosts flag an error on every wake-up of a healthy
  // connection. Whether the connection is gone, the connection itself tells.
  const bool input = window_->ProcessEvents();
  if (input) lastInput_ = steadySeconds();
  if (!graphics_) return;
  noteConnectionLost();
  flushResizeRequest();
  // Pointer and keys wake a resting frame timer: a hover, a press, a drag draws at once.
  if (input && framesFromHostTimer_ && frameTimer_ == CLAP_INVALID_ID && graphics_ &&
      (!graphics_->DirtyArea().Empty() || graphics_->GetCapturedControl() != nullptr)) {
    frameTick();
    runFrameTimer(true);
  }
}

bool EditorBinding::frameTick(bool readConnection) {
  if (readConnection ? window_->ProcessEvents() : window_->ProcessQueuedEvents())
    lastInput_ = steadySeconds();
  noteConnectionLost();
  if (!graphics_ || !window_->IsOpen()) return false;
  // A desktop scale change reaches us here, unless the host sets the scale or a drag is on.
  if (hostScale_ <= 0.f && graphics_->GetCapturedControl() == nullptr &&
      !graphics_->IsInDragResize()) {
    const float system = window_->SystemScreenScale();
    if (system > 0.f && system != graphics_->GetScreenScale()) graphics_->SetScreenScale(system);
  }
  flushResizeRequest();
  const double now = steadySeconds();
  if (!graphics_->OnFrame(now, presented_)) return false;
  for (const gui::IRECT& r : presented_) window_->Present(r);
  return true;
}

void EditorBinding::onDestroying() {
  if (created_ || graphics_) guiDestroy();
}

}  // namespace tovik
