// The functions of JACK's client library that the JACK output uses, opened at run time.
#pragma once

#include <jack/jack.h>

#include <string>

namespace tovik::host {

struct JackApi {
    decltype(&::jack_set_error_function) set_error_function = nullptr;
    decltype(&::jack_set_info_function) set_info_function = nullptr;
    decltype(&::jack_client_open) client_open = nullptr;
    decltype(&::jack_client_close) client_close = nullptr;
    decltype(&::jack_get_client_name) get_client_name = nullptr;
    decltype(&::jack_get_sample_rate) get_sample_rate = nullptr;
    decltype(&::jack_get_buffer_size) get_buffer_size = nullptr;
    decltype(&::jack_port_register) port_register = nullptr;
    decltype(&::jack_port_get_buffer) port_get_buffer = nullptr;
    decltype(&::jack_port_name) port_name = nullptr;
    decltype(&::jack_set_process_callback) set_process_callback = nullptr;
    decltype(&::jack_activate) activate = nullptr;
    decltype(&::jack_deactivate) deactivate = nullptr;
    decltype(&::jack_get_ports) get_ports = nullptr;
    decltype(&::jack_connect) connect = nullptr;
    decltype(&::jack_free) free = nullptr;
};

inline constexpr char kJackLibrary[] = "libjack.so.0";

// JACK's functions from `soname`, or null with `why` naming what is missing.
const JackApi* loadJackApi(const char* soname, std::string& why);
// The same from kJackLibrary, opened once per process.
const JackApi* jackApi(std::string& why);

}  // namespace tovik::host
