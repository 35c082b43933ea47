// Pointer and keys: hit testing, capture, drag-resize, hover and tooltips, the entry field.
#include <algorithm>
#include <cmath>

#include "framework/gui/graphics.h"
#include "framework/gui/overlay_style.h"
#include "framework/gui/text_entry.h"

namespace tovik::gui {
namespace {

// The tooltip stays while the pointer rests within this distance of where it was shown.
constexpr float kTooltipSlack = 3.f;

}  // namespace

// Records the position for capture loss and drag-resize, hides any tooltip and restarts rest
// tracking. A click inside the open entry field is left to the field. A click elsewhere commits
// the field before hit testing. The control that is hit becomes captured_, so drag and up events
// go to it even after the pointer leaves it.
void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
  lastX_ = x;
  lastY_ = y;
  HideTooltip();
  resting_ = false;
  if (captured_) return;  // another button of a press already under way
  if (entry_.open) {
    if (entry_.rect.Contains(x, y)) return;
    CommitTextEntry();  // clicking elsewhere leaves the field, which confirms it
  }
  IControl* c = GetMouseControl(x, y);
  if (!c) return;
  captured_ = c;
  c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  lastX_ = x;
  lastY_ = y;
  if (captured_) return;
  // A double click inside the open entry field counts as no control, so it falls through to
  // OnMouseDown, which ignores clicks on the field.
  IControl* c = (entry_.open && entry_.rect.Contains(x, y)) ? nullptr : GetMouseControl(x, y);
  // Controls that do not ask for double clicks get an ordinary press instead, so two quick clicks
  // act as two presses.
  if (!c || !c->GetWantsDblClick()) {
    OnMouseDown(x, y, mod);
    return;
  }
  HideTooltip();
  resting_ = false;
  if (entry_.open) CommitTextEntry();
  captured_ = c;
  c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
  lastX_ = x;
  lastY_ = y;
  ReleaseCapture(x, y, mod);
  UpdateHover(x, y, mod);
}

// Ends what the press started, in this order: drag-resize stops, the captured control gets its up
// event, and any open host gesture is closed with the host. Capture is cleared only after the
// control has had its up event.
void IGraphics::ReleaseCapture(float x, float y, const IMouseMod& mod) {
  dragResizing_ = false;
  IControl* c = captured_;
  if (c) c->OnMouseUp(x, y, mod);
  if (gestureOpen_) {
    delegate_.EndInformHostOfParamChangeFromUI(gestureParam_);
    gestureOpen_ = false;
    gestureParam_ = kNoParameter;
  }
  captured_ = nullptr;
}

void IGraphics::OnCaptureLost() {
  // The platform took the pointer away without an up event, so the release goes out at the last
  // known position with no buttons or modifiers held.
  if (captured_ || dragResizing_) ReleaseCapture(lastX_, lastY_, IMouseMod());
}

void IGraphics::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {
  lastX_ = x;
  lastY_ = y;
  if (dragResizing_) {
    // A press exactly on the left or top edge would make the ratios below divide by zero, so such
    // a drag never rescales.
    if (dragResizeX0_ > 0.f && dragResizeY0_ > 0.f) {
      const float s = drawScale_;
      // Scale follows the pointer's distance from the top-left corner relative to where the drag
      // began. The smaller axis ratio wins, so the editor keeps its aspect. Example: scale 1,
      // start at (400,300), pointer at (600,330) gives min(1.5, 1.1) = 1.1.
      const float scale = std::min(s * x / dragResizeX0_, s * y / dragResizeY0_);
      Resize(width_, height_, scale, true);
    }
    return;
  }
  if (captured_) captured_->OnMouseDrag(x, y, dx, dy, mod);
}

// Meant for use during a press, because lastX_ and lastY_ become the drag's origin. The resize
// then runs in OnMouseDrag until ReleaseCapture.
void IGraphics::StartDragResize() {
  dragResizing_ = true;
  dragResizeX0_ = lastX_;
  dragResizeY0_ = lastY_;
  dragResizeScale0_ = drawScale_;
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod, double now) {
  lastX_ = x;
  lastY_ = y;
  // A shown tooltip goes away once the pointer moves more than kTooltipSlack on either axis from
  // the rest point.
  if (!tooltipShown_.empty() &&
      (std::fabs(x - restX_) > kTooltipSlack || std::fabs(y - restY_) > kTooltipSlack))
    HideTooltip();
  // With no tooltip shown, any movement, or the first move after resting_ was cleared, restarts
  // the rest timer here for ShowTooltip. While a tooltip is shown, the rest point stays fixed, so
  // the slack test measures from where the tooltip appeared.
  if (tooltipShown_.empty() &&
      (!resting_ || std::fabs(x - restX_) > 0.f || std::fabs(y - restY_) > 0.f)) {
    resting_ = true;
    restStart_ = now;
    restX_ = x;
    restY_ = y;
  }
  UpdateHover(x, y, mod);
}

// Every call sends OnMouseOver to the control under the pointer. When that control changes, the
// old one gets OnMouseOut and its tooltip is hidden.
void IGraphics::UpdateHover(float x, float y, const IMouseMod& mod) {
  if (!mouseOverEnabled_) return;
  IControl* c = GetMouseControl(x, y);
  if (c != mouseOver_) {
    if (mouseOver_) mouseOver_->OnMouseOut();
    mouseOver_ = c;
    HideTooltip();
  }
  if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
  if (mouseOver_) mouseOver_->OnMouseOut();
  mouseOver_ = nullptr;
  resting_ = false;
  HideTooltip();
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
  HideTooltip();
  resting_ = false;
  // While the entry field is open, the wheel does nothing.
  if (entry_.open) return;
  // During a press the captured control gets the wheel, even when the pointer is outside it.
  IControl* c = captured_ ? captured_ : GetMouseControl(x, y);
  if (!c) return;
  ++completeSends_;  // each notch is an edit of its own
  c->OnMouseWheel(x, y, mod, d);
  --completeSends_;
}

ECursor IGraphics::SetMouseCursor(ECursor cursor) {
  const ECursor previous = cursor_;
  cursor_ = cursor;
  if (window_) window_->SetCursor(cursor);
  return previous;
}

// --- Tooltips

void IGraphics::HideTooltip() {
  // Merging tooltipRect_ into extraDirty_ marks the area the tooltip covered for repaint.
  if (tooltipShown_.empty()) return;
  extraDirty_ = extraDirty_.Union(tooltipRect_);
  tooltipShown_.clear();
  tooltipRect_ = {};
}

// Shows the hovered control's tooltip once the pointer has rested kTooltipDelaySeconds, with
// tooltips enabled, no press and no open field. Text that is already shown is not rebuilt.
void IGraphics::ShowTooltip(double now) {
  if (!tooltipsEnabled_ || !resting_ || captured_ || entry_.open || !mouseOver_) return;
  if (now - restStart_ < kTooltipDelaySeconds) return;
  const std::string& text = mouseOver_->GetTooltip();
  if (text.empty() || text == tooltipShown_) return;
  HideTooltip();
  tooltipShown_ = text;
  // A small box below and right of the pointer, kept inside the editor.
  const IText style = TooltipStyle();
  // Without a canvas, the width is estimated at half the font size per byte.
  const float textW = canvas_ ? canvas_->MeasureText(style, text).width
                              : float(text.size()) * style.size * 0.5f;
  const float w = textW + 2.f * kTooltipPadX, h = style.size + 2.f * kTooltipPadY;
  float l = lastX_ + 12.f, t = lastY_ + 18.f;
  // Example: width_ 400, pointer x 380, w 60 gives l = 392. Since 452 > 398, l becomes max(2, 338)
  // = 338.
  if (l + w > float(width_) - 2.f) l = std::max(2.f, float(width_) - 2.f - w);
  // A box that would run past the bottom is placed above the pointer instead.
  if (t + h > float(height_) - 2.f) t = std::max(2.f, lastY_ - 6.f - h);
  tooltipRect_ = {l, t, l + w, t + h};
  extraDirty_ = extraDirty_.Union(tooltipRect_);
}

// --- Entry field

void IGraphics::CreateTextEntry(IControl& control, const IText& style, const IRECT& r,
                                const std::string& initial, int valIdx) {
  // Only one field is open at a time. An open field is cancelled, so its control gets no
  // completion.
  if (entry_.open) CancelTextEntry();
  HideTooltip();
  entry_.open = true;
  entry_.control = &control;
  entry_.style = style;
  entry_.rect = r;
  entry_.text = initial;
  entry_.valIdx = valIdx;
  // The caret starts at the end and any initial text starts selected, so the first typed key
  // replaces it.
  entry_.caret = int(initial.size());
  entry_.allSelected = !initial.empty();
  extraDirty_ = extraDirty_.Union(r);
  if (window_) window_->TakeKeyFocus();
}

bool IGraphics::OnKeyDown(const IKeyPress& key) {
  if (!entry_.open) return false;
  // Keys edit a copy. It is written back only for Edited, because Confirm and Cancel close the
  // field.
  TextEntryState s{entry_.text, entry_.caret, entry_.allSelected};
  switch (ApplyTextEntryKey(s, key)) {
    case TextEntryAction::Confirm:
      CommitTextEntry();
      break;
    case TextEntryAction::Cancel:
      CancelTextEntry();
      break;
    case TextEntryAction::Edited:
      entry_.text = s.text;
      entry_.caret = s.caret;
      entry_.allSelected = s.allSelected;
      extraDirty_ = extraDirty_.Union(entry_.rect);
      break;
    case TextEntryAction::None:
      break;
  }
  return true;  // the open field takes every key
}

void IGraphics::OnFocusLost() {
  if (entry_.open) CommitTextEntry();
}

// Control, text and index are copied first because CloseTextEntry resets entry_. The completion
// therefore runs with the field already closed.
void IGraphics::CommitTextEntry() {
  if (!entry_.open) return;
  IControl* c = entry_.control;
  const std::string text = entry_.text;
  const int valIdx = entry_.valIdx;
  CloseTextEntry();
  if (!c) return;
  ++completeSends_;  // a typed value is one whole edit, even inside a press
  c->OnTextEntryCompletion(text.c_str(), valIdx);
  --completeSends_;
  c->SetDirty(false);
}

void IGraphics::CancelTextEntry() {
  if (entry_.open) CloseTextEntry();
}

// Shared by commit and cancel: repaints the field's area and its control, clears all entry state
// and gives keyboard focus back.
void IGraphics::CloseTextEntry() {
  extraDirty_ = extraDirty_.Union(entry_.rect);
  if (entry_.control) entry_.control->SetDirty(false);
  entry_ = {};
  if (window_) window_->ReleaseKeyFocus();
}

}  // namespace tovik::gui
