// Writes the editor gallery: every scene rendered off-screen as <outdir>/<name>.png.
//   editor_gallery OUTDIR [NAME...]
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/gui/png_writer.h"
#include "gallery.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: editor_gallery OUTDIR [NAME...]\n");
    return 2;
  }
  const std::string outdir = argv[1];
  int written = 0;
  for (const auto& scene : tovik_ui::test::GalleryScenes()) {
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], scene.name) == 0;
    if (!wanted) continue;
    auto editor = tovik_ui::test::RenderScene(scene);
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
