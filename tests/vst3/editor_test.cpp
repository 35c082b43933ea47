// Tovik.vst3's editor embedded in our test host's X11 window on a private X server, run by the
// host's IRunLoop, with the server's own pointer (XTest): edits reach the host as begin,
// perform and end; host changes move the editor; the grip and the host resize it within its
// rules; a second attach, a dead parent and a frame without a loop are refused.
// gtest before Xlib: X11's None and Bool macros break gtest's names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "vst3_host.h"
#include "x_server_env.h"
#include "host_frame.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tovik::vst3test {
namespace {

const auto* const kXServer = testing::AddGlobalTestEnvironment(new test::PrivateXServerEnvironment);
constexpr double kDriveX = 700, kDriveY = 470;  // editor units (1400 x 700)

const Module& module() {
  static const Module m(TOVIK_VST3_BUNDLE);
  return m;
}

class Vst3Editor : public testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    plugin_ = std::make_unique<Plugin>(module());
    ASSERT_EQ(plugin_->start(48000, 256, 2), V3_OK);
    frame_ = new HostFrame(display_);
    changes_ = new ParamChanges();
  }
  void TearDown() override {
    if (view_) {
      v3_cpp_obj(view_)->removed(view_);
      v3_cpp_obj_unref(view_);
    }
    plugin_.reset();
    frame_->unref();
    changes_->unref();
    if (display_) XCloseDisplay(display_);
  }

  v3_plugin_view* view() { return v3_cpp_obj(view_); }

  // Creates the view and attaches it to a fresh window of its size.
  void open() {
    view_ = plugin_->ctrl()->create_view(plugin_->controller(), "editor");
    ASSERT_NE(view_, nullptr);
    ASSERT_EQ(view()->is_platform_type_supported(view_, "X11EmbedWindowID"), V3_TRUE);
    ASSERT_EQ(view()->set_frame(view_, frame_->frame()), V3_OK);
    v3_view_rect size{};
    ASSERT_EQ(view()->get_size(view_, &size), V3_OK);
    const Window parent = frame_->openWindow(size.right, size.bottom);
    ASSERT_EQ(view()->attached(view_, reinterpret_cast<void*>(parent), "X11EmbedWindowID"), V3_OK);
    ASSERT_GT(frame_->timerCount(), 0);
    ASSERT_GT(frame_->fdCount(), 0);
  }

  // One block of silence with the host's pending changes: the processor runs while the editor is open.
  void block() {
    std::vector<double> l(256, 0.0), r(256, 0.0), ol(256), orr(256);
    plugin_->process({l.data(), r.data()}, {ol.data(), orr.data()}, 256, changes_);
    changes_->clear();
  }

  bool run(const std::function<bool()>& condition, double seconds = 5.0) {
    return frame_->runUntil(condition, seconds, [&] { block(); });
  }
  void settle(double seconds) { run([] { return false; }, seconds); }

  void pointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
    settle(0.02);
  }
  void button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
    settle(0.02);
  }
  int width() {
    int w = 0, h = 0;
    frame_->windowSize(w, h);
    return w;
  }

  // The editor's pixels in a region, as the server shows them.
  std::vector<unsigned long> pixels(int x, int y, int w, int h) {
    XImage* image = XGetImage(display_, frame_->window(), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    std::vector<unsigned long> out;
    if (image == nullptr) return out;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) out.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return out;
  }

  bool ended(uint32_t id) {
    for (const HandlerCall& c : plugin_->handler().calls)
      if (c.kind == HandlerCall::kEnd && c.id == id) return true;
    return false;
  }

  Display* display_ = nullptr;
  std::unique_ptr<Plugin> plugin_;
  HostFrame* frame_ = nullptr;
  ParamChanges* changes_ = nullptr;
  v3_plugin_view** view_ = nullptr;
};

TEST_F(Vst3Editor, DragReachesTheHostAsOneGestureAndHostChangesMoveTheKnob) {
  open();
  settle(0.3);
  const double scale = width() / 1400.0;
  const int x = static_cast<int>(kDriveX * scale), y = static_cast<int>(kDriveY * scale);
  const uint32_t drive = plugin_->paramId("Drive");
  const std::vector<unsigned long> knobBefore = pixels(x - 60, y - 60, 120, 120);

  pointer(x, y);
  button(true);
  for (int i = 1; i <= 8; ++i) pointer(x, y - static_cast<int>(364 * scale * i / 8));
  button(false);
  ASSERT_TRUE(run([&] { return ended(drive); }));

  std::vector<HandlerCall> calls;
  for (const HandlerCall& c : plugin_->handler().calls)
    if (c.id == drive && c.kind != HandlerCall::kRestart && c.kind != HandlerCall::kDirty) calls.push_back(c);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().kind, HandlerCall::kBegin);
  EXPECT_EQ(calls.back().kind, HandlerCall::kEnd);
  for (std::size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].kind, HandlerCall::kPerform);
  EXPECT_DOUBLE_EQ(calls[calls.size() - 2].value, 0.5);  // 364 units: half the range
  EXPECT_DOUBLE_EQ(plugin_->ctrl()->get_parameter_normalised(plugin_->controller(), drive), 0.5);
  const std::vector<unsigned long> knobDragged = pixels(x - 60, y - 60, 120, 120);
  EXPECT_NE(knobDragged, knobBefore);

  // The host moves Drive back through the processor, as automation does: the knob follows.
  pointer(0, 0);
  changes_->add(drive, 0, 0.0);
  EXPECT_TRUE(run([&] { return pixels(x - 60, y - 60, 120, 120) == knobBefore; }))
      << "the knob did not return to its drawing at 0 dB";
}

TEST_F(Vst3Editor, GripAndHostResizeKeepTheEditorsRules) {
  open();
  settle(0.2);
  const int before = width();
  ASSERT_EQ(before, 1400);
  // The grip: the window's bottom-right 26 x 26 pixels.
  pointer(before - 13, before / 2 - 13);
  button(true);
  for (int i = 1; i <= 6; ++i) pointer(before - 13 + 280 * i / 6, before / 2 - 13 + 140 * i / 6);
  button(false);
  ASSERT_TRUE(run([&] { return !frame_->resizeRequests.empty() && width() > before; }));
  settle(0.1);
  v3_view_rect size{};
  ASSERT_EQ(view()->get_size(view_, &size), V3_OK);
  EXPECT_EQ(size.right, width());
  EXPECT_LE(size.right - 2 * size.bottom, 1);
  EXPECT_NEAR(size.right, 1680, 3);

  // The host's proposals: the aspect is kept and the scale stays within 0.65 to 1.5.
  ASSERT_EQ(view()->can_resize(view_), V3_TRUE);
  struct Case {
    int w, h, expectedW;
  } cases[] = {{100, 50, 910}, {5000, 2500, 2100}, {2000, 700, 1400}, {1050, 2000, 1050}};
  for (const Case& c : cases) {
    v3_view_rect r{0, 0, c.w, c.h};
    ASSERT_EQ(view()->check_size_constraint(view_, &r), V3_OK);
    EXPECT_NEAR(r.right, c.expectedW, 2) << c.w << " x " << c.h;
    EXPECT_LE(std::abs(r.right - 2 * r.bottom), 1);
  }
  v3_view_rect shrink{0, 0, 1050, 525};
  ASSERT_EQ(view()->on_size(view_, &shrink), V3_OK);
  ASSERT_EQ(view()->get_size(view_, &size), V3_OK);
  EXPECT_EQ(size.right, 1050);
  v3_view_rect empty{0, 0, 0, 0};
  EXPECT_NE(view()->on_size(view_, &empty), V3_OK);
}

TEST_F(Vst3Editor, RefusedAttachmentsAndACleanClose) {
  open();
  const Window other = frame_->openWindow(100, 100);
  EXPECT_NE(view()->attached(view_, reinterpret_cast<void*>(other), "X11EmbedWindowID"), V3_OK);  // twice
  settle(0.1);
  EXPECT_EQ(view()->removed(view_), V3_OK);
  EXPECT_EQ(frame_->timerCount(), 0);
  EXPECT_EQ(frame_->fdCount(), 0);
  EXPECT_NE(view()->removed(view_), V3_OK);  // not attached

  // A parent that is gone, an unknown platform, no parent: refused, and the view still opens after.
  const Window dead = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(display_, dead);
  XSync(display_, False);
  EXPECT_NE(view()->attached(view_, reinterpret_cast<void*>(dead), "X11EmbedWindowID"), V3_OK);
  EXPECT_NE(view()->attached(view_, reinterpret_cast<void*>(other), "HWND"), V3_OK);
  EXPECT_NE(view()->attached(view_, nullptr, "X11EmbedWindowID"), V3_OK);
  EXPECT_EQ(view()->is_platform_type_supported(view_, "HWND"), V3_FALSE);
  // A host without a run loop: the editor could not run, so it does not open.
  ASSERT_EQ(view()->set_frame(view_, nullptr), V3_OK);
  EXPECT_NE(view()->attached(view_, reinterpret_cast<void*>(other), "X11EmbedWindowID"), V3_OK);
  ASSERT_EQ(view()->set_frame(view_, frame_->frame()), V3_OK);
  EXPECT_EQ(view()->attached(view_, reinterpret_cast<void*>(other), "X11EmbedWindowID"), V3_OK);
  settle(0.1);
}

}  // namespace
}  // namespace tovik::vst3test

