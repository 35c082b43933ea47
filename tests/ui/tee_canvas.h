/*
 * Forwards every canvas call to two canvases: the drawing canvas it owns and the public recording
 * canvas `record`, so a test can check both the pixels and the call log of the same render. Each
 * forwarding override calls `record` first and `draw_` second with the same arguments. Where a
 * call returns something (MeasureText, EndLayer, LoadFont, Pixels), only the drawing canvas's
 * answer is returned. TextsIn and PlateFrames then filter `record.calls` after a render.
 */
#pragma once
// A canvas that draws for real and records at the same time: every call goes to the Cairo
// canvas (pixels, layers) and to the toolkit tests' recording canvas (the call log), so one
// render can be checked both ways.

#include <memory>
#include <string>
#include <vector>

#include "framework/gui/canvas.h"
#include "tests/gui/recording_canvas.h"

namespace tovik_ui::test {

using tovik::gui::IColor;
using tovik::gui::IRECT;
using tovik::gui::testing::CanvasCall;

class TeeCanvas : public tovik::gui::ICanvas {
 public:
  // Takes ownership of the drawing canvas; it must not be null, because every forwarding method
  // dereferences `draw_`.
  explicit TeeCanvas(std::unique_ptr<tovik::gui::ICanvas> drawing) : draw_(std::move(drawing)) {}

  // Public so tests can read its call log directly; it stays in step with `draw_` only because
  // every override feeds both canvases.
  tovik::gui::testing::RecordingCanvas record;

  // Texts drawn in a colour, in order (a caption's shadow pass has its own colour).
  std::vector<std::string> TextsIn(const tovik::gui::IColor& colour) const {
    std::vector<std::string> out;
    // Colours are compared exactly, so a shadow pass drawn in a different colour is left out of
    // the result.
    for (const CanvasCall& c : record.calls)
      if (c.op == "DrawText" && c.colour == colour) out.push_back(c.text);
    return out;
  }

  // The plate-sheet frames drawn (DrawButtonPlate's regions), in drawing order.
  std::vector<CanvasCall> PlateFrames() const {
    std::vector<CanvasCall> out;
    // A region call counts only when its destination rect equals this exact rectangle; any other
    // region draw is skipped.
    for (const CanvasCall& c : record.Find("DrawBitmapRegion"))
      if (c.rect == IRECT(0, 0, 857, 235)) out.push_back(c);
    return out;
  }

  void BeginFrame(int w, int h, float scale) override {
    record.BeginFrame(w, h, scale);
    draw_->BeginFrame(w, h, scale);
  }
  void EndFrame() override {
    record.EndFrame();
    draw_->EndFrame();
  }
  void ClipToRect(const IRECT& r) override {
    record.ClipToRect(r);
    draw_->ClipToRect(r);
  }
  void ResetClip() override {
    record.ResetClip();
    draw_->ResetClip();
  }
  void PathTransformSave() override {
    record.PathTransformSave();
    draw_->PathTransformSave();
  }
  void PathTransformRestore() override {
    record.PathTransformRestore();
    draw_->PathTransformRestore();
  }
  void PathTransformTranslate(float x, float y) override {
    record.PathTransformTranslate(x, y);
    draw_->PathTransformTranslate(x, y);
  }
  void PathTransformScale(float sx, float sy) override {
    record.PathTransformScale(sx, sy);
    draw_->PathTransformScale(sx, sy);
  }
  void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float w) override {
    record.DrawLine(c, x1, y1, x2, y2, w);
    draw_->DrawLine(c, x1, y1, x2, y2, w);
  }
  void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
               float w) override {
    record.DrawArc(c, cx, cy, r, a1, a2, w);
    draw_->DrawArc(c, cx, cy, r, a1, a2, w);
  }
  void DrawPolyline(const IColor& c, const float* xs, const float* ys, int n, float w) override {
    record.DrawPolyline(c, xs, ys, n, w);
    draw_->DrawPolyline(c, xs, ys, n, w);
  }
  void DrawRoundRect(const IColor& c, const IRECT& r, float corner, float w) override {
    record.DrawRoundRect(c, r, corner, w);
    draw_->DrawRoundRect(c, r, corner, w);
  }
  void FillRoundRect(const IColor& c, const IRECT& r, float corner) override {
    record.FillRoundRect(c, r, corner);
    draw_->FillRoundRect(c, r, corner);
  }
  void FillRect(const IColor& c, const IRECT& r) override {
    record.FillRect(c, r);
    draw_->FillRect(c, r);
  }
  void FillCircle(const IColor& c, float cx, float cy, float r) override {
    record.FillCircle(c, cx, cy, r);
    draw_->FillCircle(c, cx, cy, r);
  }
  void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3,
                    float y3) override {
    record.FillTriangle(c, x1, y1, x2, y2, x3, y3);
    draw_->FillTriangle(c, x1, y1, x2, y2, x3, y3);
  }
  void DrawText(const tovik::gui::IText& style, std::string_view text, const IRECT& r) override {
    record.DrawText(style, text, r);
    draw_->DrawText(style, text, r);
  }
  // Measured by `draw_` alone and never recorded, so layout uses the drawing canvas's real text
  // metrics and the log holds no measuring entries.
  tovik::gui::TextExtent MeasureText(const tovik::gui::IText& style,
                                     std::string_view text) override {
    return draw_->MeasureText(style, text);
  }
  void DrawFittedBitmap(const tovik::gui::IBitmap& b, const IRECT& r) override {
    record.DrawFittedBitmap(b, r);
    draw_->DrawFittedBitmap(b, r);
  }
  void DrawBitmapRegion(const tovik::gui::IBitmap& b, const IRECT& r, int x, int y) override {
    record.DrawBitmapRegion(b, r, x, y);
    draw_->DrawBitmapRegion(b, r, x, y);
  }
  void StartLayer(const IRECT& r) override {
    record.StartLayer(r);
    draw_->StartLayer(r);
  }
  tovik::gui::ILayerPtr EndLayer() override {
    // Both canvases close their layer, but the recorder's result is thrown away; the caller keeps
    // the drawing canvas's layer, and that is what later comes back to DrawLayerFitted.
    record.EndLayer();
    return draw_->EndLayer();
  }
  void DrawLayerFitted(const tovik::gui::ILayer& layer, const IRECT& r) override {
    // `record` is handed the layer object that `draw_` produced, not one of its own.
    record.DrawLayerFitted(layer, r);
    draw_->DrawLayerFitted(layer, r);
  }
  bool LoadFont(std::string_view id, const unsigned char* bytes, std::size_t size) override {
    record.LoadFont(id, bytes, size);
    // The result reflects `draw_` only: a font the recorder accepts but the drawing canvas rejects
    // still reports false.
    return draw_->LoadFont(id, bytes, size);
  }
  const unsigned char* Pixels(int* w, int* h, int* stride) const override {
    // Pixels come only from `draw_`, so pixel checks read what was actually rendered.
    return draw_->Pixels(w, h, stride);
  }

 private:
  std::unique_ptr<tovik::gui::ICanvas> draw_;
};

}  // namespace tovik_ui::test
