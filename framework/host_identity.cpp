/*
 * Reads the host's name and packed version into a HostIdentity; a null host or a null name leaves
 * the defaults.
 */
#include "framework/host_identity.h"

#include <cstdio>

namespace tovik {

int packVersionText(const char* text) {
  int major = 0, minor = 0, patch = 0;
  if (text == nullptr || std::sscanf(text, "%d.%d.%d", &major, &minor, &patch) != 3) return 0;
  // For example, "1.2.3" packs to 1*65536 + 2*256 + 3 = 66051.
  return major * 65536 + minor * 256 + patch;
}

HostIdentity readHostIdentity(const clap_host_t* host) {
  HostIdentity identity;
  if (host == nullptr) return identity;
  if (host->name != nullptr) identity.name = host->name;
  identity.version = packVersionText(host->version);
  return identity;
}

}  // namespace tovik
