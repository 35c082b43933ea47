/*
 * Stands in for a device: a thread renders one block at a time into buffers nobody reads, then
 * waits until the steady clock says that block would have played. Plug-ins thus run at real-time
 * pace without sound. stop() cuts any wait short through the semaphore of OwnThreadOutput.
 */
#include "host/lib/audio_output/paced_output.h"

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "host/lib/audio_output/own_thread_output.h"

namespace tovik::host {
namespace {

// Behind the clock by this much (a stalled machine), the pace starts afresh instead of
// running a burst of blocks to catch up.
constexpr double kMaxLagSeconds = 0.25;

class PacedOutput final : public OwnThreadOutput {
public:
    PacedOutput(double rate, std::uint32_t block)
        : rate_(rate), block_(block), buffers_(kOutputChannels, std::vector<float>(block)) {
        for (auto& b : buffers_) pointers_.push_back(b.data());
    }
    ~PacedOutput() override { stop(); }

    const char* kind() const override { return "no device"; }
    std::string describe() const override {
        return "no audio device, paced by the clock (" + std::to_string(std::lround(rate_)) + " Hz, " +
               std::to_string(block_) + " frames)";
    }
    double sampleRate() const override { return rate_; }
    std::uint32_t channels() const override { return kOutputChannels; }
    std::uint32_t maxFrames() const override { return block_; }

private:
    void feed(AudioSource& source, const std::atomic<bool>& stopping) override {
        using Clock = std::chrono::steady_clock;
        // One block's length, e.g. 256 frames at 48000 Hz is about 5.33 ms.
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block_ / rate_));
        const auto maxLag = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kMaxLagSeconds));
        auto due = Clock::now();
        while (!stopping.load(std::memory_order_relaxed)) {
            source.render(block_, pointers_.data());
            // Deadlines advance by whole periods from the first, so small wake-up delays do not
            // add up over time.
            due += period;
            const auto now = Clock::now();
            // More than 0.25 s late, the schedule restarts from now; a smaller lag is made up by
            // shorter waits.
            if (now - due > maxLag) due = now;
            // True means stop() released the semaphore, so the loop ends without waiting for the
            // deadline.
            if (waitUntil(due)) break;
        }
    }

    double rate_;
    std::uint32_t block_;
    std::vector<std::vector<float>> buffers_;
    std::vector<float*> pointers_;
};

}  // namespace

std::unique_ptr<AudioOutput> openPacedOutput(double sampleRate, std::uint32_t block) {
    return std::make_unique<PacedOutput>(sampleRate, block);
}

}  // namespace tovik::host
