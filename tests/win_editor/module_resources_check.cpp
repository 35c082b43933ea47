// Windows Tovik.clap carries its images and font as resources of type "PNG" / "TTF" named by the
// upper-case file name in language 1033, byte for byte the source files, and the version record
// hosts and Explorer show. Runs under Wine:
//
//   module_resources_check.exe <Tovik.clap> <resource folder> <Roboto-Regular.ttf>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Running count of failed checks, shared by every check below; main returns 1 when it is non-zero,
// so a single failure fails the run.
int failures = 0;

// Prints one "ok" or "FAILED" line per check and keeps going, so a single run reports every
// problem instead of stopping at the first.
void expect(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++failures;
}

// A missing or unreadable file yields an empty vector, which checkResource treats as a failure
// because it requires a non-empty source.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void checkResource(HMODULE module, const wchar_t* type, const std::string& name,
                   const std::string& sourceFile) {
  const std::vector<unsigned char> source = readFile(sourceFile);
  // Looks the resource up only in US English (1033); a resource stored under another language is
  // not found and the check fails.
  HRSRC info = FindResourceExW(module, type, wide(name).c_str(), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  // Load and lock only when the lookup succeeded; otherwise data stays null and size 0, and both
  // make the check fail.
  const void* data = info ? LockResource(LoadResource(module, info)) : nullptr;
  const DWORD size = info ? SizeofResource(module, info) : 0;
  // The size is compared before std::equal, so the comparison never reads past the end of the
  // resource.
  expect(data != nullptr && !source.empty() && size == source.size() &&
             std::equal(source.begin(), source.end(), static_cast<const unsigned char*>(data)),
         name + " is " + sourceFile + " byte for byte");
}

std::string versionString(const std::vector<unsigned char>& block, const char* key) {
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + wide(key);
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) return "<none>";
  std::string out;
  // Narrows each wide character by truncation, which is enough for the ASCII values compared here.
  for (const wchar_t* c = static_cast<const wchar_t*>(value); *c != 0; ++c) out.push_back(char(*c));
  return out;
}

void checkVersion(const std::string& modulePath) {
  const std::wstring path = wide(modulePath);
  // A size of 0 means the file has no version record; the check then fails and the remaining
  // checks are skipped.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  std::vector<unsigned char> block(size);
  expect(size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data()), "the module has a version record");
  if (size == 0) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path "\\" returns the fixed binary part of the record.
  VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length);
  // The high word holds the major number and the low word the minor, so 2.0 is 2 << 16 = 0x20000;
  // the build and revision (LS) must both be 0.
  expect(fixed != nullptr && fixed->dwFileVersionMS == 0x20000 && fixed->dwFileVersionLS == 0 &&
             fixed->dwProductVersionMS == 0x20000 && fixed->dwProductVersionLS == 0,
         "file and product version 2.0.0.0");
  expect(fixed != nullptr && fixed->dwFileType == VFT_DLL, "file type DLL");
  const struct {
    const char* key;
    const char* value;
  } strings[] = {{"CompanyName", "Velmora"},     {"ProductName", "Tovik"},
                 {"FileDescription", "Tovik CLAP audio plugin"},
                 {"FileVersion", "2.0.0"},      {"ProductVersion", "2.0.0"}};
  for (const auto& s : strings) {
    const std::string got = versionString(block, s.key);
    expect(got == s.value, std::string(s.key) + " \"" + got + "\"");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <Tovik.clap> <resource folder> <Roboto-Regular.ttf>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[2];
  // Maps the file as data only, so its entry point never runs; its resources can still be read.
  HMODULE module = LoadLibraryExW(wide(argv[1]).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  expect(module != nullptr, std::string("loads ") + argv[1]);
  if (module == nullptr) return 1;
  checkResource(module, L"PNG", "BACKGROUND-RELIC-V1.PNG", folder + "/background-relic-v1.png");
  checkResource(module, L"PNG", "KNOB-FACE-RELIC-V1.PNG", folder + "/knob-face-relic-v1.png");
  checkResource(module, L"PNG", "BUTTON-STATES-RELIC-V1.PNG", folder + "/button-states-relic-v1.png");
  checkResource(module, L"TTF", "ROBOTO-REGULAR.TTF", argv[3]);
  FreeLibrary(module);
  // Works from the file path instead of the module handle, so it can run after the module is
  // freed.
  checkVersion(argv[1]);
  return failures == 0 ? 0 : 1;
}
