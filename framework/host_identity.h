#pragma once
// What the binding keeps of the host for its own bookkeeping: the host's name and its version
// text packed like a plug-in version (major * 65536 + minor * 256 + patch). Read once at
// construction from the host record; nothing else is asked of the host then.

#include <string>

#include "framework/clap/host.h"

namespace tovik {

struct HostIdentity {
  std::string name;
  int version = 0;  // 0 when the text does not begin with three numbers "%d.%d.%d"
};

int packVersionText(const char* text);
HostIdentity readHostIdentity(const clap_host_t* host);

}  // namespace tovik
