/*
 * Binds each JACK client function the output uses from libjack, opened at run time; the library
 * handle and the table live together on the heap for the whole process. Every bind is tried even
 * after one fails, and RuntimeLibrary keeps the first failure as the reason.
 */
#include "host/lib/audio_output/jack_api.h"

#include <memory>

#include "host/lib/audio_output/runtime_library.h"

namespace tovik::host {
namespace {

struct LoadedJack {
    RuntimeLibrary library;
    JackApi api;
};

}  // namespace

const JackApi* loadJackApi(const char* soname, std::string& why) {
    auto loaded = std::make_unique<LoadedJack>(LoadedJack{RuntimeLibrary("JACK", soname), {}});
    auto& lib = loaded->library;
    auto& api = loaded->api;
    lib.bind(api.set_error_function, "jack_set_error_function");
    lib.bind(api.set_info_function, "jack_set_info_function");
    lib.bind(api.client_open, "jack_client_open");
    lib.bind(api.client_close, "jack_client_close");
    lib.bind(api.get_client_name, "jack_get_client_name");
    lib.bind(api.get_sample_rate, "jack_get_sample_rate");
    lib.bind(api.get_buffer_size, "jack_get_buffer_size");
    lib.bind(api.port_register, "jack_port_register");
    lib.bind(api.port_get_buffer, "jack_port_get_buffer");
    lib.bind(api.port_name, "jack_port_name");
    lib.bind(api.set_process_callback, "jack_set_process_callback");
    lib.bind(api.activate, "jack_activate");
    lib.bind(api.deactivate, "jack_deactivate");
    lib.bind(api.get_ports, "jack_get_ports");
    lib.bind(api.connect, "jack_connect");
    lib.bind(api.free, "jack_free");
    if (!lib.why().empty()) {
        why = lib.why();
        return nullptr;
    }
    return &loaded.release()->api;  // never freed: see RuntimeLibrary
}

const JackApi* jackApi(std::string& why) {
    static std::string failure;
    // Loaded on the first call only; later callers get the same table, or the same failure text
    // copied into their why.
    static const JackApi* const api = loadJackApi(kJackLibrary, failure);
    if (api == nullptr) why = failure;
    return api;
}

}  // namespace tovik::host
