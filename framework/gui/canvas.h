#pragma once
// The drawing operations the editor uses, in logical units. The graphics context sets the
// device scale (draw scale x screen scale) and the clip; implementations turn logical units
// into device pixels. CairoCanvas draws for real; tests may record the calls instead.
//
// Conventions: arc angles in degrees, 0 at twelve o'clock, growing clockwise, the arc runs
// clockwise from a1 to a2 (an a2 below a1 wraps round); strokes are centred on the path; line widths are logical units; every
// operation blends normally with the colour's own alpha; text is one line, placed by the
// style's alignment inside the rectangle, vertically centred, and not clipped to it.

#include <cstdint>
#include <memory>
#include <string_view>

#include "framework/gui/bitmap.h"
#include "framework/gui/geometry.h"
#include "framework/gui/text.h"

namespace tovik::gui {

// An off-screen image made by StartLayer/EndLayer. Valid until the graphics context
// invalidates it (scale change, or its control's rectangle changed).
class ILayer {
 public:
  virtual ~ILayer() = default;
  const IRECT& Bounds() const { return bounds_; }  // logical rectangle it was started over
  bool IsValid() const { return valid_; }
  void Invalidate() { valid_ = false; }
  // Device pixels of the layer's image.
  int PixelWidth() const { return pixelWidth_; }
  int PixelHeight() const { return pixelHeight_; }

 protected:
  IRECT bounds_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  bool valid_ = true;
};
using ILayerPtr = std::unique_ptr<ILayer>;

// Measured extent of a text in logical units.
struct TextExtent {
  float width = 0.f;
  float ascent = 0.f;
  float descent = 0.f;
};

class ICanvas {
 public:
  virtual ~ICanvas() = default;

  // Target of drawing: a surface of device pixels; `scale` = device pixels per logical unit.
  virtual void BeginFrame(int pixelWidth, int pixelHeight, float scale) = 0;
  virtual void EndFrame() = 0;

  // Clip to a logical rectangle (intersected with any current clip); ResetClip removes it.
  virtual void ClipToRect(const IRECT& r) = 0;
  virtual void ResetClip() = 0;

  virtual void PathTransformSave() = 0;
  virtual void PathTransformRestore() = 0;
  virtual void PathTransformTranslate(float x, float y) = 0;
  virtual void PathTransformScale(float sx, float sy) = 0;

  virtual void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float width) = 0;
  virtual void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
                       float width) = 0;
  // Joins n points with lines of one width (round joins and caps where the canvas can). For
  // dense curves; by default one DrawLine per pair.
  virtual void DrawPolyline(const IColor& c, const float* xs, const float* ys, int n,
                            float width) {
    for (int i = 1; i < n; ++i) DrawLine(c, xs[i - 1], ys[i - 1], xs[i], ys[i], width);
  }
  virtual void DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float width) = 0;
  virtual void FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius) = 0;
  virtual void FillRect(const IColor& c, const IRECT& r) = 0;
  virtual void FillCircle(const IColor& c, float cx, float cy, float r) = 0;
  virtual void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3,
                            float y3) = 0;

  virtual void DrawText(const IText& style, std::string_view text, const IRECT& r) = 0;
  virtual TextExtent MeasureText(const IText& style, std::string_view text) = 0;

  // The whole image scaled to fill r (aspect not preserved).
  virtual void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& r) = 0;
  // Copies a region of r's size from the image, starting at source pixel (srcX, srcY).
  virtual void DrawBitmapRegion(const IBitmap& bitmap, const IRECT& r, int srcX, int srcY) = 0;

  // Layers: everything drawn between StartLayer and EndLayer goes into an off-screen image of
  // r's size at the current scale (r's origin maps to the layer's origin).
  virtual void StartLayer(const IRECT& r) = 0;
  virtual ILayerPtr EndLayer() = 0;
  virtual void DrawLayerFitted(const ILayer& layer, const IRECT& r) = 0;

  // Fonts: registers a TrueType font held in memory under an id. False when it cannot be used.
  virtual bool LoadFont(std::string_view fontId, const unsigned char* bytes, std::size_t size) = 0;

  // The finished frame: premultiplied ARGB32 pixels, native order, `stride` bytes per row.
  virtual const unsigned char* Pixels(int* width, int* height, int* stride) const = 0;

  // A box of the frame being drawn, copied out and back in (rowWords words from one row of
  // the copy to the next): how the graphics context keeps what lies under a control. False
  // when the canvas cannot (then nothing is kept), or the box is not inside the frame.
  virtual bool ReadPixels(const PixelBox& /*box*/, std::uint32_t* /*out*/, std::size_t /*rowWords*/) {
    return false;
  }
  virtual bool WritePixels(const PixelBox& /*box*/, const std::uint32_t* /*in*/,
                           std::size_t /*rowWords*/) {
    return false;
  }
};

}  // namespace tovik::gui
