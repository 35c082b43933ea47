// What the X server holds for its clients, counted through the X-Resource extension: a host that
// opens and closes editors must leave the server as it found it.
#pragma once

#include <map>
#include <string>

namespace tovik::e2e {

struct XResourceCount {
  int clients = 0;
  // Resources of every client by type ("WINDOW", "PIXMAP", "GC", "CURSOR", ...).
  std::map<std::string, long> byType;
  long total() const;
};

// Counts on DISPLAY through a connection of its own, which is left out. Throws std::runtime_error
// when the server lacks the extension.
XResourceCount countXResources();

}  // namespace tovik::e2e
