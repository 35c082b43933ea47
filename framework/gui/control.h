#pragma once
// IControl: one element of the editor with a rectangle, value slots, an optional parameter,
// a tag, a tooltip and the mouse and draw operations a control overrides.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/geometry.h"
#include "framework/gui/mouse.h"
#include "framework/gui/text.h"

namespace tovik {
class Param;
}

namespace tovik::gui {

class IGraphics;
class IEditorDelegate;

inline constexpr int kNoParameter = -1;
inline constexpr int kNoTag = -1;
inline constexpr int kNoValIdx = -1;

class IControl {
 public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse, in logical units. A control receives every press in its rectangle, any button.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod);
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);  // default: OnMouseDown
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // Pointer moves over the control: sets the hover flag (and marks for redraw on change).
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  // Pointer left the control: clears the hover flag (and marks for redraw on change).
  virtual void OnMouseOut();

  virtual void Draw(IGraphics& g) = 0;

  // --- Kept backdrop. A control whose look is a part that rarely changes (a plot's frame,
  // grid and captions) under one that changes often (its curves) draws the first here and
  // the second in Draw, and says so with KeepsBackdrop. The graphics context then keeps the
  // frame's pixels under the control as they are after DrawBackdrop, and while nothing under
  // the control and no BackdropVersion changed it repaints the control from them: only Draw
  // runs, and only over LivePart. The pixels are the same as those of a whole repaint.
  virtual bool KeepsBackdrop() const { return false; }
  // Drawn right before Draw, in the same clip.
  virtual void DrawBackdrop(IGraphics& /*g*/) {}
  // Changes whenever DrawBackdrop would draw something else.
  virtual std::uint64_t BackdropVersion() const { return 0; }
  // What Draw can change, within the rectangle, while the backdrop is kept.
  virtual IRECT LivePart() const { return rect_; }

  // After attaching, once the control has its graphics context and delegate.
  virtual void OnInit() {}
  // The control's rectangle changed (also once at attach).
  virtual void OnResize() {}
  // The draw scale or screen scale changed (also once at attach).
  virtual void OnRescale() {}

  // The entry field opened by PromptUserInput was confirmed. Default: the text becomes the
  // parameter's plain value by its text-to-value rules, normalised, set here and sent to the
  // host as one complete gesture.
  virtual void OnTextEntryCompletion(const char* text, int valIdx);

  // Values: normalised 0..1 per slot (one slot by default).
  int NVals() const { return static_cast<int>(values_.size()); }
  double GetValue(int valIdx = 0) const { return values_[valIdx]; }
  void SetValue(double v, int valIdx = 0) { values_[valIdx] = v; }
  // Sets the value as the plug-in pushes it (parameter changes from host, state, open): no
  // action, no host traffic, marked for redraw.
  virtual void SetValueFromDelegate(double v, int valIdx = 0);
  // Marks the control for redraw and clamps every value slot to [0, 1]. With triggerAction and
  // a parameter, the value of `valIdx` (every slot for kNoValIdx) goes to the host.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  bool IsDirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  // The parameter's normalised default, set and sent to the host as one gesture.
  void SetValueToDefault(int valIdx = kNoValIdx);

  // Opens the graphics context's entry field over r, prefilled with the parameter's display
  // text without unit, in this control's text style.
  void PromptUserInput(const IRECT& r, int valIdx = 0);

  int GetParamIdx(int valIdx = 0) const { return valIdx == 0 ? paramIdx_ : kNoParameter; }
  const Param* GetParam(int valIdx = 0) const;

  const IRECT& GetRECT() const { return rect_; }
  void SetRECT(const IRECT& r);  // runs OnResize and marks for redraw
  const IRECT& GetTargetRECT() const { return targetRect_; }
  void SetTargetRECT(const IRECT& r) { targetRect_ = r; }
  void SetTargetAndDrawRECTs(const IRECT& r) { targetRect_ = r; SetRECT(r); }

  int GetTag() const { return tag_; }
  bool GetIgnoreMouse() const { return ignoreMouse_; }
  void SetIgnoreMouse(bool ignore) { ignoreMouse_ = ignore; }
  bool GetMouseIsOver() const { return mouseIsOver_; }
  void SetMouseIsOver(bool over) { mouseIsOver_ = over; }

  const std::string& GetTooltip() const { return tooltip_; }
  void SetTooltip(const char* text) { tooltip_ = text ? text : ""; }

  const IText& GetText() const { return text_; }
  void SetText(const IText& t) { text_ = t; }

  // Dblclick handling: when false the graphics context delivers a second quick press as an
  // ordinary press.
  bool GetWantsDblClick() const { return wantsDblClick_; }
  void SetWantsDblClick(bool w) { wantsDblClick_ = w; }

  IGraphics* GetUI() const { return graphics_; }
  IEditorDelegate* GetDelegate() const { return delegate_; }

 protected:
  IRECT rect_;
  IRECT targetRect_;  // hit-test rectangle
  std::vector<double> values_;
  IText text_;
  std::string tooltip_;
  int paramIdx_;
  int tag_ = kNoTag;
  bool ignoreMouse_ = false;
  bool mouseIsOver_ = false;
  bool dirty_ = true;
  bool wantsDblClick_ = true;

 private:
  friend class IGraphics;
  void Attach(IGraphics* g, IEditorDelegate* d, int tag);
  IGraphics* graphics_ = nullptr;
  IEditorDelegate* delegate_ = nullptr;
};

}  // namespace tovik::gui
