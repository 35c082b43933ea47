// Turns NAME=VALUE as a user types it into a parameter change for the host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/render_loop.h"
#include "host/lib/plugin_instance.h"

namespace tovik::cli {

// "Bass Protect" -> "bass-protect": lower case, blanks as '-'.
std::string normaliseParamName(std::string_view name);

class ParamResolver {
public:
    explicit ParamResolver(const host::PluginInstance& plugin);

    // Throws UsageError naming the known parameters.
    const host::ParamInfo& find(const std::string& name) const;
    // VALUE in plain units ("12", "12 dB") or a display text ("High", "on"),
    // as the host value that CLAP events carry. Throws UsageError.
    double hostValue(const host::ParamInfo& param, const std::string& text) const;
    ParamChange resolve(const ParamAssignment& assignment) const;

private:
    const host::PluginInstance& plugin_;
    std::vector<host::ParamInfo> params_;
};

}  // namespace tovik::cli
