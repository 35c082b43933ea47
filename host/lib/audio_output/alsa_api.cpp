/*
 * Binds each ALSA function the output needs from a library opened at run time, keeping the library
 * and its table together on the heap for the rest of the process. One failed bind does not stop
 * the others, and the first failure RuntimeLibrary records is the reason given.
 */
#include "host/lib/audio_output/alsa_api.h"

#include <memory>

#include "host/lib/audio_output/runtime_library.h"

namespace tovik::host {
namespace {

struct LoadedAlsa {
    RuntimeLibrary library;
    AlsaApi api;
};

}  // namespace

const AlsaApi* loadAlsaApi(const char* soname, std::string& why) {
    auto loaded = std::make_unique<LoadedAlsa>(LoadedAlsa{RuntimeLibrary("ALSA", soname), {}});
    auto& lib = loaded->library;
    auto& api = loaded->api;
    lib.bind(api.lib_error_set_handler, "snd_lib_error_set_handler");
    lib.bind(api.strerror, "snd_strerror");
    lib.bind(api.pcm_open, "snd_pcm_open");
    lib.bind(api.pcm_nonblock, "snd_pcm_nonblock");
    lib.bind(api.pcm_set_params, "snd_pcm_set_params");
    lib.bind(api.pcm_get_params, "snd_pcm_get_params");
    lib.bind(api.pcm_writei, "snd_pcm_writei");
    lib.bind(api.pcm_recover, "snd_pcm_recover");
    lib.bind(api.pcm_drop, "snd_pcm_drop");
    lib.bind(api.pcm_close, "snd_pcm_close");
    if (!lib.why().empty()) {
        why = lib.why();
        return nullptr;
    }
    return &loaded.release()->api;  // never freed: see RuntimeLibrary
}

const AlsaApi* alsaApi(std::string& why) {
    static std::string failure;
    // A function-local static: the library is opened on the first call only, and a failure is
    // remembered and handed to every later caller.
    static const AlsaApi* const api = loadAlsaApi(kAlsaLibrary, failure);
    if (api == nullptr) why = failure;
    return api;
}

}  // namespace tovik::host
