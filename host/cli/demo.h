// `tovik demo`: renders a synthesised signal through the plug-in at a few
// settings and reports level and latency for each.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/cli/args.h"

namespace tovik::cli {

struct DemoSetting {
    const char* name;  // also the file name
    std::vector<ParamAssignment> sets;
};

const std::vector<DemoSetting>& demoSettings();

void runDemo(const DemoCommand& cmd, const std::string& pluginPath, std::ostream& out);

}  // namespace tovik::cli
