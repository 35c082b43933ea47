#pragma once
// CLAP 1.2.10 ABI: version record. Declarations written for Tovik; x86-64 Linux layout.

#include <cstddef>
#include <cstdint>

extern "C" {

struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
using clap_version_t = clap_version;

}  // extern "C"

inline constexpr uint32_t CLAP_VERSION_MAJOR = 1;
inline constexpr uint32_t CLAP_VERSION_MINOR = 2;
inline constexpr uint32_t CLAP_VERSION_REVISION = 10;
inline constexpr clap_version_t CLAP_VERSION = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR,
                                                CLAP_VERSION_REVISION};

// A plug-in or host built against 1.x.y talks to any other 1.x.y; 0.x was pre-release.
constexpr bool clap_version_is_compatible(clap_version_t v) { return v.major >= 1; }

// Identifiers of parameters, ports, timers, configurations.
using clap_id = uint32_t;
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Fixed text sizes used inside records.
inline constexpr std::size_t CLAP_NAME_SIZE = 256;
inline constexpr std::size_t CLAP_PATH_SIZE = 1024;

static_assert(sizeof(clap_version_t) == 12);
static_assert(offsetof(clap_version_t, minor) == 4);
static_assert(offsetof(clap_version_t, revision) == 8);
