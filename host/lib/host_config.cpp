/*
 * Checks HostConfig's switches against one fixed table of the extensions and functions the host
 * implements. without() and withoutFunction() throw std::invalid_argument for any name outside
 * that table. Otherwise they record the omission in the config's sets and return the config, so
 * calls can be chained.
 */
#include "host/lib/host_config.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace tovik::host {
namespace {

// Every extension the host implements with its functions. Names are checked
// so that a misspelt switch fails loudly instead of testing a complete host.
const std::map<std::string, std::vector<std::string>>& knownFunctions() {
    // Built once, on first use, as a function-local static. Keys are extension ids, and
    // kHostRecord stands for the host record's own functions.
    static const std::map<std::string, std::vector<std::string>> known{
        {kHostRecord, {"request_restart", "request_process", "request_callback"}},
        {"clap.log", {"log"}},
        {"clap.thread-check", {"is_main_thread", "is_audio_thread"}},
        {"clap.track-info/1", {"get"}},
        {"clap.latency", {"changed"}},
        {"clap.tail", {"changed"}},
        {"clap.params", {"rescan", "clear", "request_flush"}},
        {"clap.gui", {"resize_hints_changed", "request_resize", "request_show", "request_hide", "closed"}},
        {"clap.timer-support", {"register_timer", "unregister_timer"}},
        {"clap.posix-fd-support", {"register_fd", "modify_fd", "unregister_fd"}},
        {"clap.audio-ports", {"is_rescan_flag_supported", "rescan"}},
        {"clap.audio-ports-config", {"rescan"}},
        {"clap.state", {"mark_dirty"}},
    };
    return known;
}

}  // namespace

HostConfig& HostConfig::without(const std::string& extensionId) {
    // kHostRecord is refused because the host record itself cannot be left out; only its functions
    // can, through withoutFunction. Naming an extension twice keeps a single set entry.
    if (extensionId == kHostRecord || knownFunctions().count(extensionId) == 0)
        throw std::invalid_argument("the host has no extension '" + extensionId + "' to leave out");
    omittedExtensions.insert(extensionId);
    return *this;
}

HostConfig& HostConfig::withoutFunction(const std::string& extensionId, const std::string& function) {
    const auto it = knownFunctions().find(extensionId);
    bool found = false;
    if (it != knownFunctions().end())
        for (const auto& f : it->second) found = found || f == function;
    // An unknown extension leaves found false, so one message covers a wrong extension and a wrong
    // function. For example, ("clap.latency", "get") throws, because that entry lists only
    // "changed".
    if (!found) throw std::invalid_argument("the host has no function '" + extensionId + "/" + function + "'");
    omittedFunctions.insert(extensionId + "/" + function);
    return *this;
}

}  // namespace tovik::host
