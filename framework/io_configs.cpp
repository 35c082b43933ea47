/*
 * Parses channel I/O text into at most kMaxIoConfigs configurations and names each one. It then
 * picks the configuration that suits the host's track and answers the host's audio-port and
 * port-config queries from it. parse resets `selected` to 0, and the port queries return nothing
 * until at least one configuration is stored.
 */
#include "framework/io_configs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tovik {
namespace {

// Parses "n[.n...]" up to the end of the side; returns the character after it.
const char* parseSide(const char* p, int (&channels)[kMaxPortsPerSide], int& ports, bool& ok) {
  ports = 0;
  for (;;) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    // Fails when there are no digits, when the count is above 64, or when a side has a third port;
    // in "1.2.3" the third number finds ports already at kMaxPortsPerSide.
    if (end == p || n < 0 || n > 64 || ports == kMaxPortsPerSide) {
      ok = false;
      return p;
    }
    channels[ports++] = static_cast<int>(n);
    p = end;
    // Any character but '.' ends the side; the caller checks that it stopped at '-', a blank or
    // the end.
    if (*p != '.') return p;
    ++p;
  }
}

void appendName(char* name, std::size_t size, const int* channels, int ports) {
  for (int i = 0; i < ports; ++i) {
    const std::size_t used = std::strlen(name);
    // Appends at the current end, so the name grows from "2" to "2.1"; snprintf truncates once the
    // 32-byte buffer is full.
    std::snprintf(name + used, size - used, i == 0 ? "%d" : ".%d", channels[i]);
  }
}

}  // namespace

const char* portTypeFor(int channels) {
  if (channels == 1) return CLAP_PORT_MONO;
  if (channels == 2) return CLAP_PORT_STEREO;
  return nullptr;
}

bool IoConfigs::parse(const char* text) {
  count = 0;
  selected = 0;
  const char* p = text ? text : "";
  while (*p) {
    while (*p == ' ') ++p;
    // Leading and repeated blanks are skipped, and trailing blanks end the loop without adding a
    // configuration.
    if (*p == '\0') break;
    if (count == kMaxIoConfigs) return false;
    IoConfig config;
    bool ok = true;
    p = parseSide(p, config.inputChannels, config.inputPorts, ok);
    if (!ok || *p != '-') return false;
    p = parseSide(p + 1, config.outputChannels, config.outputPorts, ok);
    // For example, "2-2 1.1-2" yields configurations named "2-2" and "1.1-2"; "2-2x" fails because
    // 'x' follows the output side.
    if (!ok || (*p != ' ' && *p != '\0')) return false;
    appendName(config.name, sizeof config.name, config.inputChannels, config.inputPorts);
    std::strncat(config.name, "-", sizeof config.name - std::strlen(config.name) - 1);
    appendName(config.name, sizeof config.name, config.outputChannels, config.outputPorts);
    configs[count++] = config;
  }
  return count > 0;
}

int IoConfigs::find(int channels) const {
  for (int i = 0; i < count; ++i) {
    const IoConfig& c = configs[i];
    // Only the main ports are compared, so "2.1-2" matches 2 channels even though it has a second
    // input port.
    if (c.inputPorts > 0 && c.outputPorts > 0 && c.inputChannels[0] == channels &&
        c.outputChannels[0] == channels)
      return i;
  }
  return -1;
}

void IoConfigs::chooseForTrack(const HostProxy& host) {
  selected = 0;
  const clap_host_track_info_t* trackInfo = host.trackInfo();
  // A track-info record without get is reported and then treated as absent.
  if (trackInfo && trackInfo->get == nullptr) {
    host.logMisbehaviour("clap_host_track_info is partially implemented");
    trackInfo = nullptr;
  }
  if (trackInfo) {
    clap_track_info_t info{};
    // Only a count the host vouches for; anything else is treated as "unknown".
    if (trackInfo->get(host.host(), &info) && (info.flags & CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL)) {
      const int n = info.audio_channel_count;
      const int match = find(n);
      if (match >= 0) {
        selected = match;
        return;
      }
      // Searching for stereo again would find nothing, so configuration 0 stays.
      if (n == 2) return;
    }
  }
  // Reached when there is no track info, the count is not vouched for, or an unmatched count other
  // than 2; a 6-channel track with "1-1 2-2" gets index 1.
  const int stereo = find(2);
  if (stereo >= 0) selected = stereo;
}

uint32_t IoConfigs::portCount(bool isInput) const {
  if (count == 0) return 0;
  return static_cast<uint32_t>(isInput ? current().inputPorts : current().outputPorts);
}

bool IoConfigs::portInfo(uint32_t index, bool isInput, clap_audio_port_info_t& info) const {
  if (index >= portCount(isInput)) return false;
  const int channels = isInput ? current().inputChannels[index] : current().outputChannels[index];
  info = clap_audio_port_info_t{};
  info.id = index;
  std::snprintf(info.name, sizeof info.name, "%s", isInput ? "Input" : "Output");
  info.flags = CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS |
               CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
  // Port ids are their indexes; only index 0 carries the main flag.
  if (index == 0) info.flags |= CLAP_AUDIO_PORT_IS_MAIN;
  info.channel_count = static_cast<uint32_t>(channels);
  // Channel counts other than 1 or 2 get a null port type.
  info.port_type = portTypeFor(channels);
  info.in_place_pair = CLAP_INVALID_ID;
  return true;
}

bool IoConfigs::configInfo(uint32_t index, clap_audio_ports_config_t& info) const {
  if (index >= static_cast<uint32_t>(count)) return false;
  const IoConfig& c = configs[index];
  info = clap_audio_ports_config_t{};
  info.id = index;
  std::snprintf(info.name, sizeof info.name, "%s", c.name);
  info.input_port_count = static_cast<uint32_t>(c.inputPorts);
  info.output_port_count = static_cast<uint32_t>(c.outputPorts);
  info.has_main_input = c.inputPorts > 0;
  info.main_input_channel_count = c.inputPorts > 0 ? static_cast<uint32_t>(c.inputChannels[0]) : 0;
  info.main_input_port_type = c.inputPorts > 0 ? portTypeFor(c.inputChannels[0]) : nullptr;
  info.has_main_output = c.outputPorts > 0;
  info.main_output_channel_count =
      c.outputPorts > 0 ? static_cast<uint32_t>(c.outputChannels[0]) : 0;
  info.main_output_port_type = c.outputPorts > 0 ? portTypeFor(c.outputChannels[0]) : nullptr;
  return true;
}

}  // namespace tovik
