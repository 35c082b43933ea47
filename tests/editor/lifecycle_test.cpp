// The GUI extension and the editor's life in an instance, with a real X11 parent window on a
// private X server: opening and closing with their hooks, sizes the host and the window agree
// on, the remembered scale, resize requests, and hosts that tear things down in the wrong order.
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "editor_fixture.h"
#include "host/lib/fd_wait.h"
#include "plugin/editor_sizing.h"
#include "ui/style.h"
#include "x_probe.h"
#include "x_server_env.h"

namespace tovik::test {
namespace {

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new PrivateXServerEnvironment);

using EditorLifecycle = EditorTest;

struct WindowGeometry {
  unsigned width = 0, height = 0, depth = 0;
};

WindowGeometry geometryOf(const host::EditorWindow& window, host::XWindowId w) {
  WindowGeometry g;
  window.geometry(w, g.width, g.height, g.depth);
  return g;
}

TEST_F(EditorLifecycle, GuiExtensionAnswers) {
  make();
  const clap_plugin_t* p = plugin->clap();
  struct ApiCase {
    const char* api;
    bool floating;
    bool supported;
  };
  for (const ApiCase& c : {ApiCase{"x11", false, true}, ApiCase{"x11", true, false},
                           ApiCase{"win32", false, false}, ApiCase{"wayland", false, false},
                           ApiCase{"cocoa", false, false}}) {
    EXPECT_EQ(gui().is_api_supported(p, c.api, c.floating), c.supported) << c.api << c.floating;
    // create agrees with is_api_supported.
    EXPECT_EQ(gui().create(p, c.api, c.floating), c.supported) << c.api << c.floating;
    if (c.supported) gui().destroy(p);
  }
  EXPECT_FALSE(gui().is_api_supported(p, nullptr, false));
  EXPECT_FALSE(gui().create(p, nullptr, false));
  const char* api = nullptr;
  bool floating = true;
  EXPECT_FALSE(gui().get_preferred_api(p, &api, &floating));
  EXPECT_TRUE(gui().create(p, "x11", false));
  EXPECT_TRUE(gui().can_resize(p));
  clap_gui_resize_hints_t hints{};
  ASSERT_TRUE(gui().get_resize_hints(p, &hints));
  EXPECT_TRUE(hints.can_resize_horizontally && hints.can_resize_vertically &&
              hints.preserve_aspect_ratio);
  EXPECT_EQ(hints.aspect_ratio_width, 1400u);
  EXPECT_EQ(hints.aspect_ratio_height, 700u);
  clap_window_t w{};
  EXPECT_FALSE(gui().set_transient(p, &w));
  EXPECT_EQ(size(), std::make_pair(1400u, 700u));
  // Without a parent there is nothing to show.
  EXPECT_FALSE(gui().show(p));
  gui().destroy(p);
}

TEST_F(EditorLifecycle, SetSizeBeforeSetParentChangesNothing) {
  make();
  const clap_plugin_t* p = plugin->clap();
  ASSERT_TRUE(gui().create(p, "x11", false));
  EXPECT_TRUE(gui().set_size(p, 2100, 1050));
  EXPECT_EQ(size(), std::make_pair(1400u, 700u));
  EXPECT_EQ(tovik().graphics(), nullptr);
  gui().destroy(p);
}

TEST_F(EditorLifecycle, OpeningSendsEveryValueAndArmsCaptureClosingDisarms) {
  make();
  host::InputEventList events;
  events.addParamValue(0, 0, 0.75);  // Drive, normalised
  host::OutputEventList ignored;
  ASSERT_TRUE(plugin->flushParams(events, ignored));
  const auto before = tovik().analysis().ring.controlWord.load();

  open();
  gui::IGraphics* g = tovik().graphics();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(tovik().analysis().activity.editorOpen);
  EXPECT_EQ(tovik().analysis().ring.controlWord.load(), (before & ~1ull) + 3);
  int driveControls = 0;
  for (int i = 0; i < g->NControls(); ++i) {
    const gui::IControl* c = g->GetControl(i);
    if (c->GetParamIdx() == 0) {
      ++driveControls;
      EXPECT_DOUBLE_EQ(c->GetValue(), 0.75);
    }
  }
  EXPECT_EQ(driveControls, 1);
  EXPECT_FALSE(gui().show(plugin->clap())) << "show while open is refused";

  tovik().frame().deltaHeld.store(true);
  ASSERT_TRUE(gui().hide(plugin->clap()));
  EXPECT_EQ(tovik().graphics(), nullptr);
  EXPECT_FALSE(tovik().analysis().activity.editorOpen);
  EXPECT_FALSE(tovik().frame().deltaHeld.load());
  EXPECT_EQ(tovik().analysis().ring.controlWord.load() & 1u, 0u);
  // The frame timer and the X connection watch end with the editor; the idle timer stays.
  EXPECT_EQ(plugin->host().timers().size(), 1u);
  EXPECT_TRUE(plugin->host().fds().empty());

  ASSERT_TRUE(gui().show(plugin->clap()));
  EXPECT_NE(tovik().graphics(), nullptr);
  EXPECT_TRUE(tovik().analysis().activity.editorOpen);
}

// A load that stops part-way keeps the leading values it applied; the editor shows them.
TEST_F(EditorLifecycle, EveryLoadThatChangedValuesReachesTheOpenEditor) {
  make();
  open();
  const auto shown = [&](int index) {
    gui::IGraphics* g = tovik().graphics();
    for (int i = 0; i < g->NControls(); ++i)
      if (g->GetControl(i)->GetParamIdx() == index) return g->GetControl(i)->GetValue();
    ADD_FAILURE() << "no control for parameter " << index;
    return -1.0;
  };
  const double complete[10] = {6, 10, 20, 30, 40, 50, 6, 1, 0, 1};
  const auto bytes = stateBytes(complete);
  ASSERT_TRUE(plugin->loadState(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  EXPECT_DOUBLE_EQ(shown(0), 0.25);  // Drive 6 of 0..24 dB
  EXPECT_DOUBLE_EQ(shown(5), 0.5);   // Mix 50 %

  const double leading[10] = {12, 70, 0, 0, 0, 0, 0, 0, 0, 0};
  const auto all = stateBytes(leading);
  const std::vector<std::uint8_t> cut(all.begin(), all.begin() + 20);  // Drive, Warmth, half of Bite
  EXPECT_FALSE(plugin->loadState(cut));
  EXPECT_DOUBLE_EQ(tovik().param(0).value(), 12.0);
  EXPECT_DOUBLE_EQ(shown(0), 0.5);
  EXPECT_DOUBLE_EQ(shown(1), 0.7);
  EXPECT_DOUBLE_EQ(shown(2), 0.2) << "Bite was not loaded";
  EXPECT_DOUBLE_EQ(shown(5), 0.5);
}

// What the host sets is what the window is and what get_size says, at every screen scale.
TEST_F(EditorLifecycle, SetSizeOfAnAdjustedSizeIsExact) {
  for (double screen : {1.0, 1.25, 2.0}) {
    make();
    host::EditorWindowOptions options;
    options.screenScale = screen;
    open(options);
    for (auto [w, h] : {std::pair{910u, 455u}, {1001u, 500u}, {1234u, 700u}, {1500u, 1500u},
                        {2100u, 1050u}, {3000u, 1200u}, {4300u, 2200u}, {10u, 10u}}) {
      const auto adjusted = window->requestSize(w, h);
      EXPECT_EQ(adjustEditorSize(adjusted.first, adjusted.second, float(screen)).width,
                adjusted.first);
      EXPECT_EQ(size(), adjusted) << w << "x" << h << " at " << screen;
      const gui::IGraphics* g = tovik().graphics();
      EXPECT_EQ(g->WindowWidth(), int(adjusted.first));
      EXPECT_EQ(g->WindowHeight(), int(adjusted.second));
      const WindowGeometry geometry = geometryOf(*window, window->editorChild());
      EXPECT_EQ(geometry.width, adjusted.first);
      EXPECT_EQ(geometry.height, adjusted.second);
    }
    window.reset();
    plugin.reset();
  }
}

TEST_F(EditorLifecycle, SetScaleBeforeTheParentOpensTheEditorAtThatScale) {
  make();
  host::EditorWindowOptions options;
  options.screenScale = 2.0;
  open(options);
  EXPECT_EQ(size(), std::make_pair(2800u, 1400u));
  EXPECT_FLOAT_EQ(tovik().graphics()->GetScreenScale(), 2.f);
  EXPECT_TRUE(plugin->host().calls().guiResizeRequests.empty()) << "the host knew the size";
}

// Hosts pass desktop ratios; a DPI or a garbage value must not size a window of gigabytes.
TEST_F(EditorLifecycle, SetScaleRefusesScalesOutsideHalfToFour) {
  make();
  const clap_plugin_t* p = plugin->clap();
  ASSERT_TRUE(gui().create(p, "x11", false));
  const double refused[] = {0.0, -1.0, 0.49, 4.01, 16.0, 47.0, 96.0, 1e10,
                            std::numeric_limits<double>::infinity(), std::nan("")};
  for (double scale : refused) {
    EXPECT_FALSE(gui().set_scale(p, scale)) << scale;
    EXPECT_EQ(size(), std::make_pair(1400u, 700u)) << scale;
  }
  for (auto [scale, w, h] : {std::tuple{0.5, 700u, 350u}, {4.0, 5600u, 2800u}, {1.0, 1400u, 700u}}) {
    EXPECT_TRUE(gui().set_scale(p, scale)) << scale;
    EXPECT_EQ(size(), std::make_pair(w, h)) << scale;
  }
  gui().destroy(p);

  // With the editor open the refused scale leaves the window as it was.
  host::EditorWindowOptions options;
  options.screenScale = 2.0;
  open(options);
  for (double scale : refused) EXPECT_FALSE(gui().set_scale(p, scale)) << scale;
  EXPECT_FLOAT_EQ(tovik().graphics()->GetScreenScale(), 2.f);
  EXPECT_EQ(size(), std::make_pair(2800u, 1400u));
  EXPECT_EQ(geometryOf(*window, window->editorChild()).width, 2800u);
}

TEST_F(EditorLifecycle, EditorInitiatedResizeAsksTheHostOnce) {
  make();
  open();
  tovik().graphics()->Resize(1400, 700, 1.2f, true);
  ASSERT_TRUE(waitFor([&] { return !plugin->host().calls().guiResizeRequests.empty(); }));
  window->run(0.1);
  const auto requests = plugin->host().calls().guiResizeRequests;
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], std::make_pair(1680u, 840u));
  EXPECT_EQ(size(), std::make_pair(1680u, 840u));
  EXPECT_EQ(window->width(), 1680u) << "our window followed";
}

TEST_F(EditorLifecycle, AnIncompleteHostGuiIsLoggedNotAsked) {
  make(host::HostConfig{}.withoutFunction("clap.gui", "closed"));
  open();
  tovik().graphics()->Resize(1400, 700, 0.8f, true);
  window->run(0.1);
  EXPECT_TRUE(plugin->host().calls().guiResizeRequests.empty());
  const auto log = plugin->host().messages(CLAP_LOG_HOST_MISBEHAVING);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message, "clap_host_gui is partially implemented");
  EXPECT_EQ(size(), std::make_pair(1120u, 560u));
}

TEST_F(EditorLifecycle, ReopeningKeepsTheLastScaleANewInstanceStartsAtOne) {
  make();
  open();
  window->requestSize(1680, 840);
  window.reset();  // hide and destroy
  open();
  EXPECT_FLOAT_EQ(tovik().graphics()->GetDrawScale(), 1.2f);
  EXPECT_EQ(size(), std::make_pair(1680u, 840u));
  EXPECT_EQ(window->width(), 1680u);
  window.reset();
  plugin.reset();

  make();
  open();
  EXPECT_FLOAT_EQ(tovik().graphics()->GetDrawScale(), 1.f);
  EXPECT_EQ(size(), std::make_pair(1400u, 700u));
}

// Without host timers the editor runs from descriptors the host watches: the X connection
// and a clock of its own. The log says once what is missing.
TEST_F(EditorLifecycle, AHostWithoutTimersRunsTheEditorFromDescriptors) {
  make(host::HostConfig{}.without("clap.timer-support"));
  for (int opening = 0; opening < 2; ++opening) {
    open();
    EXPECT_EQ(plugin->host().fds().size(), 2u) << "the X connection and the editor's clock";
    EXPECT_TRUE(plugin->host().timers().empty());
    // The idle tick runs (its first tick analyses at once) and frames paint the window.
    EXPECT_TRUE(waitFor([&] { return tovik().analysis().activity.lastAnalysisTick >= 0.0; }));
    EXPECT_TRUE(waitFor([&] {
      const host::WindowImage image = window->capture();
      return std::any_of(image.argb.begin(), image.argb.end(),
                         [](std::uint32_t p) { return (p & 0xffffffu) != 0; });
    }));
    window.reset();
    EXPECT_TRUE(plugin->host().fds().empty());
  }
  const auto log = plugin->host().messages(CLAP_LOG_HOST_MISBEHAVING);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message,
            "clap_host_timer_support is missing: the editor runs from clap_host_posix_fd_support");
}

TEST_F(EditorLifecycle, AHostWithNeitherTimersNorDescriptorsGetsNoEditor) {
  make(host::HostConfig{}.without("clap.timer-support").without("clap.posix-fd-support"));
  EXPECT_THROW(open(), host::HostError) << "set_parent refused";
  EXPECT_THROW(open(), host::HostError);
  EXPECT_EQ(tovik().graphics(), nullptr);
  const auto log = plugin->host().messages(CLAP_LOG_HOST_MISBEHAVING);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].message,
            "clap_host_timer_support and clap_host_posix_fd_support are missing: the editor cannot run");
}

// Some hosts flag an error on every wake-up of the X connection's descriptor. The flag is a
// hint: the watch stays while the connection lives, goes once it is really gone, and the
// host's list of descriptors never changes from inside its own on_fd.
TEST_F(EditorLifecycle, AnErrorFlagOnEveryWakeUpIsOnlyAHint) {
  host::HostConfig config;
  config.fdErrorOnEveryWakeUp = true;
  make(config);
  open();
  ASSERT_EQ(plugin->host().fds().size(), 1u);
  const int xfd = plugin->host().fds().begin()->first;
  // The host's fd dispatch alone, until it reported the descriptor (the frame timer would
  // read the events first).
  const auto reported = [&] {
    for (int i = 0; i < 500; ++i) {  // at most about 5 s
      if (plugin->host().pumpFds() > 0) return true;
      std::vector<host::WatchedFd> watched{{xfd, CLAP_POSIX_FD_READ, 0}};
      host::waitFds(watched, 10);
    }
    return false;
  };
  for (auto [w, h] : {std::pair{1680u, 840u}, {1400u, 700u}}) {
    window->requestSize(w, h);
    window->run(0.1);  // our window settles at that size
    window->movePointer(int(w) / 2, int(h) / 2);  // the server tells the editor's connection
    ASSERT_TRUE(reported());
    EXPECT_EQ(plugin->host().fds().count(xfd), 1u) << "the watch stays";
  }
  window->run(0.2);
  EXPECT_EQ(plugin->host().fds().count(xfd), 1u) << "the watch stays";
  EXPECT_EQ(plugin->host().calls().fdChangesInsideOnFd, 0);
  EXPECT_EQ(size(), std::make_pair(1400u, 700u));

  // The server connection breaks for real.
  ASSERT_EQ(::shutdown(xfd, SHUT_RDWR), 0);
  EXPECT_TRUE(waitFor([&] { return plugin->host().fds().empty(); }));
  EXPECT_EQ(plugin->host().calls().fdChangesInsideOnFd, 0);
}

TEST_F(EditorLifecycle, DestroyingTheInstanceWithItsEditorOpenClosesIt) {
  make();
  open();
  window->run(0.1);
  ASSERT_NE(window->editorChild(), 0u);
  plugin->destroy();
  EXPECT_EQ(geometryOf(*window, window->editorChild()).width, 0u) << "the plug-in's window is gone";
  EXPECT_TRUE(plugin->host().timers().empty());
  EXPECT_TRUE(plugin->host().fds().empty());
}

// Hosts may destroy the parent first; the X errors that follow must not end our process.
TEST_F(EditorLifecycle, ParentDestroyedBeforeTheEditor) {
  make();
  open();
  window->run(0.1);
  XProbe().destroyWindow(window->topLevel());
  tovik().graphics()->SetAllControlsDirty();
  tovik().graphics()->Resize(1400, 700, 1.3f, true);
  window->run(0.2);  // frames presented into a window that is gone
  EXPECT_TRUE(gui().hide(plugin->clap()));
  gui().destroy(plugin->clap());
  EXPECT_EQ(tovik().graphics(), nullptr);
}

TEST_F(EditorLifecycle, ThirtyTwoBitArgbParentShowsTheEditor) {
  make();
  host::EditorWindowOptions options;
  options.argbVisual = true;
  open(options);
  window->run(0.3);
  EXPECT_EQ(geometryOf(*window, window->editorChild()).depth, 32u);
  const host::WindowImage image = window->capture();
  ASSERT_EQ(image.width, 1400);
  // The panel's art, not a blank window: many distinct colours.
  std::vector<std::uint32_t> sample;
  for (std::size_t i = 0; i < image.argb.size(); i += 997) sample.push_back(image.argb[i]);
  std::sort(sample.begin(), sample.end());
  EXPECT_GT(std::unique(sample.begin(), sample.end()) - sample.begin(), 100);
}

// Opening, resizing, closing and reopening, many times: the sanitizer build watches for leaks
// and for any touch of a destroyed control.
TEST_F(EditorLifecycle, OpenResizeCloseReopenCycles) {
  make();
  for (int i = 0; i < 6; ++i) {
    open();
    window->requestSize(910 + 200 * i, 455 + 100 * i);
    window->movePointer(700, 400);
    window->run(0.05);
    window.reset();
  }
  EXPECT_EQ(tovik().graphics(), nullptr);
}

}  // namespace
}  // namespace tovik::test
