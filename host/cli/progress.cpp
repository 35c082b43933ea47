/*
 * Draws a one-line bar on standard error, redrawing it with a carriage return only when the whole
 * percentage changes. finish erases it and switches the bar off, and the destructor calls finish,
 * so the bar does not stay on screen.
 */
#include "host/cli/progress.h"

#include <unistd.h>

namespace tovik::cli {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(const char* label, bool enabled)
    : label_(label), active_(enabled && isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(std::uint64_t done, std::uint64_t total) {
    if (!active_ || total == 0) return;
    // For example, done 3 of total 8 gives 37 percent, which fills 37 * 40 / 100 = 14 of the 40
    // cells.
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\r%s [", label_);
    for (int i = 0; i < kWidth; ++i) std::fputc(i < filled ? '#' : '.', stderr);
    std::fprintf(stderr, "] %3d%%", percent);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!active_) return;
    // The line is cleared only if something was drawn. The escape code erases from the cursor to
    // the end of the line.
    if (lastPercent_ >= 0) std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    active_ = false;
}

}  // namespace tovik::cli
