#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "framework/temp_file.h"

namespace tovik {

int OpenTempFile(std::string& pathTemplate) {
  // mingw's mkstemp opens in binary mode, readable and writable by the user.
  return ::mkstemp(pathTemplate.data());
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  // The C library's rename refuses to replace an existing file on Windows.
  const std::wstring f = std::filesystem::u8path(from).wstring();
  const std::wstring t = std::filesystem::u8path(to).wstring();
  if (MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  // stat has no inode numbers here; the file system compares the files' ids.
  std::error_code ec;
  return std::filesystem::equivalent(std::filesystem::u8path(a), std::filesystem::u8path(b), ec) && !ec;
}

}  // namespace tovik
