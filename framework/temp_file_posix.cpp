#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "framework/temp_file.h"

namespace tovik {

int OpenTempFile(std::string& pathTemplate) {
  const int fd = ::mkstemp(pathTemplate.data());
  if (fd < 0) return -1;
  // mkstemp makes the file private; give it the mode any new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return fd;
}

bool MoveFileOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace tovik
