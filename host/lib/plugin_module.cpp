/*
 * Loads a CLAP plug-in library and checks it step by step. The path must name a regular file, the
 * library must load, and it must export clap_entry with a compatible version and all three entry
 * functions. Then init must succeed and the factory must offer its three calls. Every failure
 * throws HostError. Once the library is open, the catch block closes it before rethrowing. The
 * destructor undoes init and the load in reverse order.
 */
#include "host/lib/plugin_module.h"

#include <filesystem>

#include "host/lib/shared_library.h"

namespace tovik::host {

PluginModule::PluginModule(const std::string& path) : path_(path) {
    std::error_code ec;
    // The error_code form does not throw: a missing path yields a status that is neither a folder
    // nor a regular file, so it falls through to "not found".
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) throw HostError("plug-in '" + path + "' is a folder, not a plug-in file");
    // Anything that exists but is not a regular file, such as a device, pipe or socket, is
    // rejected here before any load is tried.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw HostError("plug-in '" + path + "' is a device or other special file, not a plug-in file");
    if (!std::filesystem::is_regular_file(status)) throw HostError("plug-in '" + path + "' not found");
    // An absolute path keeps the loader from searching the library path.
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    std::string why;
    handle_ = openSharedLibrary(absolute, why);
    if (handle_ == nullptr) throw HostError("cannot load plug-in '" + path + "': " + why);
    // Every failure from here on runs after the library opened, so the catch below must unload it.
    try {
        entry_ = static_cast<const clap_plugin_entry_t*>(sharedLibrarySymbol(handle_, "clap_entry"));
        if (entry_ == nullptr) throw HostError("'" + path + "' is not a CLAP plug-in (no clap_entry)");
        if (!clap_version_is_compatible(entry_->clap_version))
            throw HostError("'" + path + "' uses CLAP " + std::to_string(entry_->clap_version.major) + "." +
                            std::to_string(entry_->clap_version.minor) + ", which this host does not support");
        if (entry_->init == nullptr || entry_->deinit == nullptr || entry_->get_factory == nullptr)
            throw HostError("'" + path + "' has an incomplete clap_entry");
        if (!entry_->init(absolute.c_str())) throw HostError("plug-in '" + path + "' failed to initialise");
        factory_ = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
        if (factory_ == nullptr || factory_->get_plugin_count == nullptr ||
            factory_->get_plugin_descriptor == nullptr || factory_->create_plugin == nullptr) {
            // init already succeeded, so deinit runs before the throw; the catch then unloads the
            // library.
            entry_->deinit();
            throw HostError("'" + path + "' offers no usable plug-in factory");
        }
    } catch (...) {
        closeSharedLibrary(handle_);
        // Rethrows the same HostError after cleanup, keeping its message.
        throw;
    }
}

PluginModule::~PluginModule() {
    // deinit must come before the unload, because its code lives in the library.
    entry_->deinit();
    closeSharedLibrary(handle_);
}

std::vector<const clap_plugin_descriptor_t*> PluginModule::descriptors() const {
    std::vector<const clap_plugin_descriptor_t*> out;
    const std::uint32_t count = factory_->get_plugin_count(factory_);
    for (std::uint32_t i = 0; i < count; ++i)
        if (const auto* d = factory_->get_plugin_descriptor(factory_, i)) out.push_back(d);
    return out;
}

}  // namespace tovik::host
