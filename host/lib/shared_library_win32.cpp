#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/lib/shared_library.h"

namespace tovik::host {

namespace {

// The system's text for an error code, on one line.
std::string systemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

std::uint32_t little(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A cut-off DLL must not reach the loader, which maps its sections as the headers describe
// them: the headers and every section's raw data must lie inside the file. A file that does
// not start as a PE image is left to LoadLibrary's own message.
bool libraryFileComplete(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in) return true;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    const auto readAt = [&](std::uint64_t at, unsigned char* out, std::size_t n) {
        if (at > size || n > size - at) return false;
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
    };
    unsigned char dos[64];
    if (!readAt(0, dos, 2) || dos[0] != 'M' || dos[1] != 'Z') return true;
    if (!readAt(0, dos, sizeof dos)) return false;
    const std::uint64_t pe = little(dos + 0x3C, 4);
    unsigned char coff[24];  // "PE\0\0" and the file header
    if (!readAt(pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return false;
    // The COFF symbol table and the string table after it (unstripped builds) end the file.
    if (const std::uint64_t symbols = little(coff + 12, 4); symbols != 0) {
        unsigned char strings[4];
        if (!readAt(symbols + 18ull * little(coff + 16, 4), strings, sizeof strings)) return false;
        const std::uint64_t end = symbols + 18ull * little(coff + 16, 4) + little(strings, 4);
        if (end > size) return false;
    }
    const std::uint32_t sections = little(coff + 6, 2);
    const std::uint64_t table = pe + sizeof coff + little(coff + 20, 2);
    for (std::uint32_t i = 0; i < sections; ++i) {
        unsigned char section[40];
        if (!readAt(table + 40ull * i, section, sizeof section)) return false;
        const std::uint64_t rawSize = little(section + 16, 4), rawAt = little(section + 20, 4);
        if (rawSize != 0 && (rawAt > size || rawSize > size - rawAt)) return false;
    }
    return true;
}

}  // namespace

void* openSharedLibrary(const std::string& absolutePath, std::string& error) {
    // Wide path: a UTF-8 file name survives; the library's own dependencies are searched
    // beside it first.
    const std::wstring wide = std::filesystem::u8path(absolutePath).wstring();
    if (!libraryFileComplete(wide)) {
        error = "the file is damaged or incomplete";
        return nullptr;
    }
    HMODULE module = LoadLibraryExW(wide.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) error = systemMessage(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* sharedLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace tovik::host
