// Hosts that pull the editor away at bad moments, with the real pointer in the middle of a
// gesture: hide or destroy during a knob drag or a DELTA hold, the instance destroyed with its
// editor open, the parent window destroyed first, two editors side by side, and a hundred
// open/close cycles that must leave the X server and the process as they were.
#include <dirent.h>

#include "e2e_fixture.h"
#include "host/lib/main_loop.h"
#include "x_probe.h"
#include "x_resources.h"

namespace tovik::e2e {
namespace {

const auto* const kXServer = ::testing::AddGlobalTestEnvironment(new test::PrivateXServerEnvironment);

constexpr double kDriveX = 700, kDriveY = 470;
constexpr double kDeltaX = 700, kDeltaY = 645;
constexpr double kPlaying = 0.3, kSilent = 1e-4;

using E2eHostile = E2eTest;

// Starts a DRIVE drag and leaves the button down, half-way.
void startDriveDrag(Session& s) {
  s.moveTo(kDriveX, kDriveY);
  s.press();
  s.moveTo(kDriveX, kDriveY - 50);
  s.moveTo(kDriveX, kDriveY - 100);
  ASSERT_TRUE(s.waitFor([&] { return s.param(kDrive) > 0.0; }));
}

// A drag that works: the editor is alive and talks to the host. 91 units up are 1/8 of DRIVE.
void expectDragWorks(Session& s, double dy, double expected) {
  s.audio().clearEvents();
  s.drag(kDriveX, kDriveY, 0, dy);
  ASSERT_TRUE(s.waitFor([&] { return gestureEnded(s.audio().events(), kDrive); }));
  EXPECT_NEAR(s.param(kDrive), expected, 1e-9);
}

TEST_F(E2eHostile, HiddenDuringAKnobDragTheGestureStillEnds) {
  Session& s = open();
  startDriveDrag(s);
  ASSERT_TRUE(s.window().gui().hide(s.plugin().clap()));
  s.run(0.1);
  EXPECT_TRUE(gestureEnded(s.audio().events(), kDrive)) << "no gesture left open at the host";
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, s.param(kDrive)), "");
  s.moveTo(kDriveX, kDriveY - 300);  // the pointer goes on; nobody listens
  s.release();
  const double kept = s.param(kDrive);

  ASSERT_TRUE(s.window().gui().show(s.plugin().clap()));
  s.run(0.2);
  EXPECT_EQ(s.param(kDrive), kept);
  expectDragWorks(s, -91, kept + 0.125);
}

TEST_F(E2eHostile, DestroyedDuringAKnobDragTheGestureStillEnds) {
  Session& s = open();
  startDriveDrag(s);
  s.closeEditor();  // hide and destroy
  s.run(0.1);
  EXPECT_TRUE(gestureEnded(s.audio().events(), kDrive));
  EXPECT_EQ(checkGestures(s.audio().events(), kDrive, s.param(kDrive)), "");
  const double kept = s.param(kDrive);
  // A new editor under a pointer whose button is still down: the release it never saw pressed
  // changes nothing.
  s.openEditor();
  s.run(0.1);
  s.release();
  s.run(0.1);
  EXPECT_EQ(s.param(kDrive), kept);
  expectDragWorks(s, -91, kept + 0.125);
}

TEST_F(E2eHostile, HiddenOrDestroyedWhileDeltaIsHeldTheOutputReturns) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroy" : "hide");
    Session& s = open();
    s.audio().setParam(kMix, 0.0);
    s.audio().setSine(0.5);
    ASSERT_TRUE(s.waitFor([&] { return s.audio().outputRms() > kPlaying; }));
    s.moveTo(kDeltaX, kDeltaY);
    s.press();
    ASSERT_TRUE(s.waitFor([&] { return s.audio().outputRms(4) < kSilent; }));
    if (destroy)
      s.closeEditor();
    else
      ASSERT_TRUE(s.window().gui().hide(s.plugin().clap()));
    EXPECT_TRUE(s.waitFor([&] { return s.audio().outputRms(4) > kPlaying; }))
        << "button still down, editor gone: " << s.audio().outputRms(4);
    // A new window under the still pressed button does not resume the hold; its release is
    // harmless.
    if (destroy)
      s.openEditor();
    else
      ASSERT_TRUE(s.window().gui().show(s.plugin().clap()));
    s.run(0.2);
    EXPECT_GT(s.audio().outputRms(4), kPlaying);
    s.release();
    s.run(0.1);
    EXPECT_GT(s.audio().outputRms(4), kPlaying);
    sessions.clear();
  }
}

TEST_F(E2eHostile, InstanceDestroyedWithItsEditorOpenMidDrag) {
  Session& s = open();
  startDriveDrag(s);
  s.audio().pause(true);
  const host::XWindowId editor = s.window().editorChild();
  ASSERT_NE(editor, 0u);
  s.plugin().destroy();
  unsigned w = 0, h = 0, depth = 0;
  s.window().geometry(editor, w, h, depth);
  EXPECT_EQ(w, 0u) << "the plug-in's window went with it";
  // The host's window and its event loop carry on; the grab went with the plug-in's connection.
  s.window().movePointer(10, 10);
  s.window().pointerButton(1, false);
  s.run(0.1);
  EXPECT_EQ(s.window().editorChild(), 0u);
}

TEST_F(E2eHostile, ParentDestroyedBeforeTheEditorMidDrag) {
  Session& s = open();
  startDriveDrag(s);
  test::XProbe().destroyWindow(s.window().topLevel());
  // Frames, moves and the release go to a window that is gone: X errors, never an exit.
  for (int i = 0; i < 5; ++i) s.moveTo(kDriveX, kDriveY - 120 - 20 * i);
  s.release();
  s.run(0.2);
  ASSERT_TRUE(s.window().gui().hide(s.plugin().clap()));
  s.closeEditor();
  EXPECT_TRUE(gestureEnded(s.audio().events(), kDrive));

  // The instance is whole: a new editor in a new window edits again.
  s.openEditor();
  s.run(0.2);
  const double kept = s.param(kDrive);
  expectDragWorks(s, -91, kept + 0.125);
}

// Services every session in turn until `condition` holds.
bool waitForAll(std::vector<Session*> all, const std::function<bool()>& condition, double seconds = 5.0) {
  const double end = host::MainLoop::now() + seconds;
  while (host::MainLoop::now() < end) {
    for (Session* s : all)
      if (s->waitFor(condition, 0.01)) return true;
  }
  return condition();
}

TEST_F(E2eHostile, TwoEditorsSideBySideStayIndependent) {
  Session& a = open();
  host::EditorWindowOptions right;
  right.y = 750;
  right.argbVisual = true;  // a host of the other kind of window
  Session& b = open(right);
  for (Session* s : {&a, &b}) {
    s->audio().setParam(kMix, 0.0);
    s->audio().setSine(0.5);
  }
  ASSERT_TRUE(waitForAll({&a, &b}, [&] { return a.audio().outputRms() > kPlaying && b.audio().outputRms() > kPlaying; }));

  a.drag(kDriveX, kDriveY, 0, -364);
  ASSERT_TRUE(waitForAll({&a, &b}, [&] { return gestureEnded(a.audio().events(), kDrive); }));
  b.run(0.1);
  EXPECT_EQ(a.param(kDrive), 0.5);
  EXPECT_EQ(b.param(kDrive), 0.0);
  EXPECT_TRUE(eventsOf(b.audio().events(), kDrive).empty());

  b.moveTo(kDeltaX, kDeltaY);
  b.press();
  ASSERT_TRUE(waitForAll({&a, &b}, [&] { return b.audio().outputRms(4) < kSilent; }));
  EXPECT_GT(a.audio().outputRms(4), kPlaying) << "DELTA in one editor only";
  b.release();
  ASSERT_TRUE(waitForAll({&a, &b}, [&] { return b.audio().outputRms(4) > kPlaying; }));

  b.click(1300, 485);  // AUTO
  ASSERT_TRUE(waitForAll({&a, &b}, [&] { return b.param(kAuto) == 1.0; }));
  EXPECT_EQ(a.param(kAuto), 0.0);
  a.click(118, 237);  // spectrum off in A only
  ASSERT_TRUE(waitForAll({&a, &b}, [&] { return a.diagnostics().spectrumEnabled == 0; }));
  EXPECT_EQ(b.diagnostics().spectrumEnabled, 1u);
}

int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

// The sanitizer build's leak check covers the process's memory; the X server is counted here.
TEST_F(E2eHostile, AHundredOpenCloseCyclesLeaveNothingBehind) {
  Session& s = open();
  s.audio().setSine(0.25);
  s.run(0.1);
  s.closeEditor();
  s.run(0.05);
  const XResourceCount before = countXResources();
  const int descriptors = openDescriptors();

  for (int i = 0; i < 100; ++i) {
    s.openEditor();
    s.window().movePointer(600 + i, 400);  // hover, a frame or two
    s.run(0.005);
    s.closeEditor();
  }
  s.run(0.05);
  const XResourceCount after = countXResources();
  EXPECT_EQ(after.clients, before.clients);
  EXPECT_EQ(after.byType, before.byType);
  EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
}  // namespace tovik::e2e
