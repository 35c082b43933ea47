// Tovik.lv2's UI created through its descriptor in a window of ours on a private X server, run
// by idle calls as a host runs it, and looked at: with instance-access it is the editor of the
// DSP side's plug-in, waiting for its audio; without, the editor of a plug-in of its own, which
// follows the host's ports, writes a drag to them and says in its plot that no spectrum comes in
// this host.
// gtest before Xlib: X11's None and Bool macros break gtest's names.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "gallery.h"
#include "lv2_test_host.h"
#include "window_compare.h"
#include "x_server_env.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tovik::lv2::test {
namespace {

const auto* const kXServer = testing::AddGlobalTestEnvironment(new tovik::test::PrivateXServerEnvironment);

using tovik_ui::test::Editor;

constexpr int kWidth = 1400, kHeight = 700;

class HostUi {
 public:
  // `dsp`: the LV2 instance offered through instance-access, or null for none.
  explicit HostUi(LV2_Handle dsp) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, 0,
                                  0, 0);
    XMapWindow(display_, parent_);
    XSync(display_, False);
    const LV2UI_Descriptor* d = lv2ui_descriptor(0);
    if (d == nullptr) return;
    descriptor_ = d;
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(parent_)};
    const LV2_Feature access{LV2_INSTANCE_ACCESS_URI, dsp};
    const LV2_Feature* features[] = {&parent, dsp ? &access : nullptr, nullptr};
    handle_ = d->instantiate(d, kStereoUri, "/nonexistent/Tovik.lv2/", &HostUi::write, this,
                             &widget_, features);
    if (handle_)
      idle_ = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
  }
  ~HostUi() {
    if (handle_) descriptor_->cleanup(handle_);
    if (display_) XCloseDisplay(display_);
  }
  HostUi(const HostUi&) = delete;
  HostUi& operator=(const HostUi&) = delete;

  bool ok() const { return handle_ != nullptr && widget_ != nullptr && idle_ != nullptr; }

  void portEvent(std::uint32_t port, float value) {
    descriptor_->port_event(handle_, port, sizeof value, 0, &value);
  }

  // Idle calls, as a host's main loop makes them, until `done` holds; bounded.
  bool idleUntil(const std::function<bool()>& done, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      idle_->idle(handle_);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The editor's window as the server shows it (Xvfb's 24-bit visual: 0x00RRGGBB pixels).
  host::WindowImage capture() {
    host::WindowImage out;
    XSync(display_, False);
    const Window editor = reinterpret_cast<Window>(widget_);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, editor, &a) || a.map_state != IsViewable ||
        a.visual->red_mask != 0xff0000 || a.visual->blue_mask != 0xff)
      return out;
    XImage* image = XGetImage(display_, editor, 0, 0, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    out.width = a.width;
    out.height = a.height;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        out.argb.push_back(0xff000000u | static_cast<std::uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return out;
  }

  // A left-button drag with the server's own pointer, in screen pixels (the parent window sits
  // at the origin), with idle calls between the steps.
  void drag(int x, int y, int dy) {
    const int screen = DefaultScreen(display_);
    XTestFakeMotionEvent(display_, screen, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    for (int i = 1; i <= 8; ++i) {
      XTestFakeMotionEvent(display_, screen, x, y + dy * i / 8, CurrentTime);
      XSync(display_, False);
      idleUntil([] { return false; }, 0.02);
    }
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
  }

  std::vector<std::pair<std::uint32_t, float>> writes;  // port, value

 private:
  static void write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format,
                    const void* buffer) {
    if (format == 0 && size == sizeof(float))
      static_cast<HostUi*>(controller)->writes.emplace_back(port,
                                                            *static_cast<const float*>(buffer));
  }

  Display* display_ = nullptr;
  Window parent_ = 0;
  const LV2UI_Descriptor* descriptor_ = nullptr;
  LV2UI_Handle handle_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
  const LV2UI_Idle_Interface* idle_ = nullptr;
};

// An off-screen render of the editor: the spectrum fed or not, DRIVE as given.
std::unique_ptr<Editor> render(bool liveAudio, double drive) {
  auto e = std::make_unique<Editor>();
  e->instance.liveAudio = liveAudio;
  e->Close();
  e->Open();
  e->SetParam(kDrive, drive);
  e->Render();
  return e;
}

// Idle calls until the window shows what `expected` shows, within the gallery's tolerance.
void expectShows(HostUi& ui, const Editor& expected, const char* what) {
  const auto stride = reinterpret_cast<const char*>(expected.Row(1)) -
                      reinterpret_cast<const char*>(expected.Row(0));
  e2e::ImageDifference d;
  host::WindowImage image;
  const bool shown = ui.idleUntil([&] {
    image = ui.capture();
    d = e2e::compareImage(image, expected.Row(0), expected.PixelWidth(), expected.PixelHeight(),
                          static_cast<int>(stride), tovik_ui::test::kGalleryChannelTolerance);
    return d.sameSize && d.differingPixels <= long(tovik_ui::test::kGalleryPixelFraction *
                                                   double(d.totalPixels));
  });
  if (!shown) e2e::savePng(image, std::string(testing::TempDir()) + "/lv2-ui-window.png");
  EXPECT_TRUE(shown) << what << ": " << image.width << " x " << image.height << ", "
                     << d.differingPixels << " pixels differ (largest channel difference "
                     << d.largestChannelDifference << "); the window is in "
                     << testing::TempDir() << "lv2-ui-window.png";
}

TEST(Lv2Ui, WithInstanceAccessTheSpectrumWaitsForThePluginsAudio) {
  TestInstance dsp(kStereoUri, 512);
  ASSERT_TRUE(dsp.ok());
  HostUi ui(dsp.handle());
  ASSERT_TRUE(ui.ok());
  expectShows(ui, *render(true, 0.0), "a fresh editor waiting for audio");
}

TEST(Lv2Ui, WithoutInstanceAccessTheEditorFollowsThePortsAndSaysNoSpectrumComes) {
  HostUi ui(nullptr);
  ASSERT_TRUE(ui.ok());
  expectShows(ui, *render(false, 0.0), "the editor saying no spectrum comes");
  ui.portEvent(kDrive, 12.0f);
  expectShows(ui, *render(false, 12.0), "DRIVE at the host's 12 dB");
  EXPECT_TRUE(ui.writes.empty()) << "a host change is not written back to the host";

  // Up by 182 editor pixels from 12 dB: a quarter of DRIVE's range more, written to its port.
  ui.drag(700, 470, -182);
  EXPECT_TRUE(ui.idleUntil([&] { return !ui.writes.empty() && ui.writes.back().second >= 17.9f; }))
      << "the drag reached the host as " << ui.writes.size() << " writes";
  ASSERT_FALSE(ui.writes.empty());
  EXPECT_NEAR(ui.writes.back().second, 18.0f, 0.01f);
  for (const auto& [port, value] : ui.writes) EXPECT_EQ(port, kDrive) << value;
}

}  // namespace
}  // namespace tovik::lv2::test
