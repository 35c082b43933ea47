#pragma once
// IGraphics: the editor's graphics context. It owns the controls, knows the logical size and
// the two scales, dispatches the pointer and keys to controls, keeps the text entry field and
// the tooltip, tracks what must be repainted and forwards drawing to its canvas.
//
// Scale model: logical size W x H (1400 x 700 here) never changes; everything is drawn at
// draw scale x screen scale device pixels per unit. Physical size =
// int(int(W x drawScale) x screenScale) by int(int(H x drawScale) x screenScale).
//
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gui/bitmap.h"
#include "framework/gui/canvas.h"
#include "framework/gui/control.h"
#include "framework/gui/control_bases.h"
#include "framework/gui/editor_delegate.h"
#include "framework/gui/mouse.h"
#include "framework/gui/platform_window.h"

namespace tovik::gui {

enum class EUIResizerMode { Scale, Size };

inline constexpr double kTooltipDelaySeconds = 0.6;
inline constexpr double kDoubleClickSeconds = 0.4;

class IGraphics {
 public:
  IGraphics(IEditorDelegate& delegate, int width, int height, int fps, float drawScale);
  ~IGraphics();  // destroys every control (grip included), then the canvas
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IEditorDelegate& GetDelegate() const { return delegate_; }

  // --- Back ends. The canvas is required before drawing; the window is optional (off-screen
  // rendering has none).
  void SetCanvas(std::unique_ptr<ICanvas> canvas);
  ICanvas* GetCanvas() const { return canvas_.get(); }
  void SetPlatformWindow(IPlatformWindow* window) { window_ = window; }  // not owned
  IPlatformWindow* GetPlatformWindow() const { return window_; }

  // --- Resources, from the plug-in's embedded files. On Windows they are found through the
  // plug-in module's handle (from its load notification); null means the module holding this
  // code. Linux ignores it.
  void SetResourceModule(const void* module) { resourceModule_ = module; }
  bool LoadFont(const char* fontId, const char* fileName);
  // Decoded once per call; an invalid bitmap when missing.
  IBitmap LoadBitmap(const char* fileName, int nStates = 1, bool framesAreHorizontal = false,
                     int targetScale = 0);

  // --- Configuration.
  void EnableMouseOver(bool enable) { mouseOverEnabled_ = enable; }
  // Tooltips also enable mouse-over tracking.
  void EnableTooltips(bool enable);
  void SetScaleConstraints(float lo, float hi);
  int FPS() const { return fps_; }

  // --- Controls. Ownership passes to the context; the control gets the context and delegate,
  // then OnInit, OnResize and OnRescale run, and it joins the end of the list. A taken tag
  // refuses the attach: the control is destroyed and null returned.
  IControl* AttachControl(std::unique_ptr<IControl> control, int tag = kNoTag,
                          const char* group = "");
  // The grip: kept outside the list, drawn last, rescaled on every resize.
  void AttachCornerResizer(std::unique_ptr<ICornerResizerControl> resizer,
                           EUIResizerMode mode = EUIResizerMode::Scale,
                           bool layoutOnResize = false);
  int NControls() const { return static_cast<int>(controls_.size()); }
  IControl* GetControl(int index) const { return controls_[index].get(); }
  IControl* GetControlWithTag(int tag) const;
  ICornerResizerControl* GetCornerResizer() const { return cornerResizer_.get(); }
  // Topmost control under (x, y) that takes the mouse (the grip first), or null.
  IControl* GetMouseControl(float x, float y) const;

  // Parameter values pushed by the plug-in: every control bound to paramIdx takes the
  // normalised value (no action, marked for redraw).
  void SetParameterValueFromDelegate(int paramIdx, double normalised);

  // --- Sizes and scales.
  int Width() const { return width_; }
  int Height() const { return height_; }
  float GetDrawScale() const { return drawScale_; }
  float GetScreenScale() const { return screenScale_; }
  float GetTotalScale() const { return drawScale_ * screenScale_; }
  int WindowWidth() const;
  int WindowHeight() const;
  IRECT GetBounds() const { return {0.f, 0.f, float(width_), float(height_)}; }
  float GetMinScale() const { return minScale_; }
  float GetMaxScale() const { return maxScale_; }

  // Physical sizes truncate like int() but forgive float representation error, so that
  // 1400 x 0.65f gives 910 (not 909) and an adjusted host size comes back unchanged.
  // Resize(w, h, scale, askHost): constrain the size to the editor limits, clamp the scale to
  // the constraints, stop if nothing changed, store, rescale the grip, report the physical size
  // to the delegate (a host request with askHost), resize the window, rescale and redraw all.
  void Resize(int width, int height, float scale, bool askHost);
  // Stores s, reports the physical size with the host asked to follow, resizes the window,
  // rescales and redraws everything.
  void SetScreenScale(float s);
  // Limits the logical size is constrained to in Resize (the editor limits of the plug-in).
  void SetSizeLimits(int minW, int maxW, int minH, int maxH);

  // --- Pointer and keys from the platform window, in logical units. `now` is seconds on a
  // monotonic clock (for tooltips).
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  // The platform window reports a second press within kDoubleClickSeconds of the first (and
  // near it) here instead of OnMouseDown; a control that does not want double-clicks gets it as
  // an ordinary press. Either way a release follows.
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  // Movement with a button held: goes to the captured control (even outside the window), or
  // drives the drag-resize.
  void OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod);
  // Movement without a button: hover tracking and tooltips.
  void OnMouseOver(float x, float y, const IMouseMod& mod, double now);
  void OnMouseOut();  // the pointer left the window
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  // True when the key was used (by the entry field).
  bool OnKeyDown(const IKeyPress& key);
  void OnFocusLost();    // confirms an open entry field
  void OnCaptureLost();  // the platform lost the pointer grab: ends the press as a release
  IControl* GetCapturedControl() const { return captured_; }
  bool IsInDragResize() const { return dragResizing_; }
  void StartDragResize();

  ECursor SetMouseCursor(ECursor cursor);

  // --- Entry field (one line; digits, point, plus, minus; 7 characters).
  void CreateTextEntry(IControl& control, const IText& style, const IRECT& r,
                       const std::string& initial, int valIdx);
  bool IsTextEntryOpen() const { return entry_.open; }
  const std::string& GetTextEntryString() const { return entry_.text; }
  const IRECT& GetTextEntryRect() const { return entry_.rect; }
  void CommitTextEntry();
  void CancelTextEntry();

  // --- Tooltip shown now (empty when none).
  const std::string& GetShownTooltip() const { return tooltipShown_; }

  // --- Gestures: a control sending its value to the host. During the control's own press
  // the gesture opens at the first value and closes at the release; otherwise each send is
  // a complete begin/value/end.
  void SendParameterValueFromControl(IControl& control, int paramIdx, double normalised);

  // --- Repaint.
  // Advances tooltips; if anything is dirty, draws the dirty regions into the canvas and
  // returns true with the device-pixel rectangles to present (each changed region on its own:
  // a meter and a plot far apart are two small rectangles, not one that spans both).
  bool OnFrame(double now, std::vector<IRECT>& devicePixels);
  // The same with one rectangle around them all.
  bool OnFrame(double now, IRECT* devicePixels);
  // Marks everything dirty.
  void SetAllControlsDirty();
  // Full repaint now (off-screen renders, expose).
  void DrawAll();
  // What the next frame repaints, in logical units: the dirty controls (the live part of one
  // repainted over its kept backdrop), the overlays that changed, overlapping ones merged.
  std::vector<IRECT> DirtyRegions() const;
  // Their union (empty when clean).
  IRECT DirtyArea() const;

  // --- Drawing, in logical units, clipped by the context to the drawing control's rectangle.
  void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float width = 1.f);
  void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, float width = 1.f);
  void DrawPolyline(const IColor& c, const float* xs, const float* ys, int n, float width = 1.f);
  void DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float width = 1.f);
  void FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius);
  void FillRect(const IColor& c, const IRECT& r);
  void FillCircle(const IColor& c, float cx, float cy, float r);
  void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3);
  void DrawText(const IText& style, std::string_view text, const IRECT& r);
  void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& r);
  void DrawBitmapRegion(const IBitmap& bitmap, const IRECT& r, int srcX, int srcY);
  void PathTransformSave();
  void PathTransformRestore();
  void PathTransformTranslate(float x, float y);
  void PathTransformScale(float sx, float sy);
  void PathTransformScale(float s) { PathTransformScale(s, s); }

  // --- Layers. A layer is invalid after a scale change or when its control's rectangle
  // changed; CheckLayer answers that (false for null).
  void StartLayer(IControl* owner, const IRECT& r);
  ILayerPtr EndLayer();
  bool CheckLayer(const ILayerPtr& layer) const;
  void DrawLayer(const ILayerPtr& layer, const IRECT& r);

 private:
  friend class IControl;

  struct TextEntry {
    bool open = false;
    IControl* control = nullptr;
    IText style;
    IRECT rect;
    std::string text;
    int valIdx = 0;
    int caret = 0;             // insertion point, 0..text.size()
    bool allSelected = false;  // the prefilled text is selected: typing replaces it
  };
  // What the context knows of a layer it handed out, to answer CheckLayer.
  struct LayerRecord {
    const ILayer* layer = nullptr;
    const IControl* owner = nullptr;
    IRECT ownerRect;
    unsigned scaleGeneration = 0;
  };
  struct FontRecord {
    std::string id;
    std::string fileName;
  };
  // The frame's pixels under a control that keeps its backdrop, as they were right after its
  // DrawBackdrop, and what they depend on.
  struct KeptBackdrop {
    const IControl* control = nullptr;
    PixelBox box;  // the control's rectangle on the device
    std::uint64_t version = 0;
    unsigned scaleGeneration = 0;
    bool valid = false;
    bool keptThisFrame = false;
    std::vector<std::uint32_t> pixels;  // box.W() words per row
  };

  void DrawControl(IControl& c, const PixelBox& areaBox, bool fromBackdrop);
  void DrawRegions(const std::vector<IRECT>& regions);
  // The control's kept backdrop while it still shows what would be drawn now, else null.
  KeptBackdrop* CurrentBackdrop(const IControl& c);
  const KeptBackdrop* CurrentBackdrop(const IControl& c) const;
  void KeepBackdrop(const IControl& c, const PixelBox& areaBox);
  // After a frame: a backdrop under which an earlier control was repainted is out of date.
  void ForgetCoveredBackdrops();
  PixelBox DeviceBox(const IRECT& logical) const;
  void DrawTextEntry();
  void DrawTooltip();
  void RescaleAll();
  void ScaleChanged(bool askHost);
  void UpdateHover(float x, float y, const IMouseMod& mod);
  void HideTooltip();
  void ShowTooltip(double now);
  void ReleaseCapture(float x, float y, const IMouseMod& mod);
  void SendComplete(int paramIdx, double normalised);
  void CloseTextEntry();
  IRECT DeviceRect(const IRECT& logical) const;
  void PruneLayerRecords();

  IEditorDelegate& delegate_;
  const void* resourceModule_ = nullptr;
  std::unique_ptr<ICanvas> canvas_;
  IPlatformWindow* window_ = nullptr;
  std::vector<std::unique_ptr<IControl>> controls_;
  std::unique_ptr<ICornerResizerControl> cornerResizer_;
  EUIResizerMode resizerMode_ = EUIResizerMode::Scale;
  bool layoutOnResize_ = false;

  int width_;
  int height_;
  int fps_;
  float drawScale_;
  float screenScale_ = 1.f;
  float minScale_ = 0.65f;
  float maxScale_ = 1.5f;
  int minW_ = 0, maxW_ = 1 << 20, minH_ = 0, maxH_ = 1 << 20;

  bool mouseOverEnabled_ = false;
  bool tooltipsEnabled_ = false;
  IControl* captured_ = nullptr;
  IControl* mouseOver_ = nullptr;
  bool gestureOpen_ = false;
  int gestureParam_ = kNoParameter;
  int completeSends_ = 0;  // > 0 while each send must be a whole begin/value/end
  bool dragResizing_ = false;
  float dragResizeX0_ = 0.f, dragResizeY0_ = 0.f;
  float dragResizeScale0_ = 1.f;
  float lastX_ = 0.f, lastY_ = 0.f;
  double restStart_ = 0.0;
  bool resting_ = false;
  float restX_ = 0.f, restY_ = 0.f;
  std::string tooltipShown_;
  IRECT tooltipRect_;
  TextEntry entry_;
  IRECT extraDirty_;  // tooltip, entry field, grip
  bool fullRepaint_ = true;
  ECursor cursor_ = ECursor::Arrow;
  IControl* drawingControl_ = nullptr;
  double nextFrame_ = 0.0;
  unsigned scaleGeneration_ = 0;
  std::vector<LayerRecord> layers_;
  std::vector<IControl*> layerOwners_;  // StartLayer's owner until the matching EndLayer
  std::vector<FontRecord> fonts_;
  std::vector<KeptBackdrop> backdrops_;
};

}  // namespace tovik::gui
