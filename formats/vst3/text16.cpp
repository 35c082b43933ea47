/*
 * Converts between Tovik's UTF-8 texts and the NUL-terminated UTF-16 arrays VST3 uses. toUtf16
 * decodes one code point at a time and writes either one unit or a surrogate pair for it, stopping
 * before any character that would not fit with the terminator. fromUtf16 joins surrogate pairs
 * back into code points and re-encodes them as UTF-8. Malformed input in either direction becomes
 * U+FFFD instead of failing.
 */
#include "formats/vst3/text16.h"

namespace tovik::vst3 {
namespace {

// The next code point of UTF-8 text; malformed bytes read as U+FFFD.
char32_t nextCodePoint(const unsigned char*& p) {
  const unsigned char c = *p++;
  if (c < 0x80) return c;
  int extra = 0;
  char32_t cp = 0;
  // The lead byte sets how many continuation bytes follow. For example, 0xE2 matches 1110xxxx, so
  // two follow, and its low four bits begin the code point.
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    // A missing continuation byte returns here without being consumed, so the reader never steps
    // over a NUL terminator.
    if ((*p & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*p++ & 0x3F);
  }
  // Four-byte leads such as 0xF7 can build values above U+10FFFF; those read as U+FFFD.
  return cp > 0x10FFFF ? 0xFFFD : cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void toUtf16(const char* text, int16_t* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  std::size_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p) {
    const char32_t cp = nextCodePoint(p);
    const std::size_t units = cp >= 0x10000 ? 2 : 1;
    // One unit is always kept free for the terminator. With capacity 4, n 2 and a surrogate pair,
    // 2+2 >= 4 stops the loop, so out holds two units with the terminator at index 2.
    if (n + units >= capacity) break;
    if (units == 2) {
      // For example, U+1F600 gives v 0xF600, a high unit of 0xD800+0x3D = 0xD83D and a low unit of
      // 0xDC00+0x200 = 0xDE00.
      const char32_t v = cp - 0x10000;
      out[n++] = static_cast<int16_t>(0xD800 + (v >> 10));
      out[n++] = static_cast<int16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out[n++] = static_cast<int16_t>(cp);
    }
  }
  // Every step kept n + units below capacity, so the terminator always fits.
  out[n] = 0;
}

std::string fromUtf16(const int16_t* text, std::size_t capacity) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    // The unit goes through uint16_t first, so values above 0x7FFF held in int16_t do not
    // sign-extend.
    char32_t u = static_cast<uint16_t>(text[i]);
    // A high surrogate in the last unit within capacity has no partner to read, so it falls to the
    // branch below and becomes U+FFFD.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < capacity) {
      const char32_t low = static_cast<uint16_t>(text[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        // For example, 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else {
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    appendUtf8(out, u);
  }
  return out;
}

}  // namespace tovik::vst3
