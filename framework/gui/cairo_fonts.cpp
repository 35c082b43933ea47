#include "framework/gui/cairo_fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

namespace tovik::gui {

// The FreeType library lives as long as the last face made from it: Cairo may keep a face in
// its caches after the canvas is gone.
struct CairoFonts::Library {
  FT_Library ft = nullptr;
  Library() {
    if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
  }
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

namespace {

struct FaceData {
  std::shared_ptr<void> library;  // keeps FreeType alive
  std::vector<unsigned char> bytes;
  FT_Face face = nullptr;
};

const cairo_user_data_key_t kFaceKey{};

void DestroyFaceData(void* p) {
  auto* d = static_cast<FaceData*>(p);
  if (d->face) FT_Done_Face(d->face);
  delete d;
}

#ifdef _WIN32
// A static Cairo initialises its mutexes in a DllMain that a static build never runs; creating a
// pattern initialises them, else the first font face deadlocks.
void InitialiseCairo() {
  static const bool done = [] {
    cairo_pattern_destroy(cairo_pattern_create_rgb(0, 0, 0));
    return true;
  }();
  (void)done;
}
#else
void InitialiseCairo() {}
#endif

}  // namespace

CairoFonts::CairoFonts() : library_(std::make_shared<Library>()) {
  InitialiseCairo();
  fallback_.face = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                              CAIRO_FONT_WEIGHT_NORMAL);
  fallback_.unitsPerEm = 1000.0;
  fallback_.ascender = 930.0;
  fallback_.descender = -240.0;
}

CairoFonts::~CairoFonts() {
  for (auto& [id, font] : fonts_) cairo_font_face_destroy(font.face);
  cairo_font_face_destroy(fallback_.face);
}

bool CairoFonts::Load(std::string_view id, const unsigned char* bytes, std::size_t size) {
  if (!library_->ft || bytes == nullptr || size == 0) return false;
  auto data = new FaceData;
  data->library = library_;
  data->bytes.assign(bytes, bytes + size);
  if (FT_New_Memory_Face(library_->ft, data->bytes.data(), FT_Long(data->bytes.size()), 0,
                         &data->face) != 0 ||
      !FT_IS_SCALABLE(data->face)) {
    DestroyFaceData(data);
    return false;
  }
  CairoFont font;
  font.unitsPerEm = data->face->units_per_EM;
  font.ascender = data->face->ascender;
  font.descender = data->face->descender;
  if (font.ascender - font.descender <= 0.0) {
    font.ascender = 0.8 * font.unitsPerEm;
    font.descender = -0.2 * font.unitsPerEm;
  }
  font.face = cairo_ft_font_face_create_for_ft_face(data->face, 0);
  if (cairo_font_face_set_user_data(font.face, &kFaceKey, data, DestroyFaceData) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font.face);
    DestroyFaceData(data);
    return false;
  }
  for (auto& [known, old] : fonts_) {
    if (known == id) {
      cairo_font_face_destroy(old.face);
      old = font;
      return true;
    }
  }
  fonts_.emplace_back(std::string(id), font);
  return true;
}

const CairoFont& CairoFonts::Find(std::string_view id) {
  for (auto& [known, font] : fonts_)
    if (known == id) return font;
  if (!warned_) {
    std::fprintf(stderr, "tovik: font \"%.*s\" is not registered; using a fallback font\n",
                 int(id.size()), id.data());
    warned_ = true;
  }
  return fallback_;
}

}  // namespace tovik::gui
