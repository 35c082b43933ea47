#pragma once
// A graphics context with Tovik's ten parameters behind a recording delegate, a canvas that
// records drawing calls, and pointer/key helpers that go through the context's dispatch as the
// window would.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/param_index.h"
#include "framework/gui/canvas.h"
#include "framework/gui/editor_delegate.h"
#include "framework/gui/graphics.h"
#include "framework/param.h"

namespace tovik_ui_test {

using tovik::gui::IBitmap;
using tovik::gui::IColor;
using tovik::gui::IMouseMod;
using tovik::gui::IRECT;

// One edit message to the host.
struct HostCall {
  enum Kind { Begin, Value, End } kind;
  int param;
  double value;  // normalised, for Value
};

// Tovik's parameters at their defaults; every value from the editor is applied to its
// parameter (as the plug-in does) and recorded.
class ParamDelegate : public tovik::gui::IEditorDelegate {
 public:
  ParamDelegate();
  const tovik::Param* GetParam(int paramIdx) const override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalised) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;
  void EditorResizeFromUI(int, int, bool) override {}

  tovik::Param params[tovik::kNumParams];
  std::vector<HostCall> calls;
};

// One recorded drawing operation in logical units (after the current path transform).
struct DrawCall {
  enum Op { Line, Arc, RoundRect, FillRoundRect, FillRect, FillCircle, Triangle, Text, Bitmap,
            BitmapRegion };
  Op op = Line;
  IColor colour;
  float a[6] = {};  // Line: x1 y1 x2 y2 width; Arc: cx cy r a1 a2 width; Circle: cx cy r
  IRECT rect;       // rectangles, text boxes, bitmap destinations
  std::string text;
  float size = 0.f;
  int align = 0;
  std::string bitmap;
  int srcX = 0, srcY = 0;
};

class RecordingCanvas : public tovik::gui::ICanvas {
 public:
  explicit RecordingCanvas(std::vector<DrawCall>* out) : out_(out) {}
  void BeginFrame(int, int, float) override {}
  void EndFrame() override {}
  void ClipToRect(const IRECT&) override {}
  void ResetClip() override {}
  void PathTransformSave() override;
  void PathTransformRestore() override;
  void PathTransformTranslate(float x, float y) override;
  void PathTransformScale(float sx, float sy) override;
  void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float width) override;
  void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
               float width) override;
  void DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float width) override;
  void FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius) override;
  void FillRect(const IColor& c, const IRECT& r) override;
  void FillCircle(const IColor& c, float cx, float cy, float r) override;
  void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3,
                    float y3) override;
  void DrawText(const tovik::gui::IText& style, std::string_view text, const IRECT& r) override;
  tovik::gui::TextExtent MeasureText(const tovik::gui::IText& style,
                                     std::string_view text) override;
  void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& r) override;
  void DrawBitmapRegion(const IBitmap& bitmap, const IRECT& r, int srcX, int srcY) override;
  void StartLayer(const IRECT& r) override;
  tovik::gui::ILayerPtr EndLayer() override;
  void DrawLayerFitted(const tovik::gui::ILayer&, const IRECT&) override {}
  bool LoadFont(std::string_view, const unsigned char*, std::size_t) override { return true; }
  const unsigned char* Pixels(int*, int*, int*) const override { return nullptr; }

 private:
  struct Transform {
    float tx = 0.f, ty = 0.f, sx = 1.f, sy = 1.f;
  };
  float X(float x) const { return t_.tx + x * t_.sx; }
  float Y(float y) const { return t_.ty + y * t_.sy; }
  IRECT Map(const IRECT& r) const { return {X(r.L), Y(r.T), X(r.R), Y(r.B)}; }
  std::vector<DrawCall>* out_;
  Transform t_;
  std::vector<Transform> saved_;
  IRECT layer_;
};

// A bitmap with pixels, so controls draw it rather than their fallback.
IBitmap FakeBitmap(const char* name, int w, int h);

// The context (1400 x 700, scale 1) with a recording canvas. Attach controls through g.
struct ControlsRig {
  ControlsRig();
  ~ControlsRig();

  template <class C>
  C* Attach(std::unique_ptr<C> control) {
    return static_cast<C*>(g->AttachControl(std::move(control)));
  }

  // Every control takes its parameter's value, as when the plug-in opens the editor.
  void PushParams();
  void SetParam(int param, double plain);

  // Pointer helpers in logical units; mod gives the buttons and keys held.
  void Press(float x, float y, IMouseMod mod = IMouseMod(true));
  void DoubleClick(float x, float y, IMouseMod mod = IMouseMod(true));
  // Moves the held pointer to (x, y) in `steps` equal movements.
  void DragTo(float x, float y, IMouseMod mod = IMouseMod(true), int steps = 4);
  void Release(IMouseMod mod = IMouseMod(true));
  void Hover(float x, float y);
  void Wheel(float x, float y, float notches, IMouseMod mod = IMouseMod());
  // Replaces whatever the open entry field holds by `text` and confirms with Enter.
  void TypeIntoEntry(const std::string& text);

  // Full repaint; returns the calls drawn.
  const std::vector<DrawCall>& Draw();
  // Text calls other than shadows (shadows are drawn in kColShadow).
  std::vector<DrawCall> Texts() const;
  std::vector<DrawCall> Ops(DrawCall::Op op) const;

  double Normalised(int param) const;

  ParamDelegate delegate;
  std::vector<DrawCall> drawn;
  std::unique_ptr<tovik::gui::IGraphics> g;
  float px = 0.f, py = 0.f;
  double now = 100.0;
};

// Host calls as compact text: "B0 V0:0.5 E0".
std::string Describe(const std::vector<HostCall>& calls);

}  // namespace tovik_ui_test
