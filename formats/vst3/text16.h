#pragma once
// VST3 strings are UTF-16 in int16_t arrays; Tovik's texts are UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik::vst3 {

// Writes `text` into out[capacity], always terminated, cut at a whole character.
void toUtf16(const char* text, int16_t* out, std::size_t capacity);
// Reads a terminated UTF-16 string of at most `capacity` units (unterminated input is cut).
std::string fromUtf16(const int16_t* text, std::size_t capacity);

}  // namespace tovik::vst3
