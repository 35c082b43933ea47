/*
 * Defines the golden gallery's scenes and the code that renders and checks them. Each scene has a
 * name, a caption, a draw scale and a setup function. RenderScene opens a fresh Editor, runs the
 * setup to put it in state through parameters, synthetic audio and pointer or key events, and then
 * repaints everything. Most setups call Playing, which feeds a 1 kHz sine through the current
 * Drive into the analyser and sets the meter directly. CompareWithPng reads a golden PNG and
 * counts the pixels whose worst channel differs by more than the tolerance, so that
 * GalleryComparison::Matches can judge the result.
 */
#include "gallery.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/gui/bitmap.h"
#include "ui/style.h"

namespace tovik_ui::test {

namespace {

using tovik::gui::EKey;
using tovik::gui::IKeyPress;

constexpr double kSineHz = 1000.0;
// Centres of the spectrum view's two plates, and of controls the scenes point at.
constexpr float kSpectrumDeltaX = 118, kSpectrumDeltaY = 189;
constexpr float kSpectrumOnOffX = 118, kSpectrumOnOffY = 237;

// The meter's value is set by hand here rather than derived from the audio played.
void SetMeter(Editor& e, double peak) {
  IControl* meter = e.g().GetControlWithTag(kMeterTag);
  meter->SetValue(peak);
  meter->SetDirty(false);
}

// A sine at half scale through the current Drive, as if a track were playing.
void Playing(Editor& e) {
  // Drive's plain value is passed as the drive in dB, so the spectrum follows whatever Drive the
  // scene set.
  PlaySine(e.instance, kSineHz, 0.5, e.delegate.Param(tovik::kDrive).value(),
           e.instance.differenceView);
  SetMeter(e, 0.5);
}

void Defaults(Editor&) {}

void Driven(Editor& e) {
  e.SetParam(tovik::kDrive, 12.0);
  Playing(e);
}

void Maximum(Editor& e) {
  // Sets every value on the delegate first and pushes them to the controls once; the meter is then
  // raised to full scale, over the 0.5 that Playing set.
  for (int i = 0; i < tovik::kNumParams; ++i)
    e.delegate.Param(i).set(e.delegate.Param(i).maxValue());
  e.PushParams();
  Playing(e);
  SetMeter(e, 1.0);
}

// WARMTH shows its value in place of the sublabel while the pointer is over it.
void KnobHover(Editor& e) {
  e.SetParam(tovik::kDrive, 12.0);
  e.SetParam(tovik::kWarmth, 37.5);
  Playing(e);
  // This point lies inside WARMTH's rectangle {415, 334, 587, 593}.
  e.Hover(501, 420, 1.0);
}

void SliderDrag(Editor& e) {
  Playing(e);
  // Presses on BASS and drags 50 units right along its row; there is no release, so the drag is
  // still under way when the scene renders.
  e.Press(200, 380);
  e.Drag(250, 380, 50, 0);
}

void AutoHover(Editor& e) {
  e.SetParam(tovik::kAuto, 1.0);
  Playing(e);
  // This point lies inside AUTO's rectangle.
  e.Hover(1300, 485, 1.0);
}

void Bypass(Editor& e) {
  e.SetParam(tovik::kActive, 0.0);
  Playing(e);
}

void DeltaHeld(Editor& e) {
  Playing(e);
  // Pressed without a release, so DELTA stays held.
  e.Press(700, 645);
}

void Difference(Editor& e) {
  // Clicks the delta plate before any audio plays, because Playing reads instance.differenceView
  // when it runs the analysis, so any change the click makes must come first.
  e.Press(kSpectrumDeltaX, kSpectrumDeltaY);
  e.Release(kSpectrumDeltaX, kSpectrumDeltaY);
  Driven(e);
}

void Overrange(Editor& e) {
  // An amplitude of 6 at 0 dB drive is about +15.6 dBFS (20·log10 6), above the +12 the caption
  // names; the meter is pinned at full scale.
  PlaySine(e.instance, kSineHz, 6.0, 0.0);
  SetMeter(e, 1.0);
}

void Disabled(Editor& e) {
  Playing(e);
  // Audio plays first, then a press and release on the ON/OFF plate switch the spectrum off.
  e.Press(kSpectrumOnOffX, kSpectrumOnOffY);
  e.Release(kSpectrumOnOffX, kSpectrumOnOffY);
}

// An editor on an instance no audio reaches (an LV2 host without instance-access), DRIVE set
// from the host.
void NoLiveAudio(Editor& e) {
  // liveAudio is read only when Links() builds the links during Open, so the editor is closed and
  // reopened to pick it up.
  e.instance.liveAudio = false;
  e.Close();
  e.Open(1.f);
  e.SetParam(tovik::kDrive, 12.0);
}

void EntryOpen(Editor& e) {
  e.SetParam(tovik::kDrive, 6.0);
  Playing(e);
  e.Press(700, 560);  // DRIVE's value
  e.Release(700, 560);
  // After the click on DRIVE's value, each character is sent as its own key press.
  for (char ch : std::string("18.5")) e.g().OnKeyDown(IKeyPress{EKey::Char, ch});
}

void Tooltip(Editor& e) {
  Playing(e);
  e.Hover(1236, 654, 1.0);  // QUALITY
  IRECT area;
  // A frame at time 2.0, one second after the rest began, lets the tooltip show.
  e.g().OnFrame(2.0, &area);
}

}  // namespace

const std::vector<GalleryScene>& GalleryScenes() {
  // Built once, on the first call; callers keep references to this vector, and the test
  // instantiation is one of them.
  static const std::vector<GalleryScene> scenes = {
      {"editor-100", "Drive at 12 dB with a 1 kHz sine playing, at 100 %", 1.0f, Driven},
      {"editor-065", "The same at the smallest scale, 65 %", 0.65f, Driven},
      {"editor-150", "The same at the largest scale, 150 %", 1.5f, Driven},
      {"waiting-for-audio", "A fresh editor at the defaults: WAITING FOR AUDIO", 1.0f, Defaults},
      {"maximum", "Every parameter at its maximum, the input at full scale (clip lamp)", 1.0f,
       Maximum},
      {"knob-hover", "WARMTH under the pointer shows its value", 1.0f, KnobHover},
      {"slider-drag", "BASS being dragged", 1.0f, SliderDrag},
      {"auto-hover", "AUTO on, under the pointer", 1.0f, AutoHover},
      {"bypass", "ACTIVE switched off: BYPASS", 1.0f, Bypass},
      {"delta-held", "DELTA held", 1.0f, DeltaHeld},
      {"spectrum-difference", "The spectrum's difference view", 1.0f, Difference},
      {"spectrum-overrange", "An input above +12 dBFS: OVERRANGE", 1.0f, Overrange},
      {"spectrum-disabled", "The spectrum switched off", 1.0f, Disabled},
      {"no-live-audio", "A host that lets no audio reach the editor (LV2 without instance-access)",
       1.0f, NoLiveAudio},
      {"entry-open", "Typing a value for DRIVE", 1.0f, EntryOpen},
      {"tooltip", "A tooltip after resting on QUALITY", 1.0f, Tooltip},
  };
  return scenes;
}

std::unique_ptr<Editor> RenderScene(const GalleryScene& scene, float screenScale) {
  auto editor = std::make_unique<Editor>(scene.drawScale, screenScale);
  // The setup runs before the repaint, so the render shows the scene's final state.
  scene.setup(*editor);
  editor->Render();
  return editor;
}

GalleryComparison CompareWithPng(const Editor& editor, const std::string& path,
                                 std::string* error) {
  GalleryComparison result;
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
  // A missing file gives no bytes, so the decode fails and the failure is reported through error.
  const tovik::gui::IBitmap golden = tovik::gui::DecodeBitmap(bytes.data(), bytes.size(), path);
  if (!golden.IsValid()) {
    *error = "cannot read " + path;
    return result;
  }
  const int w = editor.PixelWidth();
  const int h = editor.PixelHeight();
  // When the sizes differ, the comparison stops early with the totals left at zero, and Matches
  // fails on sameSize.
  result.sameSize = golden.data->width == w && golden.data->height == h;
  if (!result.sameSize) return result;
  result.totalPixels = long(w) * h;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = editor.Row(y);
    // Golden rows are packed at width w, while editor rows step by the canvas stride.
    const std::uint32_t* expected = golden.data->pixels.data() + std::size_t(y) * w;
    for (int x = 0; x < w; ++x) {
      int worst = 0;
      // Keeps the worst of the four 8-bit channels: differences of 3, 9, 0 and 1 give 9, which is
      // over the tolerance of 8, so the pixel counts as differing.
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((row[x] >> shift) & 0xff);
        const int b = int((expected[x] >> shift) & 0xff);
        worst = std::max(worst, std::abs(a - b));
      }
      result.largestChannelDifference = std::max(result.largestChannelDifference, worst);
      if (worst > kGalleryChannelTolerance) ++result.differingPixels;
    }
  }
  return result;
}

}  // namespace tovik_ui::test
