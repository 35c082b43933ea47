// Windows: the images and the font are the module's own resources (tovik.rc.in), found by
// their upper-case file names, type "PNG" or "TTF", language 1033.
#include <windows.h>

#include <algorithm>
#include <array>

#include "resources/embedded_resources.h"

namespace tovik {
namespace {

constexpr std::array<std::string_view, 4> kFileNames = {
    "background-relic-v1.png", "knob-face-relic-v1.png", "button-states-relic-v1.png",
    "Roboto-Regular.ttf"};

constexpr WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

HMODULE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

// The resource name: the file name in upper case (names here are short ASCII).
struct ResourceName {
  wchar_t text[64] = {};
  explicit ResourceName(std::string_view file) {
    for (std::size_t i = 0; i < file.size() && i + 1 < std::size(text); ++i)
      text[i] = static_cast<wchar_t>(upperAscii(file[i]));
  }
};

}  // namespace

std::optional<EmbeddedResource> findResource(std::string_view fileName,
                                             const void* module) noexcept {
  const auto known = std::find_if(kFileNames.begin(), kFileNames.end(), [&](std::string_view n) {
    return equalIgnoringAsciiCase(n, fileName);
  });
  if (known == kFileNames.end()) return std::nullopt;
  HMODULE m = module != nullptr ? static_cast<HMODULE>(const_cast<void*>(module)) : thisModule();
  const wchar_t* type = known->ends_with(".ttf") ? L"TTF" : L"PNG";
  const ResourceName name(*known);
  HRSRC info = FindResourceExW(m, type, name.text, kLanguage);
  if (info == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(m, info);  // stays mapped while the module is loaded
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(m, info);
  if (data == nullptr || size == 0) return std::nullopt;
  return EmbeddedResource{*known, {static_cast<const unsigned char*>(data), size}};
}

std::span<const EmbeddedResource> embeddedResources() noexcept {
  // The resources of the module holding this code; found once, they stay where they are.
  static const auto table = [] {
    std::array<EmbeddedResource, kFileNames.size()> all{};
    std::size_t n = 0;
    for (std::string_view name : kFileNames)
      if (auto r = findResource(name)) all[n++] = *r;
    return std::pair(all, n);
  }();
  return {table.first.data(), table.second};
}

}  // namespace tovik
