// A one-line progress bar on standard error, drawn only when it is a terminal.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tovik::cli {

class ProgressBar {
public:
    // Draws nothing unless `enabled` (the caller decides what counts as long)
    // and standard error is a terminal.
    ProgressBar(const char* label, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::uint64_t done, std::uint64_t total);
    // Clears the bar so the next message starts on a clean line.
    void finish();

private:
    const char* label_;
    bool active_;
    int lastPercent_ = -1;
};

}  // namespace tovik::cli
