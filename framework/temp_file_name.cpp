#include <string>

#include "framework/temp_file.h"

namespace tovik {

std::string TempPathBeside(const std::string& target) {
  constexpr std::size_t kKeptNameBytes = 64;
  const std::size_t slash = target.find_last_of("/\\");
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::size_t keep = target.size() - nameAt;
  if (keep > kKeptNameBytes) {
    keep = kKeptNameBytes;
    // Never end inside a UTF-8 sequence: back off over its continuation bytes and its lead.
    while (keep > 0 && (static_cast<unsigned char>(target[nameAt + keep]) & 0xC0) == 0x80) --keep;
  }
  return target.substr(0, nameAt) + "." + target.substr(nameAt, keep) + ".tmp-XXXXXX";
}

}  // namespace tovik
