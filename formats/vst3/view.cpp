/*
 * Wraps the CLAP plug-in's GUI extension in a VST3 plug-in view that the host embeds in its own
 * window. The host calls through the view table, whose entries forward to View. The editor is
 * created by the first call that needs it, and destroyed when the view is removed or destroyed.
 * While the view is attached, the editor's timers and descriptors run on the host's run loop on
 * Linux, or on a local idle timer on Windows. The plug-in's resize requests and watch changes come
 * back through HostEvents, going to the frame and the run-loop link respectively.
 */
#include "formats/vst3/view.h"

#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "formats/vst3/com.h"
#include "formats/vst3/run_loop_link.h"
#include "framework/idle_timer.h"

namespace tovik::vst3 {
namespace {

#ifdef _WIN32
constexpr const char* kPlatform = V3_VIEW_PLATFORM_TYPE_HWND;
constexpr const char* kApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kPlatform = V3_VIEW_PLATFORM_TYPE_X11;
constexpr const char* kApi = CLAP_WINDOW_API_X11;
#endif

class View final : public RefCounted, public formats::HostEvents {
 public:
  // loop_ is built from *instance_ after instance_ has been moved in. This works because members
  // initialise in declaration order and instance_ is declared before loop_.
  explicit View(std::shared_ptr<Instance> instance)
      : view_{viewTable(), this}, scale_{scaleTable(), this}, instance_(std::move(instance)), loop_(*instance_) {}

  ~View() override {
    // Tears the editor down if the host never called removed; release(frame_) then drops the
    // reference that setFrame took.
    removed();
    release(frame_);
  }

  v3_result query(const v3_tuid iid, void** obj) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_view_iid))
      return giveSlot(view_, *this, obj);
    if (v3_tuid_match(iid, v3_plugin_view_content_scale_iid)) return giveSlot(scale_, *this, obj);
    return noInterface(obj);
  }

  v3_result attached(void* parent, const char* type) {
    // A second attach without a removed in between is refused.
    if (attached_) return V3_FALSE;  // one parent at a time
    if (parent == nullptr || type == nullptr || std::strcmp(type, kPlatform) != 0) return V3_INVALID_ARG;
#ifndef _WIN32
    // The editor's tick and its X connection are served by the host's loop: without one the
    // editor could not run.
    v3_run_loop** loop = nullptr;
    // The run loop is queried from the frame, so setFrame must come before attached. The link
    // keeps its own reference, and the reference the query added is dropped just below.
    if (frame_ == nullptr || v3_cpp_obj_query_interface(frame_, v3_run_loop_iid, &loop) != V3_OK || loop == nullptr)
      return V3_FALSE;
    loop_.attach(loop);
    v3_cpp_obj_unref(loop);
#endif
    // If the editor cannot be created, the loop attached above is let go again, so no
    // registrations stay behind.
    if (!ensureCreated()) {
      loop_.detach();
      return V3_FALSE;
    }
    instance_->setViewEvents(this);
    // Syncing after the editor is created picks up the timers and descriptors the plug-in
    // registered while creating it.
    loop_.sync();
    clap_window_t window{};
    window.api = kApi;
#ifdef _WIN32
    window.win32 = parent;
#else
    window.x11 = reinterpret_cast<clap_xwnd>(parent);
#endif
    if (!gui()->set_parent(plugin(), &window)) {
      destroyEditor();
      return V3_FALSE;  // the host's window is gone, or not one we can embed in
    }
    gui()->show(plugin());
    attached_ = true;
#ifdef _WIN32
    // Windows hosts lend no loop: a timer on this thread delivers the editor's edits and the
    // plug-in's main-thread requests while the view is up.
    pumpTimer_.emplace();
    // The timer's callback holds this view; destroyEditor resets the timer before the view can go
    // away.
    pumpTimer_->construct([](void* self) { static_cast<View*>(self)->instance_->pump(); }, this);
#endif
    return V3_OK;
  }

  v3_result removed() {
    // Removing a view whose editor was never created reports V3_FALSE and changes nothing.
    if (!created_) return V3_FALSE;
    destroyEditor();
    return V3_OK;
  }

  v3_result getSize(v3_view_rect* rect) {
    if (rect == nullptr) return V3_INVALID_ARG;
    uint32_t w = 0, h = 0;
    // getSize may be the first call the view receives, so it creates the editor on demand.
    if (!ensureCreated() || !gui()->get_size(plugin(), &w, &h)) return V3_FALSE;
    *rect = v3_view_rect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
    return V3_OK;
  }

  v3_result onSize(v3_view_rect* rect) {
    if (rect == nullptr) return V3_INVALID_ARG;
    uint32_t w = 0, h = 0;
    if (!fitted(*rect, w, h)) return V3_FALSE;
    return gui()->set_size(plugin(), w, h) ? V3_OK : V3_FALSE;
  }

  v3_result checkSizeConstraint(v3_view_rect* rect) {
    if (rect == nullptr) return V3_INVALID_ARG;
    uint32_t w = 0, h = 0;
    if (!fitted(*rect, w, h)) return V3_FALSE;
    // The rectangle keeps its origin and takes the adjusted size. For example, {10,20,815,625}
    // gives 805x605; if adjust_size snaps that to 800x600, the rectangle becomes {10,20,810,620}.
    rect->right = rect->left + static_cast<int32_t>(w);
    rect->bottom = rect->top + static_cast<int32_t>(h);
    return V3_OK;
  }

  v3_result canResize() {
    return ensureCreated() && gui()->can_resize && gui()->can_resize(plugin()) ? V3_TRUE : V3_FALSE;
  }

  v3_result setFrame(v3_plugin_frame** frame) {
    // The new frame is referenced before the old one is released, so passing the same frame again
    // does not drop its count to zero.
    if (frame) v3_cpp_obj_ref(frame);
    release(frame_);
    frame_ = frame;
    return V3_OK;
  }

  v3_result setContentScale(float factor) {
    // Zero, negative, NaN and infinite factors are rejected before they reach the plug-in.
    if (!std::isfinite(factor) || factor <= 0.0f) return V3_INVALID_ARG;
    if (!ensureCreated() || gui()->set_scale == nullptr || !gui()->set_scale(plugin(), factor)) return V3_FALSE;
    // The editor's size followed the scale: the host's window must follow the editor.
    uint32_t w = 0, h = 0;
    // Only an attached editor asks the frame to resize.
    if (attached_ && gui()->get_size(plugin(), &w, &h)) resizeRequested(w, h);
    return V3_OK;
  }

  // The plug-in's own resize requests (the grip, a scale change).
  bool resizeRequested(uint32_t width, uint32_t height) override {
    // Without a frame there is nothing to ask, so the request is refused.
    if (frame_ == nullptr) return false;
    v3_view_rect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // The frame is given the view interface slot, the same pointer the host holds for this view.
    return v3_cpp_obj(frame_)->resize_view(frame_, reinterpret_cast<v3_plugin_view**>(&view_), &rect) == V3_OK;
  }

  void watchesChanged() override { loop_.sync(); }

 private:
  static const v3_plugin_view_cpp* viewTable();
  static const v3_plugin_view_content_scale_cpp* scaleTable();

  const clap_plugin_gui_t* gui() const { return instance_->plugin().gui(); }
  const clap_plugin_t* plugin() const { return instance_->plugin().plugin(); }

  bool ensureCreated() {
    if (created_) return true;
    // Only the platform's one window API is offered, and only for embedding, since false means not
    // floating.
    if (gui() == nullptr || !gui()->is_api_supported(plugin(), kApi, false)) return false;
    created_ = gui()->create(plugin(), kApi, false);
    return created_;
  }

  // The editor's nearest size to the host's rectangle.
  bool fitted(const v3_view_rect& rect, uint32_t& w, uint32_t& h) {
    // Empty or inverted rectangles are rejected. Otherwise the size is right minus left and bottom
    // minus top, so {0,0,640,480} gives 640x480.
    if (!ensureCreated() || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    w = static_cast<uint32_t>(rect.right - rect.left);
    h = static_cast<uint32_t>(rect.bottom - rect.top);
    // Without adjust_size, the host's size is taken as it is.
    return gui()->adjust_size == nullptr || gui()->adjust_size(plugin(), &w, &h);
  }

  void destroyEditor() {
    // The Windows pump timer is removed first, so it cannot fire against an editor that is being
    // destroyed.
    pumpTimer_.reset();
    // The editor is hidden only if it was shown and destroyed only if it was created. Both flags
    // are then cleared, so a later removed or destructor call does nothing more.
    if (attached_) gui()->hide(plugin());
    if (created_) gui()->destroy(plugin());
    created_ = false;
    attached_ = false;
    // Events are unrouted and the loop is detached before a final pump, which runs once the editor
    // is gone.
    instance_->setViewEvents(nullptr);
    loop_.detach();
    instance_->pump();
  }

  Slot view_;
  Slot scale_;
  std::shared_ptr<Instance> instance_;
  RunLoopLink loop_;
  std::optional<IdleTimer> pumpTimer_;  // Windows only
  v3_plugin_frame** frame_ = nullptr;
  bool created_ = false;
  bool attached_ = false;
};

View& of(void* self) { return objectOf<View>(self); }

const v3_plugin_view_cpp* View::viewTable() {
  static const v3_plugin_view_cpp table = {
      unknownOf<View>(),
      {[](void*, const char* type) -> v3_result {
         // Only the single platform type this build embeds into is reported as supported.
         return type != nullptr && std::strcmp(type, kPlatform) == 0 ? V3_TRUE : V3_FALSE;
       },
       [](void* self, void* parent, const char* type) { return of(self).attached(parent, type); },
       [](void* self) { return of(self).removed(); },
       [](void*, float) -> v3_result { return V3_NOT_IMPLEMENTED; },  // the window gets its own input
       [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void*, int16_t, int16_t, int16_t) -> v3_result { return V3_NOT_IMPLEMENTED; },
       [](void* self, v3_view_rect* rect) { return of(self).getSize(rect); },
       [](void* self, v3_view_rect* rect) { return of(self).onSize(rect); },
       [](void*, v3_bool) -> v3_result { return V3_OK; },
       [](void* self, v3_plugin_frame** frame) { return of(self).setFrame(frame); },
       [](void* self) { return of(self).canResize(); },
       [](void* self, v3_view_rect* rect) { return of(self).checkSizeConstraint(rect); }}};
  return &table;
}

const v3_plugin_view_content_scale_cpp* View::scaleTable() {
  static const v3_plugin_view_content_scale_cpp table = {
      unknownOf<View>(), {[](void* self, float factor) { return of(self).setContentScale(factor); }}};
  return &table;
}

}  // namespace

// Returns null, rather than a view that could never show an editor, when the plug-in has no GUI
// extension or allocation fails.
v3_plugin_view** createEditorView(const std::shared_ptr<Instance>& instance) {
  if (!instance || instance->plugin().gui() == nullptr) return nullptr;
  auto* view = new (std::nothrow) View(instance);
  if (view == nullptr) return nullptr;
  void* obj = nullptr;
  view->query(v3_plugin_view_iid, &obj);
  view->unref();  // the host's reference is the one query added
  return static_cast<v3_plugin_view**>(obj);
}

}  // namespace tovik::vst3
