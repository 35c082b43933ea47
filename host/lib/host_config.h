// What the host offers a plug-in: its identity, the track it sits on, and
// switches that leave out host extensions or single functions of them, so a
// test can present an incomplete host.
#pragma once

#include <set>
#include <string>

#include "tovik_version.h"

namespace tovik::host {

// Name used with withoutFunction() for the functions of the host record itself
// (request_restart, request_process, request_callback).
inline constexpr char kHostRecord[] = "host";

struct HostConfig {
    std::string name = "tovik host";
    std::string vendor = "Velmora";
    std::string url = "";
    std::string version = kVersionText;

    // Channel count that track-info reports; 0 reports a track without the
    // channel-count flag.
    int trackChannels = 2;

    // Also print the plug-in's log messages on standard error.
    bool echoLog = false;

    // Adds CLAP_POSIX_FD_ERROR to every report of a ready descriptor, as some hosts do.
    bool fdErrorOnEveryWakeUp = false;

    // Leaves out a host extension ("clap.log", "clap.latency", ...). An
    // extension with two ids (track-info) is named by its final id.
    HostConfig& without(const std::string& extensionId);
    // Leaves one function of an extension null ("clap.latency", "changed").
    HostConfig& withoutFunction(const std::string& extensionId, const std::string& function);

    bool offers(const std::string& extensionId) const { return omittedExtensions.count(extensionId) == 0; }
    bool offersFunction(const std::string& extensionId, const std::string& function) const {
        return omittedFunctions.count(extensionId + "/" + function) == 0;
    }

    std::set<std::string> omittedExtensions;
    std::set<std::string> omittedFunctions;  // "extension/function"
};

}  // namespace tovik::host
