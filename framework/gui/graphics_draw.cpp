// Repaint: dirty tracking, frame pacing, per-control clipping, overlays; drawing forwarded to
// the canvas.
#include <algorithm>
#include <cmath>

#include "framework/gui/graphics.h"
#include "framework/gui/overlay_style.h"

namespace tovik::gui {

IRECT IGraphics::DirtyArea() const {
  if (fullRepaint_) return GetBounds();
  IRECT area = extraDirty_;
  for (const auto& c : controls_)
    if (c->IsDirty()) area = area.Union(c->GetRECT());
  if (cornerResizer_ && cornerResizer_->IsDirty()) area = area.Union(cornerResizer_->GetRECT());
  return area.Intersect(GetBounds());
}

void IGraphics::SetAllControlsDirty() {
  for (const auto& c : controls_) c->SetDirty(false);
  if (cornerResizer_) cornerResizer_->SetDirty(false);
  fullRepaint_ = true;
}

IRECT IGraphics::DeviceRect(const IRECT& r) const {
  const float k = GetTotalScale();
  const float pw = float(WindowWidth()), ph = float(WindowHeight());
  return {std::clamp(std::floor(r.L * k), 0.f, pw), std::clamp(std::floor(r.T * k), 0.f, ph),
          std::clamp(std::ceil(r.R * k), 0.f, pw), std::clamp(std::ceil(r.B * k), 0.f, ph)};
}

bool IGraphics::OnFrame(double now, IRECT* devicePixels) {
  ShowTooltip(now);
  const IRECT area = DirtyArea();
  if (area.Empty() || area.W() <= 0.f || area.H() <= 0.f || !canvas_) return false;
  // At most fps frames a second on average; a late tick may catch up by one.
  const double period = 1.0 / fps_;
  if (now < nextFrame_) return false;
  nextFrame_ = (now - nextFrame_ > period) ? now + period : nextFrame_ + period;
  DrawArea(area);
  if (devicePixels) *devicePixels = DeviceRect(area);
  return true;
}

void IGraphics::DrawAll() {
  SetAllControlsDirty();
  if (canvas_) DrawArea(GetBounds());
}

void IGraphics::DrawArea(const IRECT& logicalArea) {
  const float k = GetTotalScale();
  canvas_->BeginFrame(WindowWidth(), WindowHeight(), k);
  // Whole device pixels, so that a pixel on the edge is painted over from the bottom up and not
  // blended twice.
  const IRECT dev = DeviceRect(logicalArea);
  const IRECT area{dev.L / k, dev.T / k, dev.R / k, dev.B / k};
  canvas_->ResetClip();
  canvas_->ClipToRect(area);
  canvas_->FillRect({255, 0, 0, 0}, area);
  for (const auto& c : controls_)
    if (c->GetRECT().Intersects(area)) DrawControl(*c, area);
  if (cornerResizer_ && cornerResizer_->GetRECT().Intersects(area)) DrawControl(*cornerResizer_, area);
  for (const auto& c : controls_) c->ClearDirty();
  if (cornerResizer_) cornerResizer_->ClearDirty();
  canvas_->ResetClip();
  canvas_->ClipToRect(area);
  if (entry_.open && entry_.rect.Intersects(area)) DrawTextEntry();
  if (!tooltipShown_.empty() && tooltipRect_.Intersects(area)) DrawTooltip();
  canvas_->ResetClip();
  canvas_->EndFrame();
  extraDirty_ = {};
  fullRepaint_ = false;
}

void IGraphics::DrawControl(IControl& c, const IRECT& area) {
  canvas_->PathTransformSave();  // the restore also drops the control's clip
  canvas_->ClipToRect(c.GetRECT());
  drawingControl_ = &c;
  c.Draw(*this);
  drawingControl_ = nullptr;
  canvas_->PathTransformRestore();
  (void)area;
}

void IGraphics::DrawTextEntry() {
  const IRECT& r = entry_.rect;
  const IText& st = entry_.style;
  canvas_->FillRect(st.textEntryBGColor, r);
  canvas_->DrawRoundRect(kEntryFrame, r, 0.f, 1.f);
  const TextExtent whole = canvas_->MeasureText(st, entry_.text);
  float x0 = r.L + 3.f;
  if (st.align == EAlign::Center) x0 = r.MW() - whole.width * 0.5f;
  else if (st.align == EAlign::Far) x0 = r.R - 3.f - whole.width;
  const float half = std::min(r.H() * 0.5f - 1.f, (whole.ascent + whole.descent) * 0.5f + 1.f);
  if (entry_.allSelected && !entry_.text.empty()) {
    canvas_->FillRect(kEntrySelection, {x0 - 1.f, r.MH() - half, x0 + whole.width + 1.f, r.MH() + half});
  }
  IText fg = st;
  fg.fgColor = st.textEntryFGColor;
  fg.align = EAlign::Near;
  canvas_->DrawText(fg, entry_.text, {x0, r.T, x0 + whole.width, r.B});
  if (!entry_.allSelected) {
    const std::string_view before(entry_.text.data(), std::size_t(entry_.caret));
    const float cx = x0 + canvas_->MeasureText(st, before).width;
    canvas_->DrawLine(st.textEntryFGColor, cx, r.MH() - half, cx, r.MH() + half, 1.f);
  }
}

void IGraphics::DrawTooltip() {
  canvas_->FillRoundRect(kTooltipBack, tooltipRect_, 3.f);
  canvas_->DrawRoundRect(kTooltipFrame, tooltipRect_, 3.f, 1.f);
  const IRECT inner{tooltipRect_.L + kTooltipPadX, tooltipRect_.T, tooltipRect_.R, tooltipRect_.B};
  canvas_->DrawText(TooltipStyle(), tooltipShown_, inner);
}

// --- Drawing, forwarded

#define TOVIK_CANVAS(call) \
  do {                     \
    if (canvas_) canvas_->call; \
  } while (0)

void IGraphics::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float width) {
  TOVIK_CANVAS(DrawLine(c, x1, y1, x2, y2, width));
}
void IGraphics::DrawPolyline(const IColor& c, const float* xs, const float* ys, int n,
                             float width) {
  TOVIK_CANVAS(DrawPolyline(c, xs, ys, n, width));
}
void IGraphics::DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, float width) {
  TOVIK_CANVAS(DrawArc(c, cx, cy, r, a1, a2, width));
}
void IGraphics::DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float width) {
  TOVIK_CANVAS(DrawRoundRect(c, r, cornerRadius, width));
}
void IGraphics::FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius) {
  TOVIK_CANVAS(FillRoundRect(c, r, cornerRadius));
}
void IGraphics::FillRect(const IColor& c, const IRECT& r) { TOVIK_CANVAS(FillRect(c, r)); }
void IGraphics::FillCircle(const IColor& c, float cx, float cy, float r) {
  TOVIK_CANVAS(FillCircle(c, cx, cy, r));
}
void IGraphics::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3,
                             float y3) {
  TOVIK_CANVAS(FillTriangle(c, x1, y1, x2, y2, x3, y3));
}
void IGraphics::DrawText(const IText& style, std::string_view text, const IRECT& r) {
  TOVIK_CANVAS(DrawText(style, text, r));
}
void IGraphics::DrawFittedBitmap(const IBitmap& bitmap, const IRECT& r) {
  TOVIK_CANVAS(DrawFittedBitmap(bitmap, r));
}
void IGraphics::DrawBitmapRegion(const IBitmap& bitmap, const IRECT& r, int srcX, int srcY) {
  TOVIK_CANVAS(DrawBitmapRegion(bitmap, r, srcX, srcY));
}
void IGraphics::PathTransformSave() { TOVIK_CANVAS(PathTransformSave()); }
void IGraphics::PathTransformRestore() { TOVIK_CANVAS(PathTransformRestore()); }
void IGraphics::PathTransformTranslate(float x, float y) { TOVIK_CANVAS(PathTransformTranslate(x, y)); }
void IGraphics::PathTransformScale(float sx, float sy) { TOVIK_CANVAS(PathTransformScale(sx, sy)); }

#undef TOVIK_CANVAS

}  // namespace tovik::gui
