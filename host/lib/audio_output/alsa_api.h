// The functions of ALSA's library that the ALSA output uses, opened at run time.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace tovik::host {

struct AlsaApi {
    decltype(&::snd_lib_error_set_handler) lib_error_set_handler = nullptr;
    decltype(&::snd_strerror) strerror = nullptr;
    decltype(&::snd_pcm_open) pcm_open = nullptr;
    decltype(&::snd_pcm_nonblock) pcm_nonblock = nullptr;
    decltype(&::snd_pcm_set_params) pcm_set_params = nullptr;
    decltype(&::snd_pcm_get_params) pcm_get_params = nullptr;
    decltype(&::snd_pcm_writei) pcm_writei = nullptr;
    decltype(&::snd_pcm_recover) pcm_recover = nullptr;
    decltype(&::snd_pcm_drop) pcm_drop = nullptr;
    decltype(&::snd_pcm_close) pcm_close = nullptr;
};

inline constexpr char kAlsaLibrary[] = "libasound.so.2";

// ALSA's functions from `soname`, or null with `why` naming what is missing.
const AlsaApi* loadAlsaApi(const char* soname, std::string& why);
// The same from kAlsaLibrary, opened once per process.
const AlsaApi* alsaApi(std::string& why);

}  // namespace tovik::host
