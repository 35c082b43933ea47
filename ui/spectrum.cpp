/*
 * Implements the spectrum view, drawn in two parts: DrawBackdrop paints the box, the DELTA and
 * ON/OFF plates and the grid, and Draw paints the live part (curves, status text, legend and
 * overrange) inside LivePart on every frame. BackdropVersion changes whenever something the
 * backdrop shows changes, so a kept backdrop can be reused otherwise. SpectrumLayout and
 * MakeSpectrumAxes give every method the same boxes and mapping: frequency on a log scale from 20
 * Hz to fMax, level linear from +12 to -120 dB. Clicks toggle the shown flags and tell the
 * instance through the callbacks.
 */
#include "ui/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "analysis/spectrum_analyzer.h"
#include "analysis/spectrum_diagnostics.h"
#include "framework/steady_clock.h"
#include "ui/draw_helpers.h"
#include "ui/style.h"

namespace tovik_ui {

namespace {

constexpr double kLowestHz = 20.0;
constexpr double kHighestHz = 20000.0;
constexpr double kTopDb = 12.0;
constexpr double kBottomDb = -120.0;
constexpr int kLastBin = 2048;
constexpr double kFftPoints = 4096.0;

constexpr int kGridLevels[] = {12, 0, -24, -48, -72, -96, -120};
constexpr double kGridFrequencies[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

constexpr int kAlignCentre = 1;
constexpr int kAlignFar = 2;

}  // namespace

SpectrumBoxes SpectrumLayout(const IRECT& b) {
  SpectrumBoxes s;
  s.title = {b.L + 10.f, b.T + 13.f, b.L + 145.f, b.T + 46.f};
  s.delta = {b.L + 15.f, b.T + 62.f, b.L + 140.f, b.T + 95.f};
  s.onOff = {b.L + 15.f, b.T + 110.f, b.L + 140.f, b.T + 143.f};
  // For the editor's {43, 111, 1357, 278} the plot is {246, 126, 1337, 251}; the buttons sit in
  // the 203-unit strip to its left.
  s.plot = {b.L + 203.f, b.T + 15.f, b.R - 20.f, b.B - 27.f};
  const IRECT& p = s.plot;
  s.unit = {p.L - 48.f, b.T - 4.f, p.L - 1.f, b.T + 12.f};
  s.legend = {p.R - 235.f, p.T + 5.f, p.R - 6.f, p.T + 26.f};
  s.overrange = {p.R - 110.f, p.T + 29.f, p.R, p.T + 47.f};
  return s;
}

SpectrumAxes MakeSpectrumAxes(const IRECT& plot, double sampleRate) {
  SpectrumAxes a;
  a.plot = plot;
  // At 48 kHz fMax is 20000; at 32 kHz it is 16000, and the 20k grid line is dropped.
  a.fMax = std::min(0.5 * sampleRate, kHighestHz);
  // At 40 Hz or below (or a rate that is no number) nothing lies above 20 Hz.
  if (!(a.fMax > kLowestHz)) a.fMax = kLowestHz;
  return a;
}

// The clamps below also take a NaN to an edge.
double SpectrumAxes::XOf(double hz) const {
  if (!(fMax > kLowestHz)) return plot.L;  // an empty frequency range: everything at the left
  const double fc = hz > kLowestHz ? std::min(hz, fMax) : kLowestHz;
  // With that plot and fMax 20000, 1000 Hz lands at 246 + ln 50 / ln 1000 x 1091, about 864.
  return plot.L + std::log(fc / kLowestHz) / std::log(fMax / kLowestHz) * (plot.R - plot.L);
}

double SpectrumAxes::YOf(double db) const {
  const double dc = db > kBottomDb ? std::min(db, kTopDb) : kBottomDb;
  // 0 dB lies 12 / 132 of the way down, about 137 in that plot; -120 and below lie on its bottom
  // edge.
  return plot.T + ((kTopDb - dc) / (kTopDb - kBottomDb)) * (plot.B - plot.T);
}

Spectrum::Spectrum(IBitmap plate, IRECT bounds, const tovik::SpectrumAnalyzer& analyzer,
                   tovik::SpectrumDiagnostics& diagnostics,
                   std::function<void(bool)> onEnableChanged,
                   std::function<void(bool)> onDifferenceChanged)
    : IControl(bounds),
      plate_(std::move(plate)),
      analyzer_(analyzer),
      diagnostics_(diagnostics),
      onEnableChanged_(std::move(onEnableChanged)),
      onDifferenceChanged_(std::move(onDifferenceChanged)) {
  SetTooltip(kSpectrumTooltip);
}

Spectrum::~Spectrum() = default;

void Spectrum::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (!mod.L) return;
  const SpectrumBoxes boxes = SpectrumLayout(GetRECT());
  if (boxes.onOff.Contains(x, y)) {
    enabledShown_ = !enabledShown_;
    // The flag flips before the callback so the instance receives the new state; a click outside
    // both plates changes nothing.
    onEnableChanged_(enabledShown_);
  } else if (boxes.delta.Contains(x, y)) {
    differenceShown_ = !differenceShown_;
    onDifferenceChanged_(differenceShown_);
  }
  SetDirty(false);
}

void Spectrum::OnMouseOver(float x, float y, const IMouseMod& mod) {
  const bool onOff = SpectrumLayout(GetRECT()).onOff.Contains(x, y);
  // The ON/OFF plate has its own tooltip; everywhere else gets the general one.
  SetTooltip(onOff ? kSpectrumEnableTooltip : kSpectrumTooltip);
  IControl::OnMouseOver(x, y, mod);
}

std::uint64_t Spectrum::BackdropVersion() const {
  const BackdropLook now{enabledShown_, differenceShown_, liveAudio_,
                         MakeSpectrumAxes(SpectrumLayout(GetRECT()).plot, analyzer_.sampleRate).fMax};
  // look_ and lookVersion_ change inside a const method; the version only rises, once for each
  // change seen.
  if (!(now == look_)) {
    look_ = now;
    ++lookVersion_;
  }
  return lookVersion_;
}

IRECT Spectrum::LivePart() const {
  // The curves are clamped into the plot; their 1.5-unit stroke and its soft edge reach past it.
  return SpectrumLayout(GetRECT()).plot.GetPadded(2.f);
}

void Spectrum::DrawBackdrop(IGraphics& g) {
  drawStart_ = tovik::steadyNanoseconds();
  // Marks that this frame's timing started here; Draw picks the mark up.
  backdropDrawn_ = true;
  const IRECT& b = GetRECT();
  const SpectrumBoxes boxes = SpectrumLayout(b);
  const SpectrumAxes axes = MakeSpectrumAxes(boxes.plot, analyzer_.sampleRate);

  g.FillRoundRect(kColSpectrumBack, b, 9.f);
  DrawShadowText(g, "SPECTRUM", boxes.title, 19.f, kColText, kAlignCentre);

  DrawButtonPlate(g, plate_, boxes.delta, differenceShown_, false, false);
  DrawShadowText(g, "DELTA", boxes.delta, 15.f, differenceShown_ ? kColAmber : kColText,
                 kAlignCentre);
  DrawButtonPlate(g, plate_, boxes.onOff, enabledShown_, false, false);
  if (enabledShown_)
    DrawShadowText(g, "ON", boxes.onOff, 13.f, kColAmber, kAlignCentre);
  else
    DrawShadowText(g, "OFF", boxes.onOff, 13.f, kColMuted, kAlignCentre);

  DrawGrid(g, axes);
  DrawShadowText(g, "dBFS", boxes.unit, 9.f, kColMuted, kAlignCentre);
}

void Spectrum::Draw(IGraphics& g) {
  // A draw over the kept backdrop starts here; a whole one started with the backdrop.
  const std::int64_t start = std::exchange(backdropDrawn_, false) ? drawStart_ : tovik::steadyNanoseconds();
  const SpectrumBoxes boxes = SpectrumLayout(GetRECT());
  const SpectrumAxes axes = MakeSpectrumAxes(boxes.plot, analyzer_.sampleRate);

  // One status wins: disabled, then no live audio, then the curves, then unavailable or waiting.
  if (!enabledShown_) {
    DrawShadowText(g, "SPECTRUM DISABLED", boxes.plot, 15.f, kColMuted, kAlignCentre);
  } else if (!liveAudio_) {
    DrawShadowText(g, kNoLiveAudioText, boxes.plot, 15.f, kColMuted, kAlignCentre);
  } else if (analyzer_.ready) {
    // Input goes first so the output curve draws over it; the difference view shows only the
    // output.
    if (!differenceShown_) DrawCurve(g, axes, analyzer_.inputDb, kColInputCurve);
    DrawCurve(g, axes, analyzer_.outputDb, kColAmber);
  } else {
    DrawShadowText(g, analyzer_.unavailable ? "ANALYSIS UNAVAILABLE" : "WAITING FOR AUDIO",
                   boxes.plot, 15.f, kColMuted, kAlignCentre);
  }

  const IRECT& lg = boxes.legend;
  if (differenceShown_) {
    DrawShadowText(g, "DIFFERENCE", lg, 12.f, kColAmber, kAlignFar);
  } else {
    DrawShadowText(g, "INPUT", {lg.L, lg.T, lg.R - 84.f, lg.B}, 12.f, kColInputCurve, kAlignFar);
    DrawShadowText(g, "OUTPUT", {lg.R - 77.f, lg.T, lg.R, lg.B}, 12.f, kColAmber, kAlignFar);
  }
  if (analyzer_.overrange)
    DrawShadowText(g, "OVERRANGE", boxes.overrange, 10.f, kColOrange, kAlignFar);

  diagnostics_.viewDrawCount.fetch_add(1, std::memory_order_relaxed);
  tovik::setRelaxed(diagnostics_.viewDrawNanoseconds, tovik::steadyNanoseconds() - start);
}

void Spectrum::DrawGrid(IGraphics& g, const SpectrumAxes& axes) const {
  const IRECT& p = axes.plot;
  char text[16];
  // Lines every 24 dB from +12 to -120, each labelled right-aligned to the left of the plot.
  for (int level : kGridLevels) {
    const float y = static_cast<float>(axes.YOf(level));
    g.DrawLine(kColLevelGrid, p.L, y, p.R, y, 1.f);
    std::snprintf(text, sizeof(text), "%d", level);
    DrawShadowText(g, text, {p.L - 43.f, y - 9.f, p.L - 8.f, y + 9.f}, 11.f, kColMuted, kAlignFar);
  }
  for (double f : kGridFrequencies) {
    if (f > axes.fMax) continue;
    const float x = static_cast<float>(axes.XOf(f));
    g.DrawLine(kColFreqGrid, x, p.T, x, p.B, 1.f);
    // Frequencies below 1000 print as plain numbers, the rest in thousands: 5000 prints as 5k.
    if (f < 1000.0)
      std::snprintf(text, sizeof(text), "%.0f", f);
    else
      std::snprintf(text, sizeof(text), "%.0fk", f / 1000.0);
    DrawShadowText(g, text, {x - 22.f, p.B + 5.f, x + 22.f, p.B + 22.f}, 11.f, kColMuted,
                   kAlignCentre);
  }
}

void Spectrum::DrawCurve(IGraphics& g, const SpectrumAxes& axes, const double* db,
                         IColor colour) {
  // Bins 1, 2, ... up to the last one not above fMax; below 20 Hz they sit on the left edge.
  // Their places across change only with the plot and the sample rate: a logarithm per bin is
  // kept, not taken every frame.
  if (!(axes.plot == curvePlot_) || !(analyzer_.sampleRate == curveRate_)) {
    // At 48 kHz a bin is 11.72 Hz: bin 1 sits on the left edge, and bins 1 to 1706 are kept
    // because bin 1707 lies at 20004 Hz; no more than kLastBin bins are ever kept.
    const double binHz = analyzer_.sampleRate / kFftPoints;
    curveCount_ = 0;
    for (int bin = 1; bin <= kLastBin; ++bin) {
      const double hz = bin * binHz;
      if (hz > axes.fMax) break;
      curveX_[curveCount_++] = static_cast<float>(axes.XOf(hz));
    }
    curvePlot_ = axes.plot;
    curveRate_ = analyzer_.sampleRate;
  }
  // curveX_[i] belongs to bin i + 1, so db is read from index 1; only the heights are recomputed
  // each frame.
  for (int i = 0; i < curveCount_; ++i) curveY_[i] = static_cast<float>(axes.YOf(db[i + 1]));
  g.DrawPolyline(colour, curveX_.data(), curveY_.data(), curveCount_, 1.5f);
}

}  // namespace tovik_ui
