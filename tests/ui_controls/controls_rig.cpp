/*
 * Provides the test rig for the controls. A parameter delegate applies each value the editor sends
 * and logs every host message. A canvas logs draw calls in logical units after its path transform.
 * A harness drives simulated pointer and key input through the graphics context's own dispatch.
 * The rig's constructor points a RecordingCanvas at its `drawn` vector, so Draw clears that
 * vector, repaints everything and returns it. The pointer helpers keep the last position in px/py,
 * so DragTo and Release carry on from wherever Press, DoubleClick or Hover left the pointer.
 * Describe turns the delegate's log into short text for comparisons.
 */
#include "controls_rig.h"

#include <cstdio>

#include "plugin/param_table.h"
#include "ui/style.h"

namespace tovik_ui_test {

using tovik::gui::EKey;
using tovik::gui::IKeyPress;

// Starts every parameter at the plug-in's defaults.
ParamDelegate::ParamDelegate() { tovik::initTovikParams(params); }

const tovik::Param* ParamDelegate::GetParam(int paramIdx) const {
  // Out-of-range indices return null instead of reading outside `params`.
  if (paramIdx < 0 || paramIdx >= tovik::kNumParams) return nullptr;
  return &params[paramIdx];
}

void ParamDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx) {
  calls.push_back({HostCall::Begin, paramIdx, 0.0});
}

void ParamDelegate::SendParameterValueFromUI(int paramIdx, double normalised) {
  // Applies the value before logging it, so a test sees the new plain value in `params` and the
  // normalised figure in the Value entry.
  params[paramIdx].set(params[paramIdx].fromNormalised(normalised));
  calls.push_back({HostCall::Value, paramIdx, normalised});
}

void ParamDelegate::EndInformHostOfParamChangeFromUI(int paramIdx) {
  calls.push_back({HostCall::End, paramIdx, 0.0});
}

namespace {
DrawCall Call(DrawCall::Op op, const IColor& colour) {
  DrawCall d;
  d.op = op;
  d.colour = colour;
  return d;
}
}  // namespace

// Saves a copy of the current transform; PathTransformRestore pops it back.
void RecordingCanvas::PathTransformSave() { saved_.push_back(t_); }

void RecordingCanvas::PathTransformRestore() {
  // A restore with nothing saved is ignored.
  if (saved_.empty()) return;
  t_ = saved_.back();
  saved_.pop_back();
}

void RecordingCanvas::PathTransformTranslate(float x, float y) {
  // The offset is multiplied by the current scale, so it is measured in the coordinates already in
  // effect: after Scale(2, 2), Translate(10, 0) adds 20 to tx.
  t_.tx += x * t_.sx;
  t_.ty += y * t_.sy;
}

void RecordingCanvas::PathTransformScale(float sx, float sy) {
  // Scales compound: Scale(2, 2) followed by Scale(1.5, 1.5) leaves sx at 3.
  t_.sx *= sx;
  t_.sy *= sy;
}

void RecordingCanvas::DrawLine(const IColor& c, float x1, float y1, float x2, float y2,
                               float width) {
  DrawCall d = Call(DrawCall::Line, c);
  d.a[0] = X(x1), d.a[1] = Y(y1), d.a[2] = X(x2), d.a[3] = Y(y2), d.a[4] = width;
  out_->push_back(d);
}

void RecordingCanvas::DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                              float width) {
  DrawCall d = Call(DrawCall::Arc, c);
  // Only the radius is scaled, and only by sx; the angles and the stroke width are recorded as
  // passed.
  d.a[0] = X(cx), d.a[1] = Y(cy), d.a[2] = r * t_.sx, d.a[3] = a1, d.a[4] = a2, d.a[5] = width;
  out_->push_back(d);
}

void RecordingCanvas::DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius,
                                    float width) {
  DrawCall d = Call(DrawCall::RoundRect, c);
  // The rectangle is mapped, but the corner radius and the width are left unscaled.
  d.rect = Map(r), d.a[0] = cornerRadius, d.a[1] = width;
  out_->push_back(d);
}

void RecordingCanvas::FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius) {
  DrawCall d = Call(DrawCall::FillRoundRect, c);
  d.rect = Map(r), d.a[0] = cornerRadius;
  out_->push_back(d);
}

void RecordingCanvas::FillRect(const IColor& c, const IRECT& r) {
  DrawCall d = Call(DrawCall::FillRect, c);
  d.rect = Map(r);
  out_->push_back(d);
}

void RecordingCanvas::FillCircle(const IColor& c, float cx, float cy, float r) {
  DrawCall d = Call(DrawCall::FillCircle, c);
  d.a[0] = X(cx), d.a[1] = Y(cy), d.a[2] = r * t_.sx;
  out_->push_back(d);
}

void RecordingCanvas::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2,
                                   float x3, float y3) {
  DrawCall d = Call(DrawCall::Triangle, c);
  d.a[0] = X(x1), d.a[1] = Y(y1), d.a[2] = X(x2), d.a[3] = Y(y2), d.a[4] = X(x3), d.a[5] = Y(y3);
  out_->push_back(d);
}

void RecordingCanvas::DrawText(const tovik::gui::IText& style, std::string_view text,
                               const IRECT& r) {
  // Text is logged in the style's foreground colour; Texts relies on this to drop shadow passes.
  DrawCall d = Call(DrawCall::Text, style.fgColor);
  d.rect = Map(r), d.text = std::string(text), d.size = style.size;
  d.align = static_cast<int>(style.align);
  out_->push_back(d);
}

tovik::gui::TextExtent RecordingCanvas::MeasureText(const tovik::gui::IText& style,
                                                    std::string_view text) {
  // Fixed metrics instead of a font: {0.55·size per character, 0.75·size, 0.25·size}. For "DRIVE"
  // at size 20 the first figure is 0.55·20·5 = 55.
  return {0.55f * style.size * static_cast<float>(text.size()), 0.75f * style.size,
          0.25f * style.size};
}

void RecordingCanvas::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& r) {
  // Bitmaps carry no colour, so they are logged by name with a default IColor.
  DrawCall d = Call(DrawCall::Bitmap, IColor());
  d.rect = Map(r), d.bitmap = bitmap.name;
  out_->push_back(d);
}

void RecordingCanvas::DrawBitmapRegion(const IBitmap& bitmap, const IRECT& r, int srcX,
                                       int srcY) {
  DrawCall d = Call(DrawCall::BitmapRegion, IColor());
  d.rect = Map(r), d.bitmap = bitmap.name, d.srcX = srcX, d.srcY = srcY;
  out_->push_back(d);
}

namespace {
class RecordedLayer : public tovik::gui::ILayer {
 public:
  explicit RecordedLayer(const IRECT& r) { bounds_ = r; }
};
}  // namespace

// Only the bounds are kept. EndLayer returns a layer that holds just those bounds, and
// DrawLayerFitted draws nothing.
void RecordingCanvas::StartLayer(const IRECT& r) { layer_ = r; }

tovik::gui::ILayerPtr RecordingCanvas::EndLayer() {
  return std::make_unique<RecordedLayer>(layer_);
}

IBitmap FakeBitmap(const char* name, int w, int h) {
  auto data = std::make_shared<tovik::gui::BitmapData>();
  data->width = w;
  data->height = h;
  // Every pixel is set to the same value; the bitmap's size and name are set to match.
  data->pixels.assign(static_cast<std::size_t>(w) * h, 0xff404040u);
  IBitmap b;
  b.data = data;
  b.w = w;
  b.h = h;
  b.name = name;
  return b;
}

ControlsRig::ControlsRig()
    : g(std::make_unique<tovik::gui::IGraphics>(delegate, 1400, 700, 60, 1.f)) {
  g->SetCanvas(std::make_unique<RecordingCanvas>(&drawn));
  g->EnableTooltips(true);
}

ControlsRig::~ControlsRig() = default;

void ControlsRig::PushParams() {
  // Feeds each parameter's current normalised value to its control, as the plug-in does when it
  // opens the editor.
  for (int i = 0; i < tovik::kNumParams; ++i) g->SetParameterValueFromDelegate(i, Normalised(i));
}

void ControlsRig::SetParam(int param, double plain) {
  // Changes the delegate's value directly and then tells the context. SendParameterValueFromUI is
  // not called, so nothing is added to `calls`.
  delegate.params[param].set(plain);
  g->SetParameterValueFromDelegate(param, Normalised(param));
}

void ControlsRig::Press(float x, float y, IMouseMod mod) {
  px = x, py = y;
  g->OnMouseDown(x, y, mod);
}

void ControlsRig::DoubleClick(float x, float y, IMouseMod mod) {
  // Runs down, up, double-click, up in that order. Press sets px/py, so both releases land at (x,
  // y).
  Press(x, y, mod);
  Release(mod);
  g->OnMouseDblClick(x, y, mod);
  Release(mod);
}

void ControlsRig::DragTo(float x, float y, IMouseMod mod, int steps) {
  // Each step moves 1/steps of the way from the starting point, and each delta is measured from
  // the previous step, so the deltas add up to the whole travel. For dy = -364 in 4 steps, every
  // drag call gets a delta of -91.
  const float x0 = px, y0 = py;
  for (int i = 1; i <= steps; ++i) {
    const float nx = x0 + (x - x0) * i / steps;
    const float ny = y0 + (y - y0) * i / steps;
    g->OnMouseDrag(nx, ny, nx - px, ny - py, mod);
    px = nx, py = ny;
  }
}

void ControlsRig::Release(IMouseMod mod) { g->OnMouseUp(px, py, mod); }

void ControlsRig::Hover(float x, float y) {
  px = x, py = y;
  // Moves the clock 0.1 forward on each hover, so hover timing advances between calls.
  now += 0.1;
  g->OnMouseOver(x, y, IMouseMod(), now);
}

void ControlsRig::Wheel(float x, float y, float notches, IMouseMod mod) {
  // Unlike the other pointer helpers, a wheel event leaves px/py unchanged.
  g->OnMouseWheel(x, y, mod, notches);
}

void ControlsRig::TypeIntoEntry(const std::string& text) {
  g->OnKeyDown({EKey::End, 0});
  // End followed by 16 Backspaces deletes at most 16 characters before the new text is typed.
  for (std::size_t i = 0; i < 16; ++i) g->OnKeyDown({EKey::Backspace, 0});
  for (char c : text) g->OnKeyDown({EKey::Char, c});
  g->OnKeyDown({EKey::Enter, 0});
}

const std::vector<DrawCall>& ControlsRig::Draw() {
  // Cleared first, so the returned calls belong to this repaint alone.
  drawn.clear();
  g->DrawAll();
  return drawn;
}

std::vector<DrawCall> ControlsRig::Texts() const {
  std::vector<DrawCall> out;
  for (const DrawCall& d : drawn)
    if (d.op == DrawCall::Text && !(d.colour == tovik_ui::kColShadow)) out.push_back(d);
  return out;
}

std::vector<DrawCall> ControlsRig::Ops(DrawCall::Op op) const {
  std::vector<DrawCall> out;
  for (const DrawCall& d : drawn)
    if (d.op == op) out.push_back(d);
  return out;
}

double ControlsRig::Normalised(int param) const {
  const tovik::Param& p = delegate.params[param];
  // Converts the delegate's current plain value with the parameter's own mapping.
  return p.toNormalised(p.value());
}

std::string Describe(const std::vector<HostCall>& calls) {
  std::string s;
  char buf[48];
  for (const HostCall& c : calls) {
    if (!s.empty()) s += ' ';
    if (c.kind == HostCall::Begin) std::snprintf(buf, sizeof buf, "B%d", c.param);
    // %g drops trailing zeros, so 0.5 prints as "V0:0.5" and 1.0 as "V0:1".
    if (c.kind == HostCall::Value) std::snprintf(buf, sizeof buf, "V%d:%g", c.param, c.value);
    if (c.kind == HostCall::End) std::snprintf(buf, sizeof buf, "E%d", c.param);
    s += buf;
  }
  return s;
}

}  // namespace tovik_ui_test
