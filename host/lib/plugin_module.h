// A loaded .clap file: the shared library, its entry record and its factory.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/clap/clap.h"

namespace tovik::host {

// Loading or talking to a plug-in failed; the message is one line.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class PluginModule {
public:
    // Loads the library at path, checks clap_entry and its version, calls init and fetches
    // the plug-in factory. Throws HostError.
    explicit PluginModule(const std::string& path);
    // deinit, then unloads the library. Every instance must be gone by then.
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& path() const { return path_; }
    const clap_plugin_entry_t& entry() const { return *entry_; }
    const clap_plugin_factory_t& factory() const { return *factory_; }
    std::vector<const clap_plugin_descriptor_t*> descriptors() const;

private:
    std::string path_;
    void* handle_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

}  // namespace tovik::host
