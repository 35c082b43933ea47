// Repaint: dirty tracking, frame pacing, per-control clipping, overlays; drawing forwarded to
// the canvas.
#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/gui/graphics.h"
#include "framework/gui/overlay_style.h"

namespace tovik::gui {

// A full repaint gives the whole bounds alone. Otherwise each dirty control adds its rectangle, or
// only its live part while its kept backdrop is current, every part clipped to the bounds.
std::vector<IRECT> IGraphics::DirtyRegions() const {
  if (fullRepaint_) return {GetBounds()};
  std::vector<IRECT> parts;
  const auto add = [&](const IRECT& r) {
    const IRECT inside = r.Intersect(GetBounds());
    // Intersect returns an all-zero rectangle when nothing overlaps; the width and height test
    // also drops zero-area results.
    if (!inside.Empty() && inside.W() > 0.f && inside.H() > 0.f) parts.push_back(inside);
  };
  add(extraDirty_);
  for (const auto& c : controls_) {
    if (!c->IsDirty()) continue;
    add(CurrentBackdrop(*c) ? c->LivePart().Intersect(c->GetRECT()) : c->GetRECT());
  }
  if (cornerResizer_ && cornerResizer_->IsDirty()) add(cornerResizer_->GetRECT());
  // Overlapping parts become one region, until none overlap.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < parts.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < parts.size(); ++j) {
        if (!parts[i].Intersects(parts[j])) continue;
        parts[i] = parts[i].Union(parts[j]);
        parts.erase(parts.begin() + std::ptrdiff_t(j));
        merged = true;
        break;
      }
    }
  }
  return parts;
}

IRECT IGraphics::DirtyArea() const {
  IRECT area;
  // Union skips all-zero rectangles, so the first region is taken as it is and a clean context
  // gives an empty area.
  for (const IRECT& r : DirtyRegions()) area = area.Union(r);
  return area;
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

PixelBox IGraphics::DeviceBox(const IRECT& logical) const {
  const IRECT d = DeviceRect(logical);
  return {int(d.L), int(d.T), int(d.R), int(d.B)};
}

bool IGraphics::OnFrame(double now, std::vector<IRECT>& devicePixels) {
  ShowTooltip(now);
  if (!canvas_) return false;
  const std::vector<IRECT> regions = DirtyRegions();
  // A clean context returns here, before pacing, so idle ticks do not move the schedule.
  if (regions.empty()) return false;
  // At most fps frames a second on average; a late tick may catch up by one.
  const double period = 1.0 / fps_;
  if (now < nextFrame_) return false;
  // At 60 fps with the next frame due at 1.000, a tick at 1.005 draws and keeps the schedule at
  // 1.0167; a tick at 1.05, over a period late, restarts it at 1.0667.
  nextFrame_ = (now - nextFrame_ > period) ? now + period : nextFrame_ + period;
  DrawRegions(regions);
  devicePixels.clear();
  for (const IRECT& r : regions) devicePixels.push_back(DeviceRect(r));
  return true;
}

bool IGraphics::OnFrame(double now, IRECT* devicePixels) {
  std::vector<IRECT> rects;
  if (!OnFrame(now, rects)) return false;
  if (devicePixels) {
    *devicePixels = {};
    for (const IRECT& r : rects) *devicePixels = devicePixels->Union(r);
  }
  return true;
}

void IGraphics::DrawAll() {
  SetAllControlsDirty();
  if (canvas_) DrawRegions({GetBounds()});
}

void IGraphics::DrawRegions(const std::vector<IRECT>& regions) {
  const float k = GetTotalScale();
  canvas_->BeginFrame(WindowWidth(), WindowHeight(), k);
  for (const IRECT& region : regions) {
    // Whole device pixels, so that a pixel on the edge is painted over from the bottom up and
    // not blended twice.
    const IRECT dev = DeviceRect(region);
    const PixelBox box = DeviceBox(region);
    // The logical clip is the region snapped to whole device pixels, e.g. dev.L 13 at scale 1.3
    // gives 10.
    const IRECT area{dev.L / k, dev.T / k, dev.R / k, dev.B / k};
    canvas_->ResetClip();
    canvas_->ClipToRect(area);
    // A region inside the kept backdrop of the topmost control that has one starts from those
    // pixels: everything under that control, and its backdrop, is in them.
    std::size_t first = 0;
    bool fromBackdrop = false;
    // From the topmost control down; only a backdrop whose box contains the whole region box can
    // supply every pixel of it.
    for (std::size_t i = controls_.size(); i-- > 0;) {
      const KeptBackdrop* kept = CurrentBackdrop(*controls_[i]);
      if (kept && kept->box.Contains(box) && controls_[i]->GetRECT().Intersects(area)) {
        // Kept pixels are row-major, box.W() words per row: a kept box at (100, 50) that is 40
        // wide and a region box at (110, 60) start at 10 x 40 + 10 = 410.
        const std::size_t offset = std::size_t(box.y0 - kept->box.y0) * std::size_t(kept->box.W()) +
                                   std::size_t(box.x0 - kept->box.x0);
        fromBackdrop = canvas_->WritePixels(box, kept->pixels.data() + offset,
                                            std::size_t(kept->box.W()));
        first = i;
        break;
      }
    }
    // With no backdrop, or a failed write, the region is cleared to opaque black and every control
    // is drawn from the first.
    if (!fromBackdrop) {
      first = 0;
      canvas_->FillRect({255, 0, 0, 0}, area);
    }
    for (std::size_t i = first; i < controls_.size(); ++i) {
      IControl& c = *controls_[i];
      // When drawing from a backdrop, controls before first are skipped, their pixels being in it,
      // and the control at first skips its own DrawBackdrop.
      if (c.GetRECT().Intersects(area)) DrawControl(c, box, fromBackdrop && i == first);
    }
    if (cornerResizer_ && cornerResizer_->GetRECT().Intersects(area))
      DrawControl(*cornerResizer_, box, false);
    // The clip is set again so the entry field and tooltip are drawn over everything, within the
    // region only.
    canvas_->ResetClip();
    canvas_->ClipToRect(area);
    if (entry_.open && entry_.rect.Intersects(area)) DrawTextEntry();
    if (!tooltipShown_.empty() && tooltipRect_.Intersects(area)) DrawTooltip();
  }
  canvas_->ResetClip();
  canvas_->EndFrame();
  // Runs before the dirty flags are cleared, since it reads which controls were repainted.
  ForgetCoveredBackdrops();
  for (const auto& c : controls_) c->ClearDirty();
  if (cornerResizer_) cornerResizer_->ClearDirty();
  extraDirty_ = {};
  fullRepaint_ = false;
}

void IGraphics::DrawControl(IControl& c, const PixelBox& areaBox, bool fromBackdrop) {
  canvas_->PathTransformSave();  // the restore also drops the control's clip
  canvas_->ClipToRect(c.GetRECT());
  drawingControl_ = &c;
  // The backdrop is drawn and read back before Draw, so the kept pixels hold what lies under the
  // control plus its backdrop, but none of its live content.
  if (c.KeepsBackdrop() && !fromBackdrop) {
    c.DrawBackdrop(*this);
    KeepBackdrop(c, areaBox);
  }
  c.Draw(*this);
  drawingControl_ = nullptr;
  canvas_->PathTransformRestore();
}

const IGraphics::KeptBackdrop* IGraphics::CurrentBackdrop(const IControl& c) const {
  if (!c.KeepsBackdrop()) return nullptr;
  // A control has at most one record, as KeepBackdrop reuses it; the record is current only while
  // valid, at this scale generation, at the control's backdrop version and at the same device box,
  // so moving or resizing the control or a scale change makes it stale.
  for (const KeptBackdrop& k : backdrops_) {
    if (k.control != &c) continue;
    const bool current = k.valid && k.scaleGeneration == scaleGeneration_ &&
                         k.version == c.BackdropVersion() && k.box == DeviceBox(c.GetRECT());
    return current ? &k : nullptr;
  }
  return nullptr;
}

IGraphics::KeptBackdrop* IGraphics::CurrentBackdrop(const IControl& c) {
  return const_cast<KeptBackdrop*>(std::as_const(*this).CurrentBackdrop(c));
}

void IGraphics::KeepBackdrop(const IControl& c, const PixelBox& areaBox) {
  // Only a region that repainted all of the control from the bottom up shows its backdrop
  // whole; a smaller one leaves what is kept as it was (still right while nothing under it and
  // no version changed).
  const PixelBox box = DeviceBox(c.GetRECT());
  if (box.Empty() || !areaBox.Contains(box)) return;
  auto kept = std::find_if(backdrops_.begin(), backdrops_.end(),
                           [&](const KeptBackdrop& k) { return k.control == &c; });
  if (kept == backdrops_.end()) {
    backdrops_.push_back({});
    kept = backdrops_.end() - 1;
    kept->control = &c;
  }
  // The record is invalid until the read succeeds; a failed ReadPixels leaves it invalid with the
  // buffer already sized to W x H words.
  kept->valid = false;
  kept->pixels.resize(std::size_t(box.W()) * std::size_t(box.H()));
  if (!canvas_->ReadPixels(box, kept->pixels.data(), std::size_t(box.W()))) return;
  kept->box = box;
  kept->version = c.BackdropVersion();
  kept->scaleGeneration = scaleGeneration_;
  kept->valid = true;
  kept->keptThisFrame = true;
}

void IGraphics::ForgetCoveredBackdrops() {
  for (KeptBackdrop& k : backdrops_) {
    // Kept in this frame: a control repainted under it was in the same region (overlapping
    // parts are one region) and drawn first, so it is in the kept pixels already.
    const bool fresh = std::exchange(k.keptThisFrame, false);
    if (!k.valid || fresh) continue;
    // Records not kept this frame are checked only against controls earlier in the list; a dirty
    // one overlapping the control means its pixels changed underneath.
    for (const auto& c : controls_) {
      if (c.get() == k.control) break;  // only controls drawn before it lie under it
      if (c->IsDirty() && c->GetRECT().Intersects(k.control->GetRECT())) {
        k.valid = false;
        break;
      }
    }
  }
}

void IGraphics::DrawTextEntry() {
  const IRECT& r = entry_.rect;
  const IText& st = entry_.style;
  canvas_->FillRect(st.textEntryBGColor, r);
  canvas_->DrawRoundRect(kEntryFrame, r, 0.f, 1.f);
  const TextExtent whole = canvas_->MeasureText(st, entry_.text);
  // Near alignment insets the text 3 units from the left, Far 3 from the right, and Center centres
  // it on the measured width.
  float x0 = r.L + 3.f;
  if (st.align == EAlign::Center) x0 = r.MW() - whole.width * 0.5f;
  else if (st.align == EAlign::Far) x0 = r.R - 3.f - whole.width;
  // Half height of the selection and caret: a 20-unit box with ascent plus descent 12 gives min(9,
  // 7) = 7, so both span MH - 7 to MH + 7.
  const float half = std::min(r.H() * 0.5f - 1.f, (whole.ascent + whole.descent) * 0.5f + 1.f);
  if (entry_.allSelected && !entry_.text.empty()) {
    canvas_->FillRect(kEntrySelection, {x0 - 1.f, r.MH() - half, x0 + whole.width + 1.f, r.MH() + half});
  }
  IText fg = st;
  fg.fgColor = st.textEntryFGColor;
  fg.align = EAlign::Near;
  // Drawn Near-aligned in a rectangle exactly its width from x0, so caret positions measured from
  // x0 match the drawn glyphs.
  canvas_->DrawText(fg, entry_.text, {x0, r.T, x0 + whole.width, r.B});
  if (!entry_.allSelected) {
    // The caret shows only when the text is not all selected, at the width of the text before it.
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

// Each forwarder does nothing without a canvas; calls made inside DrawControl are clipped to the
// drawing control's rectangle by the canvas clip set there.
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
