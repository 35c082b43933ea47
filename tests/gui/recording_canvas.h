/*
 * Each ICanvas override packs its arguments into a CanvasCall through Call and appends it through
 * Add, which stamps how many layers are open at that moment. StartLayer pushes its rectangle onto
 * a stack and EndLayer pops it, returning a RecordingLayer sized with the scale from the most
 * recent BeginFrame. Tests read the calls vector directly or filter it with Find and Texts. Clear
 * empties the log between frames but keeps the frame count, the size and the open layers.
 */
#pragma once
// A canvas that draws nothing and records every call, for tests of what controls draw and of
// the graphics context's framing, clipping and layers. Text measures 0.5 x size per character.

#include <memory>
#include <string>
#include <vector>

#include "framework/gui/canvas.h"

namespace tovik::gui::testing {

struct CanvasCall {
  std::string op;            // "FillRect", "DrawText", "ClipToRect", "StartLayer", ...
  IColor colour;             // drawing ops
  IRECT rect;                // rectangle argument, or the bounds of a line/arc/circle/triangle
  std::vector<float> args;   // the numeric arguments in order (after colour), for the others
  std::string text;          // DrawText; the bitmap name for bitmap ops
  IText style;               // DrawText
  int srcX = 0, srcY = 0;    // DrawBitmapRegion
  int layerDepth = 0;        // open layers when the call was made
};

// Fields not passed in stay default-constructed, so text, style and the source offsets must be set
// by the caller where an op needs them.
inline CanvasCall Call(std::string op, IColor colour = {}, IRECT rect = {},
                       std::vector<float> args = {}) {
  CanvasCall c;
  c.op = std::move(op);
  c.colour = colour;
  c.rect = rect;
  c.args = std::move(args);
  return c;
}

class RecordingLayer final : public ILayer {
 public:
  // Pixel size rounds up unless the product is already whole. A width of 10.5 at scale 1.5 gives
  // int(15.75 + 0.999) = 16, while 10.5 at scale 2 gives int(21.999) = 21.
  RecordingLayer(const IRECT& r, float scale) {
    bounds_ = r;
    pixelWidth_ = int(r.W() * scale + 0.999f);
    pixelHeight_ = int(r.H() * scale + 0.999f);
  }
};

class RecordingCanvas : public ICanvas {
 public:
  std::vector<CanvasCall> calls;
  int frames = 0;
  float scale = 1.f;
  int width = 0, height = 0;

  // Only the call log is emptied. The frames count, the frame size and the open-layer stack are
  // left as they are.
  void Clear() { calls.clear(); }
  // Calls with this op, in order.
  std::vector<CanvasCall> Find(const std::string& op) const {
    std::vector<CanvasCall> out;
    for (const auto& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  // Texts drawn, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.op == "DrawText") out.push_back(c.text);
    return out;
  }

  // The scale is kept so that layers ended later in the frame are sized with it.
  void BeginFrame(int w, int h, float s) override {
    ++frames;
    width = w;
    height = h;
    scale = s;
    Add(Call("BeginFrame", {}, {}, {float(w), float(h), s}));
  }
  void EndFrame() override { Add(Call("EndFrame")); }
  void ClipToRect(const IRECT& r) override { Add(Call("ClipToRect", {}, r)); }
  void ResetClip() override { Add(Call("ResetClip")); }
  void PathTransformSave() override { Add(Call("PathTransformSave")); }
  void PathTransformRestore() override { Add(Call("PathTransformRestore")); }
  void PathTransformTranslate(float x, float y) override { Add(Call("PathTransformTranslate", {}, {}, {x, y})); }
  void PathTransformScale(float sx, float sy) override { Add(Call("PathTransformScale", {}, {}, {sx, sy})); }

  // The rect takes the endpoints in the order given, so a line drawn right to left records L
  // greater than R.
  void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float w) override {
    Add(Call("DrawLine", c, {x1, y1, x2, y2}, {x1, y1, x2, y2, w}));
  }
  void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, float w) override {
    // The rect is the bounding box of the whole circle, whatever the start and end angles are.
    Add(Call("DrawArc", c, {cx - r, cy - r, cx + r, cy + r}, {cx, cy, r, a1, a2, w}));
  }
  void DrawRoundRect(const IColor& c, const IRECT& r, float rad, float w) override {
    Add(Call("DrawRoundRect", c, r, {rad, w}));
  }
  void FillRoundRect(const IColor& c, const IRECT& r, float rad) override {
    Add(Call("FillRoundRect", c, r, {rad}));
  }
  void FillRect(const IColor& c, const IRECT& r) override { Add(Call("FillRect", c, r)); }
  void FillCircle(const IColor& c, float cx, float cy, float r) override {
    Add(Call("FillCircle", c, {cx - r, cy - r, cx + r, cy + r}, {cx, cy, r}));
  }
  void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3) override {
    // The rect stays default here, so the triangle's vertices are only available in args.
    Add(Call("FillTriangle", c, {}, {x1, y1, x2, y2, x3, y3}));
  }
  void DrawText(const IText& style, std::string_view text, const IRECT& r) override {
    CanvasCall c = Call("DrawText", style.fgColor, r);
    c.text = std::string(text);
    c.style = style;
    Add(std::move(c));
  }
  TextExtent MeasureText(const IText& style, std::string_view text) override {
    // Width is 0.5 × size per byte of text, so size 10 and "abc" give 15; a multi-byte UTF-8
    // character counts once per byte. The other two values are 0.8 and 0.2 of the size.
    return {0.5f * style.size * float(text.size()), 0.8f * style.size, 0.2f * style.size};
  }
  void DrawFittedBitmap(const IBitmap& b, const IRECT& r) override {
    CanvasCall c = Call("DrawFittedBitmap", {}, r);
    c.text = b.name;
    Add(std::move(c));
  }
  void DrawBitmapRegion(const IBitmap& b, const IRECT& r, int x, int y) override {
    CanvasCall c = Call("DrawBitmapRegion", {}, r);
    c.text = b.name;
    c.srcX = x;
    c.srcY = y;
    Add(std::move(c));
  }
  void StartLayer(const IRECT& r) override {
    Add(Call("StartLayer", {}, r));
    open_.push_back(r);
  }
  ILayerPtr EndLayer() override {
    // Ending a layer when none is open records nothing and returns null.
    if (open_.empty()) return nullptr;
    const IRECT r = open_.back();
    open_.pop_back();
    Add(Call("EndLayer", {}, r));
    // The EndLayer call is added after the pop and the StartLayer call before the push, so both
    // record the depth outside the layer. Calls made in between record one more.
    return std::make_unique<RecordingLayer>(r, scale);
  }
  void DrawLayerFitted(const ILayer& layer, const IRECT& r) override {
    // The args carry the layer's own bounds, so tests can compare them with the rectangle the
    // layer is drawn into.
    Add(Call("DrawLayerFitted", {}, r, {layer.Bounds().L, layer.Bounds().T, layer.Bounds().R, layer.Bounds().B}));
  }
  bool LoadFont(std::string_view id, const unsigned char*, std::size_t) override {
    // Every font load succeeds, and its id is remembered in fonts.
    fonts.emplace_back(id);
    return true;
  }
  const unsigned char* Pixels(int* w, int* h, int* stride) const override {
    if (w) *w = width;
    if (h) *h = height;
    if (stride) *stride = 0;
    // Reports the size from the last BeginFrame, a stride of 0 and no pixel data.
    return nullptr;
  }

  std::vector<std::string> fonts;

 private:
  void Add(CanvasCall c) {
    c.layerDepth = int(open_.size());
    calls.push_back(std::move(c));
  }
  std::vector<IRECT> open_;
};

}  // namespace tovik::gui::testing
