#pragma once
// The spectrum view: title, DELTA (difference view) and ON/OFF plates on the left; on the right
// a plot of the analyser's input and output (or difference) spectra over a log frequency axis
// from 20 Hz to min(Nyquist, 20 kHz) and a level axis from +12 to -120 dBFS.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>

#include "framework/gui/control.h"
#include "framework/gui/graphics.h"

namespace tovik {
class SpectrumAnalyzer;
struct SpectrumDiagnostics;
}  // namespace tovik

namespace tovik_ui {

using tovik::gui::IBitmap;
using tovik::gui::IColor;
using tovik::gui::IGraphics;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

inline constexpr const char* kSpectrumTooltip =
    "Show the spectrum of the output minus the aligned input. Does not change monitoring.";
inline constexpr const char* kSpectrumEnableTooltip = "Enable spectrum display.";
inline constexpr const char* kNoLiveAudioText = "SPECTRUM UNAVAILABLE IN THIS HOST";

inline constexpr IColor kColSpectrumBack{220, 8, 9, 9};
inline constexpr IColor kColLevelGrid{255, 45, 45, 42};
inline constexpr IColor kColFreqGrid{255, 38, 38, 35};
inline constexpr IColor kColInputCurve{255, 172, 169, 162};

// The view's boxes for its bounds.
struct SpectrumBoxes {
  IRECT title;
  IRECT delta;
  IRECT onOff;
  IRECT plot;
  IRECT unit;
  IRECT legend;
  IRECT overrange;
};
SpectrumBoxes SpectrumLayout(const IRECT& bounds);

// The plot's axes for a sample rate: frequency and level to plot coordinates.
struct SpectrumAxes {
  IRECT plot;
  double fMax = 20000.0;
  double XOf(double hz) const;
  double YOf(double db) const;
};
SpectrumAxes MakeSpectrumAxes(const IRECT& plot, double sampleRate);

class Spectrum : public tovik::gui::IControl {
 public:
  // Both callbacks must be set; they tell the instance the new ON/OFF and DELTA states.
  Spectrum(IBitmap plate, IRECT bounds, const tovik::SpectrumAnalyzer& analyzer,
           tovik::SpectrumDiagnostics& diagnostics, std::function<void(bool)> onEnableChanged,
           std::function<void(bool)> onDifferenceChanged);
  ~Spectrum() override;

  // Left button only: ON/OFF or DELTA toggles and tells the instance; any left click redraws.
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  // The tooltip follows the pointer: the ON/OFF plate has its own.
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  // Frame, title, plates, grid and axis labels: they change only with the two plates, the
  // host's audio and the frequency axis. Kept by the graphics context, so that new spectra
  // repaint only the plot.
  bool KeepsBackdrop() const override { return true; }
  void DrawBackdrop(IGraphics& g) override;
  std::uint64_t BackdropVersion() const override;
  // The curves, the status message, the legend and OVERRANGE: the plot and the curves' stroke.
  IRECT LivePart() const override;
  void Draw(IGraphics& g) override;

  // False where the host lets no audio reach this editor's instance: the plot says so instead
  // of waiting for audio that never comes.
  void SetLiveAudio(bool live) { liveAudio_ = live; }

  bool EnabledShown() const { return enabledShown_; }
  bool DifferenceShown() const { return differenceShown_; }

 private:
  void DrawGrid(IGraphics& g, const SpectrumAxes& axes) const;
  void DrawCurve(IGraphics& g, const SpectrumAxes& axes, const double* db, IColor colour);

  IBitmap plate_;
  const tovik::SpectrumAnalyzer& analyzer_;
  tovik::SpectrumDiagnostics& diagnostics_;
  std::function<void(bool)> onEnableChanged_;
  std::function<void(bool)> onDifferenceChanged_;
  bool enabledShown_ = true;
  bool differenceShown_ = false;
  bool liveAudio_ = true;
  // What the backdrop last looked like, and a number that changes with it.
  struct BackdropLook {
    bool enabled, difference, live;
    double fMax;
    bool operator==(const BackdropLook&) const = default;
  };
  mutable BackdropLook look_{true, false, true, 0.0};
  mutable std::uint64_t lookVersion_ = 0;
  std::int64_t drawStart_ = 0;
  bool backdropDrawn_ = false;  // in this pass, before Draw
  // A curve's points, bins 1..2048 at most; the places across are for curvePlot_ and
  // curveRate_ (NaN: none yet).
  IRECT curvePlot_;
  double curveRate_ = std::numeric_limits<double>::quiet_NaN();
  int curveCount_ = 0;
  std::array<float, 2048> curveX_{};
  std::array<float, 2048> curveY_{};
};

}  // namespace tovik_ui
