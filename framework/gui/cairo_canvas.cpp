/*
 * Implements ICanvas on Cairo image surfaces. BeginFrame recreates the ARGB32 frame surface only
 * when the size changes, and makes a fresh context scaled from logical units to device pixels.
 * Draw calls build a path and stroke or fill it. StartLayer saves the current context and
 * redirects drawing into an offscreen surface, which EndLayer pops and returns as a CairoLayer for
 * later compositing. Images go through a BitmapCache and dense polylines through a direct
 * rasteriser. Fonts are sized so that ascender-to-descender height equals the style size.
 */
#include "framework/gui/cairo_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "framework/gui/bitmap_cache.h"
#include "framework/gui/cairo_fonts.h"
#include "framework/gui/polyline_raster.h"

namespace tovik::gui {
namespace {

// Images drawn below this fraction of their size are resampled through the cache; closer to
// their own size Cairo's filter is good and cheap enough.
constexpr double kResampleBelow = 0.75;

// Owns an offscreen surface handed over by EndLayer and destroys it with the layer. The recorded
// scale lets DrawLayerFitted map the logical bounds back onto the layer's pixels.
class CairoLayer final : public ILayer {
 public:
  CairoLayer(cairo_surface_t* surface, const IRECT& bounds, float scale)
      : surface_(surface), scale_(scale) {
    bounds_ = bounds;
    pixelWidth_ = cairo_image_surface_get_width(surface);
    pixelHeight_ = cairo_image_surface_get_height(surface);
  }
  ~CairoLayer() override { cairo_surface_destroy(surface_); }
  cairo_surface_t* Surface() const { return surface_; }
  float Scale() const { return scale_; }

 private:
  cairo_surface_t* surface_;
  float scale_;  // device pixels per logical unit when it was made
};

// IColor channels run 0-255, and Cairo takes 0-1.
void SetColour(cairo_t* cr, const IColor& c) {
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

void RoundRectPath(cairo_t* cr, const IRECT& r, float radius) {
  // The radius is clamped to half the shorter side, so corners never overlap. A radius of 0 or
  // less gives a plain rectangle.
  const double rad = std::clamp(double(radius), 0.0, std::min(r.W(), r.H()) * 0.5);
  cairo_new_path(cr);
  if (rad <= 0.0) {
    cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
    return;
  }
  constexpr double q = std::numbers::pi / 2;
  // Four quarter arcs run clockwise from the top-right corner. cairo_arc joins each to the end of
  // the previous one with a straight line, and those lines form the edges.
  cairo_arc(cr, r.R - rad, r.T + rad, rad, -q, 0);
  cairo_arc(cr, r.R - rad, r.B - rad, rad, 0, q);
  cairo_arc(cr, r.L + rad, r.B - rad, rad, q, 2 * q);
  cairo_arc(cr, r.L + rad, r.T + rad, rad, 2 * q, 3 * q);
  cairo_close_path(cr);
}

// True when the current transform maps user space to device space by scale and translation
// only; dx, dy receive the device size of a w x h user rectangle.
bool AxisAligned(cairo_t* cr, double w, double h, double* dx, double* dy) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // A shear or rotation term means the device size cannot be read off the diagonal alone.
  if (m.xy != 0.0 || m.yx != 0.0) return false;
  *dx = std::fabs(w * m.xx);
  *dy = std::fabs(h * m.yy);
  return true;
}

class CairoCanvas final : public ICanvas {
 public:
  CairoCanvas() = default;
  // Unwinds any layers still open, destroying each layer's context and surface and restoring the
  // context below. The frame's own objects are released after that.
  ~CairoCanvas() override {
    while (!stack_.empty()) {
      cairo_destroy(cr_);
      cairo_surface_destroy(layerSurface_.back());
      layerSurface_.pop_back();
      cr_ = stack_.back().cr;
      stack_.pop_back();
    }
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    if (measure_) cairo_destroy(measure_);
    if (measureSurface_) cairo_surface_destroy(measureSurface_);
  }

  void BeginFrame(int pixelWidth, int pixelHeight, float scale) override {
    pixelWidth = std::max(pixelWidth, 1);
    pixelHeight = std::max(pixelHeight, 1);
    // The surface is kept across frames of the same size, and its previous pixels are not cleared
    // here.
    if (!surface_ || pixelWidth != width_ || pixelHeight != height_) {
      if (cr_) cairo_destroy(cr_);
      cr_ = nullptr;
      if (surface_) cairo_surface_destroy(surface_);
      surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
      width_ = pixelWidth;
      height_ = pixelHeight;
    }
    // A new context each frame drops any clip, transform and source left by the previous frame.
    if (cr_) cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    scale_ = scale;
    // At scale 2, a 10-unit line covers 20 device pixels.
    cairo_scale(cr_, scale, scale);
    ApplyFontOptions(cr_);
  }

  void EndFrame() override {
    if (surface_) cairo_surface_flush(surface_);
  }

  void ClipToRect(const IRECT& r) override {
    if (!cr_) return;
    cairo_new_path(cr_);
    // Negative sizes become an empty rectangle, which clips everything away.
    cairo_rectangle(cr_, r.L, r.T, std::max(0.f, r.W()), std::max(0.f, r.H()));
    cairo_clip(cr_);
  }
  void ResetClip() override {
    if (cr_) cairo_reset_clip(cr_);
  }

  void PathTransformSave() override {
    if (cr_) cairo_save(cr_);
  }
  void PathTransformRestore() override {
    if (cr_) cairo_restore(cr_);
  }
  void PathTransformTranslate(float x, float y) override {
    if (cr_) cairo_translate(cr_, x, y);
  }
  void PathTransformScale(float sx, float sy) override {
    // A zero factor would make the matrix singular and put the Cairo context into an error state,
    // so it is ignored.
    if (cr_ && sx != 0.f && sy != 0.f) cairo_scale(cr_, sx, sy);
  }

  void DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float width) override {
    if (!cr_) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    Stroke(c, width);
  }

  // Cairo strokes each short segment at a few microseconds; a spectrum's thousands of them go
  // straight into the pixels instead, whenever the transform is a plain scale (no rotation, the
  // same in x and y) and the target an image, which every frame and layer here is.
  void DrawPolyline(const IColor& c, const float* xs, const float* ys, int n,
                    float width) override {
    if (!cr_ || n < 2) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_surface_t* target = cairo_get_target(cr_);
    // Falls back to the generic path for rotation, unequal or mirrored scales, or a target that is
    // not an ARGB32 image.
    if (m.xy != 0.0 || m.yx != 0.0 || m.xx != m.yy || m.xx <= 0.0 ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) {
      ICanvas::DrawPolyline(c, xs, ys, n, width);
      return;
    }
    // Clips here are rectangles: their extents are the clip.
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_user_to_device(cr_, &x0, &y0);
    cairo_user_to_device(cr_, &x1, &y1);
    const int w = cairo_image_surface_get_width(target);
    const int h = cairo_image_surface_get_height(target);
    // Rounds inward to whole device pixels with a 1e-3 tolerance, so a left edge at 10.0005 still
    // gives 10. The result is then limited to the surface.
    const PixelBox clip{std::max(0, int(std::ceil(x0 - 1e-3))), std::max(0, int(std::ceil(y0 - 1e-3))),
                        std::min(w, int(std::floor(x1 + 1e-3))), std::min(h, int(std::floor(y1 + 1e-3)))};
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
    deviceX_.resize(std::size_t(n));
    deviceY_.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
      // With a plain scale and offset, device = offset + scale * user.
      deviceX_[std::size_t(i)] = float(m.x0 + m.xx * xs[i]);
      deviceY_[std::size_t(i)] = float(m.y0 + m.yy * ys[i]);
    }
    // The image memory is written directly, so the surface is flushed first and only the clip
    // rectangle is marked dirty afterwards.
    cairo_surface_flush(target);
    RasterisePolyline(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target)),
                      cairo_image_surface_get_stride(target), clip, deviceX_.data(),
                      deviceY_.data(), n, float(width * m.xx), c, polyline_);
    cairo_surface_mark_dirty_rectangle(target, clip.x0, clip.y0, clip.x1 - clip.x0,
                                       clip.y1 - clip.y0);
  }

  void DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2,
               float width) override {
    if (!cr_ || r <= 0.f) return;
    // Degrees from twelve o'clock, clockwise, to Cairo's radians from three o'clock.
    if (a1 == a2) return;
    const double k = std::numbers::pi / 180.0;
    // Example: 0 degrees (twelve o'clock) becomes -pi/2, and 90 degrees (three o'clock) becomes 0.
    const double s = (double(a1) - 90.0) * k, e = (double(a2) - 90.0) * k;
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, s, e);  // always clockwise: an end before the start wraps round
    Stroke(c, width);
  }

  void DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float width) override {
    if (!cr_) return;
    RoundRectPath(cr_, r, cornerRadius);
    Stroke(c, width);
  }
  void FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius) override {
    if (!cr_) return;
    RoundRectPath(cr_, r, cornerRadius);
    Fill(c);
  }
  void FillRect(const IColor& c, const IRECT& r) override {
    if (!cr_) return;
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.L, r.T, r.W(), r.H());
    Fill(c);
  }
  void FillCircle(const IColor& c, float cx, float cy, float r) override {
    if (!cr_ || r <= 0.f) return;
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
    Fill(c);
  }
  void FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3,
                    float y3) override {
    if (!cr_) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, x1, y1);
    cairo_line_to(cr_, x2, y2);
    cairo_line_to(cr_, x3, y3);
    cairo_close_path(cr_);
    Fill(c);
  }

  void DrawText(const IText& style, std::string_view text, const IRECT& r) override {
    if (!cr_ || text.empty() || style.size <= 0.f) return;
    const std::string s(text);
    const CairoFont& font = SelectFont(style);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, s.c_str(), &ext);
    // lineK scales font units so that ascender minus descender equals style.size. Example:
    // ascender 800, descender -200 and size 20 give lineK 0.02, asc 16, desc -4.
    const double lineK = style.size / (font.ascender - font.descender);
    const double asc = font.ascender * lineK, desc = font.descender * lineK;
    double x = r.L;
    // Horizontal placement uses the advance width, not the ink extents.
    if (style.align == EAlign::Center) x = r.MW() - ext.x_advance * 0.5;
    else if (style.align == EAlign::Far) x = r.R - ext.x_advance;
    // Example: with asc 16 and desc -4, the baseline sits 6 below the middle, so the line spans
    // the middle minus 10 to the middle plus 10.
    double y = r.MH() + (asc + desc) * 0.5;
    if (style.valign == EVAlign::Top) y = r.T + asc;
    else if (style.valign == EVAlign::Bottom) y = r.B + desc;
    SetColour(cr_, style.fgColor);
    if (style.angle != 0.f) {
      cairo_save(cr_);
      // Rotation is in degrees, about the rectangle's centre.
      cairo_translate(cr_, r.MW(), r.MH());
      cairo_rotate(cr_, style.angle * std::numbers::pi / 180.0);
      cairo_translate(cr_, -r.MW(), -r.MH());
    }
    cairo_move_to(cr_, x, y);
    cairo_show_text(cr_, s.c_str());
    // Clearing the path keeps the current point left by show_text out of the next draw.
    cairo_new_path(cr_);
    if (style.angle != 0.f) cairo_restore(cr_);
  }

  TextExtent MeasureText(const IText& style, std::string_view text) override {
    TextExtent out;
    if (style.size <= 0.f) return out;
    // Outside a frame, measuring uses a 1x1 context with the same font options.
    cairo_t* cr = cr_ ? cr_ : MeasureContext();
    const CairoFont& font = SelectFont(style, cr);
    const double lineK = style.size / (font.ascender - font.descender);
    out.ascent = float(font.ascender * lineK);
    // Descent is reported as a positive depth below the baseline.
    out.descent = float(-font.descender * lineK);
    if (text.empty()) return out;
    const std::string s(text);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    out.width = float(ext.x_advance);
    return out;
  }

  void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& r) override {
    if (!bitmap.IsValid()) return;
    DrawImage(bitmap, {0, 0, bitmap.data->width, bitmap.data->height}, r);
  }

  void DrawBitmapRegion(const IBitmap& bitmap, const IRECT& r, int srcX, int srcY) override {
    if (!bitmap.IsValid()) return;
    const BitmapData& d = *bitmap.data;
    // The region is r's size in image pixels, kept inside the image.
    const int x = std::clamp(srcX, 0, d.width), y = std::clamp(srcY, 0, d.height);
    // The region is r's size rounded and trimmed to what remains of the image. Example: a 100-wide
    // image at srcX 80 with r 30 wide draws 20 pixels.
    const int w = std::min(int(std::lround(r.W())), d.width - x);
    const int h = std::min(int(std::lround(r.H())), d.height - y);
    if (w <= 0 || h <= 0) return;
    // The destination keeps one image pixel per logical unit, so a trimmed region is not stretched
    // across r.
    const IRECT dst{r.L, r.T, r.L + float(w), r.T + float(h)};
    DrawImage(bitmap, {x, y, w, h}, dst);
  }

  void StartLayer(const IRECT& r) override {
    // The layer covers r rounded up to whole units, then up to whole device pixels. Example: width
    // 10.2 at scale 1.5 gives ceil(11 * 1.5) = 17.
    const int pw = std::max(1, int(std::ceil(double(std::ceil(r.W())) * scale_)));
    const int ph = std::max(1, int(std::ceil(double(std::ceil(r.H())) * scale_)));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    // The current context is saved together with r. Drawing moves to the new surface with the same
    // scale, and r's corner at its origin.
    stack_.push_back({cr_, r});
    layerSurface_.push_back(s);
    cr_ = cairo_create(s);
    cairo_scale(cr_, scale_, scale_);
    cairo_translate(cr_, -r.L, -r.T);
    ApplyFontOptions(cr_);
  }

  ILayerPtr EndLayer() override {
    if (stack_.empty()) return nullptr;
    // With no open layer this returns null. Otherwise the surface's ownership moves into the
    // returned layer.
    cairo_destroy(cr_);
    cairo_surface_t* s = layerSurface_.back();
    layerSurface_.pop_back();
    const IRECT bounds = stack_.back().bounds;
    cr_ = stack_.back().cr;
    stack_.pop_back();
    cairo_surface_flush(s);
    return std::make_unique<CairoLayer>(s, bounds, scale_);
  }

  void DrawLayerFitted(const ILayer& layer, const IRECT& r) override {
    const auto* cl = dynamic_cast<const CairoLayer*>(&layer);
    if (!cr_ || !cl || layer.Bounds().W() <= 0.f || layer.Bounds().H() <= 0.f) return;
    const IRECT& b = layer.Bounds();
    cairo_pattern_t* p = cairo_pattern_create_for_surface(cl->Surface());
    cairo_matrix_t m;  // user space -> layer pixels
    // Stretches the layer's bounds onto r. Example: a layer 100 units wide at scale 2 (200 pixels)
    // drawn into a 50-unit r gives an x factor of 2 * 100 / 50 = 4.
    cairo_matrix_init_scale(&m, cl->Scale() * b.W() / r.W(), cl->Scale() * b.H() / r.H());
    cairo_matrix_translate(&m, -r.L, -r.T);
    cairo_pattern_set_matrix(p, &m);
    // PAD repeats the edge pixels, so filtering at r's border does not fade to transparent.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    // Nearest sampling when the layer lands pixel for pixel, which keeps it exactly as rendered;
    // bilinear otherwise.
    cairo_pattern_set_filter(p, PixelExact(r, b.W() * cl->Scale(), b.H() * cl->Scale())
                                    ? CAIRO_FILTER_NEAREST
                                    : CAIRO_FILTER_BILINEAR);
    cairo_save(cr_);
    cairo_set_source(cr_, p);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.L, r.T, r.W(), r.H());
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_pattern_destroy(p);
  }

  bool LoadFont(std::string_view fontId, const unsigned char* bytes, std::size_t size) override {
    return fonts_.Load(fontId, bytes, size);
  }

  // Copies box rows out of the frame surface into out, rows rowWords 32-bit words apart. It fails
  // while a layer is open or when box leaves the frame.
  bool ReadPixels(const PixelBox& box, std::uint32_t* out, std::size_t rowWords) override {
    if (!InFrame(box)) return false;
    cairo_surface_flush(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    for (int y = box.y0; y < box.y1; ++y)
      std::memcpy(out + std::size_t(y - box.y0) * rowWords,
                  data + std::size_t(y) * std::size_t(stride) + std::size_t(box.x0) * 4,
                  std::size_t(box.W()) * 4);
    return true;
  }

  bool WritePixels(const PixelBox& box, const std::uint32_t* in, std::size_t rowWords) override {
    if (!InFrame(box)) return false;
    // The surface is flushed before the copy and the box marked dirty after, so Cairo sees the
    // written pixels.
    cairo_surface_flush(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    for (int y = box.y0; y < box.y1; ++y)
      std::memcpy(data + std::size_t(y) * std::size_t(stride) + std::size_t(box.x0) * 4,
                  in + std::size_t(y - box.y0) * rowWords, std::size_t(box.W()) * 4);
    cairo_surface_mark_dirty_rectangle(surface_, box.x0, box.y0, box.W(), box.H());
    return true;
  }

  const unsigned char* Pixels(int* width, int* height, int* stride) const override {
    if (!surface_) {
      if (width) *width = 0;
      if (height) *height = 0;
      if (stride) *stride = 0;
      return nullptr;
    }
    // Pending drawing is flushed so the caller reads finished pixels. The pointer is invalidated
    // when BeginFrame changes the size.
    cairo_surface_flush(surface_);
    if (width) *width = width_;
    if (height) *height = height_;
    if (stride) *stride = cairo_image_surface_get_stride(surface_);
    return cairo_image_surface_get_data(surface_);
  }

 private:
  struct Saved {
    cairo_t* cr;
    IRECT bounds;
  };

  void Stroke(const IColor& c, float width) {
    SetColour(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_stroke(cr_);
  }
  void Fill(const IColor& c) {
    SetColour(cr_, c);
    cairo_fill(cr_);
  }

  static void ApplyFontOptions(cairo_t* cr) {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    // Unhinted advances: text measures the same at every scale.
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    // Cairo copies the options into the context, so the options object can be destroyed at once.
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
  }

  cairo_t* MeasureContext() {
    if (!measure_) {
      measureSurface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      measure_ = cairo_create(measureSurface_);
      ApplyFontOptions(measure_);
    }
    return measure_;
  }

  const CairoFont& SelectFont(const IText& style, cairo_t* cr = nullptr) {
    if (!cr) cr = cr_;
    const CairoFont& font = fonts_.Find(style.font);
    cairo_set_font_face(cr, font.face);
    // Converts style.size into Cairo's em size. Example: unitsPerEm 2048, ascender 1900, descender
    // -500 and size 24 give 24 * 2048 / 2400 = 20.48.
    cairo_set_font_size(cr, style.size * font.unitsPerEm / (font.ascender - font.descender));
    return font;
  }

  // The frame's own surface (no layer open) holds the box.
  bool InFrame(const PixelBox& box) const {
    // The box is in frame pixels, so it must be non-empty, lie inside the frame, and no layer may
    // be open.
    return surface_ && stack_.empty() && !box.Empty() && box.x0 >= 0 && box.y0 >= 0 &&
           box.x1 <= width_ && box.y1 <= height_;
  }

  // True when r on the device is exactly w x h pixels at whole-pixel offsets.
  bool PixelExact(const IRECT& r, double w, double h) {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Rotation, shear and mirroring never count as exact.
    if (m.xy != 0.0 || m.yx != 0.0 || m.xx <= 0.0 || m.yy <= 0.0) return false;
    double x0 = r.L, y0 = r.T;
    cairo_user_to_device(cr_, &x0, &y0);
    // The 1e-3 tolerance absorbs float rounding in the logical-to-device conversion.
    const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-3; };
    return whole(x0) && whole(y0) && std::fabs(r.W() * m.xx - w) < 1e-3 &&
           std::fabs(r.H() * m.yy - h) < 1e-3 && whole(w) && whole(h);
  }

  // The source region drawn into dst (user space), resampled through the cache when much
  // smaller on the device than in the image.
  void DrawImage(const IBitmap& bitmap, const BitmapRegion& src, const IRECT& dst) {
    if (!cr_ || dst.W() <= 0.f || dst.H() <= 0.f) return;
    double dw = 0, dh = 0;
    const bool aligned = AxisAligned(cr_, dst.W(), dst.H(), &dw, &dh);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, dst.L, dst.T, dst.W(), dst.H());
    cairo_pattern_t* p = nullptr;
    cairo_matrix_t m;  // user space -> pattern space
    // Resamples through the cache when the transform is axis-aligned and either device side is
    // under 75% of the region, provided each side is at least half a pixel. Example: a 200x200
    // region shown at 100x100 device pixels is resampled; one shown at 180x180 is not.
    if (aligned && (dw < src.w * kResampleBelow || dh < src.h * kResampleBelow) && dw >= 0.5 &&
        dh >= 0.5) {
      // The device size rounds to whole pixels, at least 1 each, and the cached surface is made
      // exactly that size.
      const int iw = std::max(1, int(std::lround(dw))), ih = std::max(1, int(std::lround(dh)));
      p = cairo_pattern_create_for_surface(images_.Scaled(bitmap.data, src, iw, ih));
      // Maps dst onto the iw x ih cached surface.
      cairo_matrix_init_scale(&m, iw / double(dst.W()), ih / double(dst.H()));
      cairo_matrix_translate(&m, -dst.L, -dst.T);
      cairo_pattern_set_filter(p, PixelExact(dst, iw, ih) ? CAIRO_FILTER_NEAREST
                                                          : CAIRO_FILTER_BILINEAR);
    } else {
      cairo_surface_t* whole = images_.Source(bitmap.data);
      // The sub-surface limits sampling to the region, so PAD repeats the region's own edge rather
      // than neighbouring image pixels. The pattern keeps its own reference, so the sub-surface
      // can be released right away.
      cairo_surface_t* sub = cairo_surface_create_for_rectangle(whole, src.x, src.y, src.w, src.h);
      p = cairo_pattern_create_for_surface(sub);
      cairo_surface_destroy(sub);
      cairo_matrix_init_scale(&m, src.w / double(dst.W()), src.h / double(dst.H()));
      cairo_matrix_translate(&m, -dst.L, -dst.T);
      // Nearest sampling when the region lands pixel for pixel; otherwise Cairo's GOOD filter
      // handles scaling near or above the image's size.
      cairo_pattern_set_filter(p, PixelExact(dst, src.w, src.h) ? CAIRO_FILTER_NEAREST
                                                                : CAIRO_FILTER_GOOD);
    }
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr_, p);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
    cairo_restore(cr_);
  }

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0, height_ = 0;
  float scale_ = 1.f;
  std::vector<Saved> stack_;  // contexts under the open layers
  std::vector<float> deviceX_, deviceY_;  // DrawPolyline's points in device pixels
  PolylineScratch polyline_;
  // One surface per open layer, kept parallel to stack_.
  std::vector<cairo_surface_t*> layerSurface_;
  CairoFonts fonts_;
  BitmapCache images_;
  // Made by MeasureContext when text is measured outside a frame.
  cairo_t* measure_ = nullptr;
  cairo_surface_t* measureSurface_ = nullptr;

};

}  // namespace

std::unique_ptr<ICanvas> CreateCairoCanvas() { return std::make_unique<CairoCanvas>(); }

}  // namespace tovik::gui
