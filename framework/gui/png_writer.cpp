/*
 * Turns premultiplied ARGB32 pixels into PNG bytes in memory and writes them to disk so that no
 * partial file appears. EncodePng un-premultiplies each pixel into a straight RGBA buffer, and
 * stb_image_write appends the encoded bytes to a vector through AppendTo. WritePng writes those
 * bytes to a temporary file beside the target, closes it and moves it over the target, removing
 * the temporary on any failure. WriteCanvasPng sends a canvas's frame through the same path.
 */
#include "framework/gui/png_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/gui/canvas.h"
#include "framework/temp_file.h"
#include "stb_image_write.h"

namespace tovik::gui {
namespace {

// stb's output callback can be called several times; each call appends the next chunk of encoded
// bytes.
void AppendTo(void* context, void* data, int size) {
  auto* png = static_cast<std::vector<unsigned char>*>(context);
  const auto* p = static_cast<const unsigned char*>(data);
  png->insert(png->end(), p, p + size);
}

// Loops because write may take fewer bytes than asked. EINTR retries, while a zero count or any
// other error fails.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

// stride is in bytes and must hold at least four bytes per pixel. Rows are read as 32-bit words,
// so alpha is the word's top byte whatever the byte order.
bool EncodePng(const unsigned char* argb, int width, int height, int stride, std::vector<unsigned char>& png) {
  png.clear();
  if (argb == nullptr || width <= 0 || height <= 0 || stride < width * 4) return false;
  // Straight (not premultiplied) RGBA bytes for the PNG.
  std::vector<unsigned char> rgba(std::size_t(width) * std::size_t(height) * 4);
  unsigned char* o = rgba.data();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(argb + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < width; ++x, o += 4) {
      const std::uint32_t v = row[x], a = v >> 24;
      // Divides the colour by alpha, rounded to nearest and capped at 255; fully transparent
      // pixels get zero colour. Example: a 128, c 64 gives (16320 + 64) / 128 = 128.
      const auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255u + a / 2) / a); };
      o[0] = static_cast<unsigned char>(un((v >> 16) & 255u));
      o[1] = static_cast<unsigned char>(un((v >> 8) & 255u));
      o[2] = static_cast<unsigned char>(un(v & 255u));
      o[3] = static_cast<unsigned char>(a);
    }
  }
  if (!stbi_write_png_to_func(AppendTo, &png, width, height, 4, rgba.data(), width * 4)) {
    png.clear();
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const unsigned char* argb, int width, int height, int stride,
              std::string* error) {
  std::vector<unsigned char> png;
  if (!EncodePng(argb, width, height, stride, png)) return Fail(error, "no image to write to " + path);
  std::string tmp = TempPathBeside(path);
  const int fd = OpenTempFile(tmp);
  if (fd < 0) return Fail(error, "cannot write " + path + ": " + std::strerror(errno));
  const bool written = WriteAll(fd, png);
  // The write's errno is saved before close, which may overwrite it.
  const int writeErr = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    // Reports the write's error if writing failed, otherwise the close's error.
    const int err = written ? errno : writeErr;
    ::unlink(tmp.c_str());
    return Fail(error, "cannot write " + path + ": " + std::strerror(err));
  }
  if (!MoveFileOver(tmp, path)) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Fail(error, "cannot write " + path + ": " + std::strerror(err));
  }
  return true;
}

bool WriteCanvasPng(const ICanvas& canvas, const std::string& path, std::string* error) {
  int w = 0, h = 0, stride = 0;
  // Pixels fills in the size and stride. A null or empty frame then fails in EncodePng.
  const unsigned char* px = canvas.Pixels(&w, &h, &stride);
  return WritePng(path, px, w, h, stride, error);
}

}  // namespace tovik::gui
