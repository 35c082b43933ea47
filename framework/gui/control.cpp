/*
 * IControl's default behaviour: value slots kept in [0, 1], hover tracking, and the links from a
 * control to its graphics context and delegate. Until Attach sets them, graphics_ and delegate_
 * are null, and the methods that reach the host or look up a parameter return early or find
 * nothing. Values reach the host in two ways: SetDirty with an action sends each slot's value,
 * while SetValueToDefault and OnTextEntryCompletion send one complete gesture through
 * SendComplete. Only slot 0 can have a parameter, because GetParamIdx gives kNoParameter for every
 * other slot.
 */
#include "framework/gui/control.h"

#include <algorithm>

#include "framework/gui/editor_delegate.h"
#include "framework/gui/graphics.h"
#include "framework/param.h"

namespace tovik::gui {

IControl::IControl(const IRECT& bounds, int paramIdx)
    : rect_(bounds), targetRect_(bounds), values_(1, 0.0), paramIdx_(paramIdx) {}

void IControl::Attach(IGraphics* g, IEditorDelegate* d, int tag) {
  graphics_ = g;
  delegate_ = d;
  tag_ = tag;
  // A bound control starts at its parameter's value, so the first frame is right.
  if (const Param* p = GetParam()) values_[0] = p->toNormalised(p->value());
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) { OnMouseDown(x, y, mod); }
void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
  if (!mouseIsOver_) {
    mouseIsOver_ = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut() {
  if (mouseIsOver_) {
    mouseIsOver_ = false;
    SetDirty(false);
  }
}

void IControl::SetValueFromDelegate(double v, int valIdx) {
  // The range check matters because GetValue and SetValue index values_ without one; an equal
  // value skips the redraw.
  if (valIdx < 0 || valIdx >= NVals()) return;
  if (values_[valIdx] != v) {
    values_[valIdx] = v;
    SetDirty(false);
  }
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
  dirty_ = true;
  // Clamping happens on every mark, so a wheel step from 0.995 by +0.01 is stored as 1.0 before
  // anything is sent.
  for (double& v : values_) v = std::clamp(v, 0.0, 1.0);
  if (!triggerAction || graphics_ == nullptr) return;
  for (int i = 0; i < NVals(); ++i) {
    if (valIdx != kNoValIdx && i != valIdx) continue;
    const int p = GetParamIdx(i);
    if (p != kNoParameter) graphics_->SendParameterValueFromControl(*this, p, values_[i]);
  }
}

void IControl::SetValueToDefault(int valIdx) {
  if (graphics_ == nullptr) return;
  for (int i = 0; i < NVals(); ++i) {
    if (valIdx != kNoValIdx && i != valIdx) continue;
    const Param* p = GetParam(i);
    if (p == nullptr) continue;
    // Sets dirty_ directly instead of calling SetDirty, so only SendComplete reaches the host and
    // nothing is sent twice.
    values_[i] = p->toNormalised(p->defaultValue());
    dirty_ = true;
    graphics_->SendComplete(GetParamIdx(i), values_[i]);
  }
}

void IControl::PromptUserInput(const IRECT& r, int valIdx) {
  const Param* p = GetParam(valIdx);
  if (graphics_ == nullptr || p == nullptr || p->type() != ParamType::kDouble) return;
  char text[kParamTextSize + 1];
  p->displayText(p->fromNormalised(GetValue(valIdx)), text, sizeof text);
  graphics_->CreateTextEntry(*this, text_, r, text, valIdx);
}

void IControl::OnTextEntryCompletion(const char* text, int valIdx) {
  const Param* p = GetParam(valIdx);
  if (graphics_ == nullptr || p == nullptr || valIdx < 0 || valIdx >= NVals()) return;
  double plain = 0.0;
  // Text that does not parse leaves both the value and the host untouched.
  if (!p->textToPlain(text, plain)) return;
  values_[valIdx] = p->toNormalised(p->constrain(plain));
  dirty_ = true;
  graphics_->SendComplete(GetParamIdx(valIdx), values_[valIdx]);
}

const Param* IControl::GetParam(int valIdx) const {
  const int p = GetParamIdx(valIdx);
  if (delegate_ == nullptr || p == kNoParameter) return nullptr;
  return delegate_->GetParam(p);
}

void IControl::SetRECT(const IRECT& r) {
  rect_ = r;
  OnResize();
  SetDirty(false);
}

}  // namespace tovik::gui
