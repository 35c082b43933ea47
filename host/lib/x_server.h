// A private virtual X server (Xvfb) for one run: started on a free display, DISPLAY pointed at it
// for this process, stopped again at the end. For when no DISPLAY is there (CI, a terminal).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "host/lib/signal_cleanup.h"

namespace tovik::host {

class PrivateXServer {
public:
    // Starts Xvfb with one screen of the given size (24-bit) and waits, bounded, until it takes
    // connections. `options` go to Xvfb too ("-extension", "MIT-SHM": a server without it).
    // Throws HostError.
    PrivateXServer(int screenWidth, int screenHeight, const std::vector<std::string>& options = {});
    // Stops the server and restores DISPLAY.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    SignalCleanup stopOnSignal_;  // a signal that ends the tool stops the server too
    std::string display_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

}  // namespace tovik::host
