#pragma once
// Writes premultiplied ARGB32 pixels (a canvas's frame) as an 8-bit RGBA PNG. The file appears
// only complete: it is written to a temporary file beside it and renamed on success.

#include <string>
#include <vector>

namespace tovik::gui {

class ICanvas;

// The PNG file's bytes; false (and no bytes) when there is no image.
bool EncodePng(const unsigned char* argb, int width, int height, int stride, std::vector<unsigned char>& png);

// False with a one-line reason in *error when the file cannot be written.
bool WritePng(const std::string& path, const unsigned char* argb, int width, int height, int stride,
              std::string* error = nullptr);

// The canvas's finished frame.
bool WriteCanvasPng(const ICanvas& canvas, const std::string& path, std::string* error = nullptr);

}  // namespace tovik::gui
