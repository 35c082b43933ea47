/*
 * Returns the executable's folder from GetModuleFileNameW, growing the buffer until the path fits,
 * or the current folder if the call fails.
 */
#include <windows.h>

#include <vector>

#include "host/cli/self_path.h"

namespace tovik::cli {

std::filesystem::path executableFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::filesystem::current_path();
        // A full buffer means the name was truncated.
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n)).parent_path();
        buffer.resize(buffer.size() * 2);  // truncated: a longer path
    }
}

}  // namespace tovik::cli
