#pragma once
// The binding's editor: the CLAP GUI extension ("x11", embedded), the editor's life inside an
// instance (graphics context, platform window, frame timer, X connection watch), the size the
// host sees, and the editor's way back to the host (edits, resize requests).
//
// A plug-in with an editor derives from EditorBinding, installs its graphics factory and layout
// callback in its constructor and overrides the hooks it needs. Main thread only, as CLAP says
// for every GUI call.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/fd_clock.h"
#include "framework/gui/graphics.h"
#include "framework/plugin_binding.h"

namespace tovik {

class EditorBinding : public PluginBinding, public gui::IEditorDelegate {
 public:
  using GraphicsFactory = std::function<std::unique_ptr<gui::IGraphics>()>;
  using LayoutCallback = std::function<void(gui::IGraphics&)>;

  static constexpr std::uint32_t kFramePeriodMs = 16;
  // An editor that had no input for this long lets its frame timer go: the idle tick draws
  // what it marks (spectrum, meter, a tooltip due), and the X connection's events bring the
  // frames of the next input, which start the timer again.
  static constexpr double kFrameTimerRestSeconds = 0.5;
  // gui set_scale refuses scales outside this range.
  static constexpr double kMinHostScale = 0.5;
  static constexpr double kMaxHostScale = 4.0;

  EditorBinding(const FrameworkConfig& config, const PluginPair& pair);
  ~EditorBinding() override;

  // The open editor, or null.
  gui::IGraphics* graphics() const { return graphics_.get(); }
  gui::IPlatformWindow* editorWindow() const { return window_.get(); }
  // get_size: physical pixels.
  std::uint32_t editorWidth() const { return width_; }
  std::uint32_t editorHeight() const { return height_; }
  // The editor's screen scale; before it opens, the host's last set_scale (1 without one).
  float screenScale() const;

  // gui::IEditorDelegate
  const Param* GetParam(int paramIdx) const override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalised) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  void EditorResizeFromUI(int physicalWidth, int physicalHeight, bool askHost) override;

 protected:
  void setGraphicsFactory(GraphicsFactory factory) { graphicsFactory_ = std::move(factory); }
  void setLayoutCallback(LayoutCallback layout) { layout_ = std::move(layout); }
  // Every parameter's current value to the editor's controls (no host traffic).
  void sendParamValuesToEditor();
  void setEditorSize(std::uint32_t width, std::uint32_t height);
  // gui destroy: for a plug-in destructor whose members the editor's controls point into.
  void destroyEditor() { guiDestroy(); }

  // At the end of opening: the context exists, the window is open, the layout has run.
  virtual void onEditorOpened() {}
  // At the start of every close request, also when no editor is open.
  virtual void onEditorClosing() {}
  // The plug-in's sizing rules: gui get_resize_hints, adjust_size, and set_size (the
  // host-resize hook). Without them the editor keeps its size.
  virtual bool guiResizeHints(clap_gui_resize_hints_t& /*hints*/) { return false; }
  virtual bool guiAdjustSize(std::uint32_t& /*width*/, std::uint32_t& /*height*/) { return false; }
  virtual void onHostResize(std::uint32_t /*width*/, std::uint32_t /*height*/) {}

  // PluginBinding
  void onParamValueForEditor(int index, double plain) override;
  const clap_plugin_gui_t* guiExtension() override;
  const clap_plugin_posix_fd_support_t* posixFdExtension() override;
  void onDestroying() override;
  void onOtherTimer(clap_id timerId) override;
  void onHostCallback() override;
  void afterIdleTick() override;
  bool idleMayRest() const override;

 private:
  friend struct EditorCalls;

  struct Remembered {
    int width = 0;
    int height = 0;
    float drawScale = 0.f;
  };

  // GUI extension.
  bool guiCreate();
  void guiDestroy();
  bool guiSetScale(double scale);
  bool guiSetParent(const clap_window_t* window);
  bool guiShow();
  bool guiHide();

  bool openEditor(std::uintptr_t parent);
  void closeEditor();
  // Events (all, or with readConnection false only those already read), then a frame if
  // anything changed; true when it drew.
  bool frameTick(bool readConnection = true);
  // The host's frame timer, started or let go (a resting editor costs the host no wake-ups).
  void runFrameTimer(bool run);
  bool frameTimerMayRest() const;
  void onFd(int fd, clap_posix_fd_flags_t flags);
  // Whether the host can pace an open editor (timers, or descriptors it watches); says once
  // through the host's log what is missing.
  bool hostCanRunEditor();
  void watchConnection(bool watch);
  // After the X connection broke: from a host tick, never inside the host's fd callback.
  void noteConnectionLost();
  void dropLostConnection();
  void flushResizeRequest();

  GraphicsFactory graphicsFactory_;
  LayoutCallback layout_;
  std::unique_ptr<gui::IGraphics> graphics_;
  std::unique_ptr<gui::IPlatformWindow> window_;
  std::vector<gui::IRECT> presented_;  // the last frame's changed rectangles, kept for reuse

  bool created_ = false;
  bool windowOpen_ = false;
  std::uintptr_t parent_ = 0;
  std::uint32_t width_;
  std::uint32_t height_;
  float hostScale_ = 0.f;  // 0: the host never set one
  Remembered remembered_;

  bool opening_ = false;
  bool resizeRequestPending_ = false;
  clap_id frameTimer_ = CLAP_INVALID_ID;
  bool framesFromHostTimer_ = false;  // the host's timer paces frames (it may rest)
  bool idleDrew_ = false;             // the last idle tick presented something
  double lastInput_ = 0.0;            // steady seconds: the last event of the window, or the start
  int watchedFd_ = -1;
  FdClock clock_;  // paces frames and the idle tick when the host has no timers
  bool clockWatched_ = false;
  bool connectionLost_ = false;
  bool reportedMissingClock_ = false;
};

}  // namespace tovik
