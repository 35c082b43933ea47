#pragma once
// Rectangles and colours of the editor's logical 1400 x 700 space.

#include <algorithm>
#include <cstdint>

namespace tovik::gui {

// Four 32-bit floats, right and bottom exclusive for hit testing.
struct IRECT {
  float L = 0.f, T = 0.f, R = 0.f, B = 0.f;

  constexpr IRECT() = default;
  constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}

  constexpr float W() const { return R - L; }
  constexpr float H() const { return B - T; }
  constexpr float MW() const { return (L + R) * 0.5f; }
  constexpr float MH() const { return (T + B) * 0.5f; }
  // A rectangle whose four coordinates are all zero contains nothing.
  constexpr bool Empty() const { return L == 0.f && T == 0.f && R == 0.f && B == 0.f; }
  constexpr bool Contains(float x, float y) const {
    return !Empty() && x >= L && x < R && y >= T && y < B;
  }
  constexpr bool Intersects(const IRECT& o) const {
    return L < o.R && o.L < R && T < o.B && o.T < B;
  }
  constexpr IRECT Union(const IRECT& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
  }
  constexpr IRECT Intersect(const IRECT& o) const {
    if (!Intersects(o)) return {};
    return {std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
  }
  constexpr IRECT GetTranslated(float dx, float dy) const { return {L + dx, T + dy, R + dx, B + dy}; }
  constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
  constexpr bool operator==(const IRECT&) const = default;
};

// Device-pixel rectangle, right and bottom exclusive.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  constexpr int W() const { return x1 - x0; }
  constexpr int H() const { return y1 - y0; }
  constexpr bool Empty() const { return x1 <= x0 || y1 <= y0; }
  constexpr bool Contains(const PixelBox& o) const {
    return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1;
  }
  constexpr bool operator==(const PixelBox&) const = default;
};

// Colour as (alpha, red, green, blue), each 0..255.
struct IColor {
  int A = 255, R = 0, G = 0, B = 0;
  constexpr IColor() = default;
  constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  constexpr IColor WithAlpha(int a) const { return {a, R, G, B}; }
  constexpr bool operator==(const IColor&) const = default;
};

}  // namespace tovik::gui
