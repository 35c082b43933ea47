/*
 * Tests the analysis pipeline's lifecycle functions: what a fresh pipeline reports, how editor,
 * display and state-restore events set the activity flags, the arming bit of the ring's control
 * word and the analyser, which of these events release a held DELTA, how the gate paces analysis
 * and redraws, and how the diagnostics extension is matched by id.
 */
#include "analysis/analysis_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "analysis/diagnostics_extension.h"
#include "ring_feeder.h"

namespace tovik {
namespace {

// Fills the snapshot with a non-zero byte first, so that any field copyDiagnostics leaves
// unwritten fails a bytewise comparison.
SpectrumDiagnosticsSnapshot snapshot(const AnalysisPipeline& p) {
  SpectrumDiagnosticsSnapshot s;
  std::memset(&s, 0xAB, sizeof s);
  copyDiagnostics(p.diagnostics, &s);
  return s;
}

TEST(AnalysisPipeline, FreshInstanceReportsOnlyItsMemory) {
  auto p = std::make_unique<AnalysisPipeline>();
  const SpectrumDiagnosticsSnapshot s = snapshot(*p);
  SpectrumDiagnosticsSnapshot expected{};
  // Every other field must read zero, and the control word starts at 0, so capture is not armed.
  expected.analysisMemoryBytes = 1720656;
  EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
  EXPECT_EQ(p->ring.controlWord.load(), 0u);
}

// One step of the arming table: the event, then the expected state afterwards.
struct ArmingStep {
  const char* event;
  std::function<void(AnalysisPipeline&, std::atomic<bool>&)> apply;
  bool editorOpen, spectrumEnabled, differenceView;
  bool armed;
  bool rewritesWord;
  bool clearsAnalyzer;
};

TEST(AnalysisPipeline, ArmingFollowsEditorAndDisplaySwitches) {
  auto p = std::make_unique<AnalysisPipeline>();
  std::atomic<bool> deltaHeld{false};
  const auto opened = [](AnalysisPipeline& a, std::atomic<bool>&) { analysisEditorOpened(a); };
  const auto closing = [](AnalysisPipeline& a, std::atomic<bool>& d) { analysisEditorClosing(a, d); };
  const auto restored = [](AnalysisPipeline& a, std::atomic<bool>& d) { analysisStateRestored(a, d); };
  const auto enable = [](bool v) {
    return [v](AnalysisPipeline& a, std::atomic<bool>&) { setSpectrumEnabled(a, v); };
  };
  const auto difference = [](bool v) {
    return [v](AnalysisPipeline& a, std::atomic<bool>&) { setDifferenceView(a, v); };
  };

  // Rows run in order on one pipeline, each starting from the state the row before left; armed
  // follows editorOpen && spectrumEnabled, and opening the editor sets the display on and the
  // difference view off.
  const ArmingStep steps[] = {
      {"state restored, editor closed", restored, false, true, false, false, true, true},
      {"editor opened", opened, true, true, false, true, true, true},
      {"difference on", difference(true), true, true, true, true, false, false},
      {"display off", enable(false), true, false, true, false, true, true},
      {"state restored, display off", restored, true, false, true, false, true, true},
      {"display on", enable(true), true, true, true, true, true, true},
      {"state restored, armed", restored, true, true, true, true, true, true},
      {"display off again", enable(false), true, false, true, false, true, true},
      {"editor closing", closing, false, false, true, false, true, true},
      {"display on while closed", enable(true), false, true, true, false, true, true},
      {"display off while closed", enable(false), false, false, true, false, true, true},
      {"editor reopened", opened, true, true, false, true, true, true},
  };
  for (const ArmingStep& step : steps) {
    SCOPED_TRACE(step.event);
    // Something to clear, and a held DELTA that lifecycle hooks must release.
    p->analyzer.ready = true;
    p->analyzer.filled = 123;
    deltaHeld = true;
    const std::uint64_t word = p->ring.controlWord.load();

    step.apply(*p, deltaHeld);

    EXPECT_EQ(p->activity.editorOpen, step.editorOpen);
    EXPECT_EQ(p->activity.spectrumEnabled, step.spectrumEnabled);
    EXPECT_EQ(p->activity.differenceView, step.differenceView);
    const std::uint64_t now = p->ring.controlWord.load();
    // Bit 0 of the control word is the arming flag.
    EXPECT_EQ(now & 1, step.armed ? 1u : 0u);
    // A rewrite adds 2 to the count above bit 0 and sets the new arming bit: word 5 rewritten
    // unarmed becomes 6, and 6 - 4 = 2; without a rewrite the word is unchanged, so the difference
    // is just its old bit 0.
    EXPECT_EQ(now - (word & ~std::uint64_t{1}), step.rewritesWord ? 2u + (now & 1) : (word & 1));
    // Cleared means filled back to 0 and ready false.
    EXPECT_EQ(p->analyzer.filled == 0 && !p->analyzer.ready, step.clearsAnalyzer);
    // The block starts all zero and mirrors the switches from the first opening on.
    const SpectrumDiagnosticsSnapshot s = snapshot(*p);
    // In the first row the activity flag already reads true while the block still holds 0.
    if (&step == &steps[0]) {
      EXPECT_EQ(s.spectrumEnabled, 0u);
      continue;
    }
    EXPECT_EQ(s.spectrumEnabled, p->activity.spectrumEnabled ? 1u : 0u);
    EXPECT_EQ(s.differenceView, p->activity.differenceView ? 1u : 0u);
  }
}

TEST(AnalysisPipeline, LifecycleHooksReleaseDelta) {
  auto p = std::make_unique<AnalysisPipeline>();
  std::atomic<bool> deltaHeld{true};
  analysisEditorClosing(*p, deltaHeld);
  EXPECT_FALSE(deltaHeld);
  deltaHeld = true;
  analysisStateRestored(*p, deltaHeld);
  EXPECT_FALSE(deltaHeld);
  deltaHeld = true;
  setSpectrumEnabled(*p, false);
  setDifferenceView(*p, true);
  EXPECT_TRUE(deltaHeld) << "the view's buttons leave an audition alone";
}

// SetUp opens the editor so the gate can analyse; tick returns the gate's result and counts each
// redraw callback.
class AnalysisGateTest : public ::testing::Test {
 protected:
  void SetUp() override { analysisEditorOpened(*p); }
  bool tick(double now) {
    return runAnalysisGate(*p, now, [this] { ++redraws; });
  }
  std::unique_ptr<AnalysisPipeline> p = std::make_unique<AnalysisPipeline>();
  test::RingFeeder feeder{p->ring};
  int redraws = 0;
};

TEST_F(AnalysisGateTest, FirstTickAnalysesAtOnceThenAtMost30TimesASecond) {
  const double t = 5000.0;
  feeder.block(4096, [](std::uint64_t, double* in, double* out) { in[0] = out[0] = 0.1; });
  // The first tick analyses at once and consumes all 4096 frames.
  EXPECT_TRUE(tick(t));
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(p->ring.readIndex.load(), 4096u);

  feeder.block(10, [](std::uint64_t, double*, double*) {});
  // 0.02 s is less than 1/30 s since the last analysis, so the gate stays closed.
  EXPECT_FALSE(tick(t + 0.02));
  EXPECT_EQ(p->ring.readIndex.load(), 4096u) << "gate closed: ring untouched";
  // At exactly 1/30 s the gate opens and reads the 10 new frames, 4096 to 4106.
  EXPECT_TRUE(tick(t + 1.0 / 30.0));
  EXPECT_EQ(p->ring.readIndex.load(), 4106u);
  EXPECT_EQ(redraws, 2);

  const SpectrumDiagnosticsSnapshot s = snapshot(*p);
  // One spectrum per opened gate: two.
  EXPECT_EQ(s.spectraComputed, 2u);
  EXPECT_GT(s.analysisNanoseconds, 0);
  EXPECT_EQ(s.analysisMemoryBytes, kAnalysisMemoryBytes);
}

TEST_F(AnalysisGateTest, NoRedrawWithoutNewSpectra) {
  feeder.block(4096, [](std::uint64_t, double*, double*) {});
  tick(10.0);
  ASSERT_EQ(redraws, 1);
  // With no new frames the gate returns true, yet the redraw callback is not called.
  EXPECT_TRUE(tick(10.1));  // gate opens, nothing new
  EXPECT_EQ(redraws, 1);
}

// With the display off the gate still opens and records the tick time, but it leaves the ring
// unread, asks for no redraw and records no analysis time.
TEST_F(AnalysisGateTest, DisplayOffSkipsAnalysisButKeepsTheGate) {
  setSpectrumEnabled(*p, false);
  feeder.block(100, [](std::uint64_t, double*, double*) {});
  p->diagnostics.analysisMemoryBytes = 0;
  EXPECT_TRUE(tick(1.0));
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(p->ring.readIndex.load(), 0u);
  EXPECT_EQ(p->activity.lastAnalysisTick, 1.0);
  // The zeroed memory figure reads kAnalysisMemoryBytes again, so it is rewritten rather than
  // kept.
  EXPECT_EQ(snapshot(*p).analysisMemoryBytes, kAnalysisMemoryBytes);
  EXPECT_EQ(snapshot(*p).analysisNanoseconds, 0);
}

TEST_F(AnalysisGateTest, ReopeningTheEditorAnalysesAtTheNextTick) {
  EXPECT_TRUE(tick(20.0));
  std::atomic<bool> deltaHeld{false};
  analysisEditorClosing(*p, deltaHeld);
  analysisEditorOpened(*p);
  // Only 0.01 s after the last analysis, yet the gate opens: reopening the editor lets the next
  // tick analyse.
  EXPECT_TRUE(tick(20.01));
}

TEST(DiagnosticsExtension, LookupMatchesOnlyTheExactId) {
  auto p = std::make_unique<AnalysisPipeline>();
  const SpectrumDiagnosticsExtension ext{
      p.get(), [](void* context, SpectrumDiagnosticsSnapshot* out) {
        copyDiagnostics(static_cast<AnalysisPipeline*>(context)->diagnostics, out);
      }};
  // Matching is exact and case-sensitive; a differing version, a missing or extra suffix, an empty
  // id and null all return nullptr.
  EXPECT_EQ(matchDiagnosticsExtension("org.Velmora.Tovik.spectrum-diagnostics/1", ext), &ext);
  for (const char* id : {"org.velmora.tovik.spectrum-diagnostics/1",
                         "org.Velmora.Tovik.spectrum-diagnostics/2",
                         "org.Velmora.Tovik.spectrum-diagnostics", "org.Velmora.Tovik.spectrum-diagnostics/1 ",
                         "org.Velmora.Tovik.spectrum-diagnostics/10", "", "clap.gui"}) {
    EXPECT_EQ(matchDiagnosticsExtension(id, ext), nullptr) << '"' << id << '"';
  }
  EXPECT_EQ(matchDiagnosticsExtension(nullptr, ext), nullptr);

  // Opening the editor turns the display on, so the snapshot's flag reads 1.
  analysisEditorOpened(*p);
  setRelaxed(p->diagnostics.viewDrawCount, 77);
  setRelaxed(p->diagnostics.backgroundBuildNanoseconds, -5);
  auto* found = static_cast<const SpectrumDiagnosticsExtension*>(
      matchDiagnosticsExtension(kSpectrumDiagnosticsExtensionId, ext));
  SpectrumDiagnosticsSnapshot s{};
  found->getDiagnostics(found->context, &s);
  EXPECT_EQ(s.spectrumEnabled, 1u);
  EXPECT_EQ(s.viewDrawCount, 77u);
  // Values set through setRelaxed pass through getDiagnostics unchanged, a negative one included.
  EXPECT_EQ(s.backgroundBuildNanoseconds, -5);
  // The literal pins the memory figure that other tests compare against kAnalysisMemoryBytes.
  EXPECT_EQ(s.analysisMemoryBytes, 1720656u);
}

}  // namespace
}  // namespace tovik
