#pragma once
// Fonts held in memory, as Cairo font faces over FreeType faces.

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::gui {

struct CairoFont {
  cairo_font_face_t* face = nullptr;  // owned reference
  // Font units: the em size and the line's ascender (above the baseline, > 0) and descender
  // (below, < 0).
  double unitsPerEm = 2048.0;
  double ascender = 1900.0;
  double descender = -500.0;
};

class CairoFonts {
 public:
  CairoFonts();
  ~CairoFonts();
  CairoFonts(const CairoFonts&) = delete;
  CairoFonts& operator=(const CairoFonts&) = delete;

  bool Load(std::string_view id, const unsigned char* bytes, std::size_t size);
  // The font registered under id, else the fallback (Cairo's sans face); never null.
  const CairoFont& Find(std::string_view id);

 private:
  struct Library;
  std::shared_ptr<Library> library_;
  std::vector<std::pair<std::string, CairoFont>> fonts_;
  CairoFont fallback_;
  bool warned_ = false;
};

}  // namespace tovik::gui
