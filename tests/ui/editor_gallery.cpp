// Writes the editor gallery: every scene rendered off-screen as <outdir>/<name>.png.
//   editor_gallery [--screen-scale S] OUTDIR [NAME...]
// With --screen-scale the scenes are drawn for a screen of that scale (1.5 at 144 DPI), as the
// editor draws itself on such a screen; the Windows build's tests compare against those.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/gui/png_writer.h"
#include "gallery.h"

int main(int argc, char** argv) {
  int first = 1;
  float screenScale = 1.f;
  if (argc > 2 && std::strcmp(argv[1], "--screen-scale") == 0) {
    char* end = nullptr;
    screenScale = std::strtof(argv[2], &end);
    if (end == argv[2] || *end != '\0' || !(screenScale > 0.f) || screenScale > 4.f) {
      std::fprintf(stderr, "editor_gallery: --screen-scale wants a number above 0, at most 4\n");
      return 2;
    }
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: editor_gallery [--screen-scale S] OUTDIR [NAME...]\n");
    return 2;
  }
  const std::string outdir = argv[first];
  int written = 0;
  for (const auto& scene : tovik_ui::test::GalleryScenes()) {
    bool wanted = argc == first + 1;
    for (int i = first + 1; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], scene.name) == 0;
    if (!wanted) continue;
    auto editor = tovik_ui::test::RenderScene(scene, screenScale);
    const std::string path = outdir + "/" + scene.name + ".png";
    std::string error;
    if (!tovik::gui::WriteCanvasPng(*editor->g().GetCanvas(), path, &error)) {
      std::fprintf(stderr, "editor_gallery: %s\n", error.c_str());
      return 2;
    }
    std::printf("%s\n", path.c_str());
    ++written;
  }
  if (written == 0) {
    std::fprintf(stderr, "editor_gallery: no scene of that name\n");
    return 2;
  }
  return 0;
}
