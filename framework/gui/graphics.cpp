// The graphics context: controls, resources, sizes and scales, gestures.
#include "framework/gui/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/editor_pixels.h"
#include "resources/embedded_resources.h"

namespace tovik::gui {

// The frame rate is kept at 1 or more so the frame period 1.0 / fps in OnFrame stays finite; a
// draw scale that is zero, negative or NaN becomes 1.
IGraphics::IGraphics(IEditorDelegate& delegate, int width, int height, int fps, float drawScale)
    : delegate_(delegate),
      width_(width),
      height_(height),
      fps_(std::max(fps, 1)),
      drawScale_(drawScale > 0.f ? drawScale : 1.f) {}

IGraphics::~IGraphics() {
  captured_ = nullptr;
  mouseOver_ = nullptr;
  entry_ = {};
  controls_.clear();
  cornerResizer_.reset();
  canvas_.reset();
}

void IGraphics::SetCanvas(std::unique_ptr<ICanvas> canvas) {
  canvas_ = std::move(canvas);
  fullRepaint_ = true;
  if (!canvas_) return;
  // Fonts registered before the canvas existed.
  for (const FontRecord& f : fonts_) {
    if (auto res = findResource(f.fileName, resourceModule_))
      canvas_->LoadFont(f.id, res->bytes.data(), res->bytes.size());
  }
}

bool IGraphics::LoadFont(const char* fontId, const char* fileName) {
  const std::string id = fontId ? fontId : "";
  const std::string file = fileName ? fileName : "";
  auto res = findResource(file, resourceModule_);
  if (!res) {
    std::fprintf(stderr, "tovik: editor font \"%s\" is missing; texts are drawn in a fallback font\n",
                 file.c_str());
    return false;
  }
  // Fonts are recorded by id only once their file is found: loading an id again replaces its file
  // name, so a later SetCanvas loads the newest file for it.
  auto known = std::find_if(fonts_.begin(), fonts_.end(), [&](auto& f) { return f.id == id; });
  if (known == fonts_.end()) fonts_.push_back({id, file});
  else known->fileName = file;
  // Without a canvas the font is only recorded and true is returned; SetCanvas loads it later.
  if (!canvas_) return true;
  if (canvas_->LoadFont(id, res->bytes.data(), res->bytes.size())) return true;
  std::fprintf(stderr, "tovik: editor font \"%s\" cannot be used; texts are drawn in a fallback font\n",
               file.c_str());
  return false;
}

// The two trailing arguments are ignored. A failed decode still returns the name, and nStates is
// raised to at least 1, so 0 or -3 gives a single state.
IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool, int) {
  const std::string name = fileName ? fileName : "";
  IBitmap bitmap;
  if (auto res = findResource(name, resourceModule_)) bitmap = DecodeBitmap(res->bytes.data(), res->bytes.size(), name);
  if (!bitmap.IsValid()) {
    std::fprintf(stderr, "tovik: editor image \"%s\" is missing or unreadable; drawn without it\n",
                 name.c_str());
    bitmap.name = name;
  }
  bitmap.nStates = std::max(nStates, 1);
  return bitmap;
}

void IGraphics::EnableTooltips(bool enable) {
  // Turning tooltips on also turns mouse-over tracking on, but turning them off leaves tracking as
  // it was and hides any tooltip being shown.
  tooltipsEnabled_ = enable;
  if (enable) mouseOverEnabled_ = true;
  if (!enable) HideTooltip();
}

void IGraphics::SetScaleConstraints(float lo, float hi) {
  // Bounds given in either order are accepted: (1.5, 0.65) stores 0.65 and 1.5, which keeps
  // std::clamp in Resize from getting a low bound above the high one.
  minScale_ = std::min(lo, hi);
  maxScale_ = std::max(lo, hi);
}

IControl* IGraphics::AttachControl(std::unique_ptr<IControl> control, int tag, const char*) {
  if (!control) return nullptr;
  // Returning here destroys the control with its unique_ptr; an untagged control is never refused.
  // The group argument is not used.
  if (tag != kNoTag && GetControlWithTag(tag) != nullptr) return nullptr;  // destroys it
  IControl* c = control.get();
  // The context and delegate are attached before OnInit, OnResize and OnRescale run, so those can
  // already reach both.
  c->Attach(this, &delegate_, tag);
  c->OnInit();
  c->OnResize();
  c->OnRescale();
  c->SetDirty(false);
  // Appended last means on top: DrawRegions draws it after the earlier controls, and
  // GetMouseControl, walking backwards, finds it first.
  controls_.push_back(std::move(control));
  return c;
}

void IGraphics::AttachCornerResizer(std::unique_ptr<ICornerResizerControl> resizer,
                                    EUIResizerMode mode, bool layoutOnResize) {
  // Hover and capture pointers to the old grip are dropped before the assignment below destroys
  // it, so they cannot dangle.
  if (cornerResizer_.get() == mouseOver_ && mouseOver_) mouseOver_ = nullptr;
  if (cornerResizer_.get() == captured_ && captured_) captured_ = nullptr;
  cornerResizer_ = std::move(resizer);
  resizerMode_ = mode;
  layoutOnResize_ = layoutOnResize;
  if (!cornerResizer_) return;
  cornerResizer_->Attach(this, &delegate_, kNoTag);
  cornerResizer_->OnInit();
  cornerResizer_->OnResize();
  cornerResizer_->OnRescale();
  cornerResizer_->SetDirty(false);
}

IControl* IGraphics::GetControlWithTag(int tag) const {
  if (tag == kNoTag) return nullptr;
  for (const auto& c : controls_)
    if (c->GetTag() == tag) return c.get();
  return nullptr;
}

IControl* IGraphics::GetMouseControl(float x, float y) const {
  auto takes = [&](const IControl* c) {
    return c && !c->GetIgnoreMouse() && c->GetTargetRECT().Contains(x, y);
  };
  // The grip is checked first, then controls from the end of the list, topmost first; an all-zero
  // target rectangle contains nothing, so such a control never takes the mouse.
  if (takes(cornerResizer_.get())) return cornerResizer_.get();
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (takes(it->get())) return it->get();
  return nullptr;
}

void IGraphics::SetParameterValueFromDelegate(int paramIdx, double normalised) {
  for (const auto& c : controls_)
    if (c->GetParamIdx() == paramIdx) c->SetValueFromDelegate(normalised);
  if (cornerResizer_ && cornerResizer_->GetParamIdx() == paramIdx)
    cornerResizer_->SetValueFromDelegate(normalised);
}

// --- Sizes and scales

int IGraphics::WindowWidth() const {
  return editorPhysicalPixels(width_, drawScale_, screenScale_);
}

int IGraphics::WindowHeight() const {
  return editorPhysicalPixels(height_, drawScale_, screenScale_);
}

void IGraphics::SetSizeLimits(int minW, int maxW, int minH, int maxH) {
  minW_ = std::min(minW, maxW);
  maxW_ = std::max(minW, maxW);
  minH_ = std::min(minH, maxH);
  maxH_ = std::max(minH, maxH);
}

// The size is clamped before the scale is checked, and a NaN or infinite scale drops the whole
// call, size included. With a 1.5 maximum, a scale of 2.0 stores 1.5; if that size and scale are
// already current, nothing is told to anyone.
void IGraphics::Resize(int width, int height, float scale, bool askHost) {
  width = std::clamp(width, minW_, maxW_);
  height = std::clamp(height, minH_, maxH_);
  if (!std::isfinite(scale)) return;
  scale = std::clamp(scale, minScale_, maxScale_);
  if (width == width_ && height == height_ && scale == drawScale_) return;
  width_ = width;
  height_ = height;
  drawScale_ = scale;
  ScaleChanged(askHost);
}

void IGraphics::SetScreenScale(float s) {
  // Zero, negative, NaN (the negated comparison catches it) and infinite scales are ignored, as is
  // an unchanged one; a change always asks the host to follow.
  if (!(s > 0.f) || !std::isfinite(s) || s == screenScale_) return;
  screenScale_ = s;
  ScaleChanged(true);
}

void IGraphics::ScaleChanged(bool askHost) {
  // A new generation makes every layer and kept backdrop made at the old scale fail CheckLayer and
  // CurrentBackdrop.
  ++scaleGeneration_;
  if (cornerResizer_) cornerResizer_->OnRescale();
  delegate_.EditorResizeFromUI(WindowWidth(), WindowHeight(), askHost);
  if (window_) window_->Resize(WindowWidth(), WindowHeight());
  RescaleAll();
  HideTooltip();
}

void IGraphics::RescaleAll() {
  for (const auto& c : controls_) {
    c->OnRescale();
    c->SetDirty(false);
  }
  if (cornerResizer_) cornerResizer_->SetDirty(false);
  fullRepaint_ = true;
}

// --- Gestures

void IGraphics::SendParameterValueFromControl(IControl& control, int paramIdx, double normalised) {
  if (paramIdx == kNoParameter) return;
  // A control that does not hold the pointer capture, or any send while completeSends_ is raised,
  // gets a whole begin/value/end per value.
  if (completeSends_ > 0 || captured_ != &control) {
    SendComplete(paramIdx, normalised);
    return;
  }
  // One gesture at a time: if the captured control sends parameter 3 and then 5, the host sees
  // begin 3, value 3, end 3, begin 5, value 5, and gesture 5 stays open here.
  if (gestureOpen_ && gestureParam_ != paramIdx) {
    delegate_.EndInformHostOfParamChangeFromUI(gestureParam_);
    gestureOpen_ = false;
  }
  if (!gestureOpen_) {
    delegate_.BeginInformHostOfParamChangeFromUI(paramIdx);
    gestureOpen_ = true;
    gestureParam_ = paramIdx;
  }
  delegate_.SendParameterValueFromUI(paramIdx, normalised);
}

void IGraphics::SendComplete(int paramIdx, double normalised) {
  delegate_.BeginInformHostOfParamChangeFromUI(paramIdx);
  delegate_.SendParameterValueFromUI(paramIdx, normalised);
  delegate_.EndInformHostOfParamChangeFromUI(paramIdx);
}

// --- Layers

void IGraphics::StartLayer(IControl* owner, const IRECT& r) {
  if (!canvas_) return;
  layerOwners_.push_back(owner);
  canvas_->StartLayer(r);
}

ILayerPtr IGraphics::EndLayer() {
  if (!canvas_ || layerOwners_.empty()) return nullptr;
  IControl* owner = layerOwners_.back();
  layerOwners_.pop_back();
  ILayerPtr layer = canvas_->EndLayer();
  if (!layer) return nullptr;
  // Dead owners are pruned first, so no record points at a destroyed control when CheckLayer reads
  // its rectangle.
  PruneLayerRecords();
  LayerRecord rec{layer.get(), owner, owner ? owner->GetRECT() : IRECT{}, scaleGeneration_};
  // A new layer may live where a freed one did: the newest record for an address wins.
  auto same = std::find_if(layers_.begin(), layers_.end(),
                           [&](const LayerRecord& r) { return r.layer == layer.get(); });
  if (same != layers_.end()) *same = rec;
  else layers_.push_back(rec);
  return layer;
}

void IGraphics::PruneLayerRecords() {
  // Records of controls that no longer exist cannot be asked about again.
  std::erase_if(layers_, [&](const LayerRecord& r) {
    if (r.owner == nullptr) return false;
    if (r.owner == cornerResizer_.get()) return false;
    return std::none_of(controls_.begin(), controls_.end(),
                        [&](const auto& c) { return c.get() == r.owner; });
  });
}

bool IGraphics::CheckLayer(const ILayerPtr& layer) const {
  // Null or already invalid layers give false.
  if (!layer || !layer->IsValid()) return false;
  auto rec = std::find_if(layers_.begin(), layers_.end(),
                          [&](const LayerRecord& r) { return r.layer == layer.get(); });
  if (rec == layers_.end()) return true;  // not made through this context: nothing to compare
  const bool valid = rec->scaleGeneration == scaleGeneration_ &&
                     (rec->owner == nullptr || rec->owner->GetRECT() == rec->ownerRect);
  // A failed check invalidates the layer, so later checks stop at IsValid even if the rectangle
  // returns to its recorded value.
  if (!valid) layer->Invalidate();
  return valid;
}

void IGraphics::DrawLayer(const ILayerPtr& layer, const IRECT& r) {
  if (canvas_ && layer) canvas_->DrawLayerFitted(*layer, r);
}

}  // namespace tovik::gui
