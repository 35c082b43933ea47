// A real audio-side producer and main-side consumer on two threads. Every record the
// consumer drains must be whole: all fields written for the same frame of the same block.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <memory>
#include <thread>

#include "analysis/diagnostics_ring.h"
#include "analysis/ring_capture.h"

namespace tovik {
namespace {

constexpr std::uint64_t kTotalFrames = 1000000;

// Producer: drives the capture step as processBlock does, with frames derived from the
// running frame number so the consumer can check every field.
struct Producer {
  DiagnosticsRing& ring;
  bool throttle;  // wait for room before a block, so nothing is dropped
  // Goes on past kTotalFrames until the consumer has seen records of two contexts: on a busy
  // machine the consumer may not run at all while an unthrottled producer makes its frames.
  const std::atomic<bool>& consumerSawEnough;

  void run() {
    auto frame = std::make_unique<FrameState>();
    RingCapture capture(ring);
    activateFrame(*frame, true, capture);
    std::uint64_t n = 0;
    unsigned block = 0;
    while (n < kTotalFrames || !consumerSawEnough.load(std::memory_order_acquire)) {
      const int frames = 1 + static_cast<int>((block * 7919u) % 512u);
      const int channels = (block / 50) % 2 == 0 ? 2 : 1;
      BlockContext ctx;
      ctx.sampleRate = (block / 120) % 2 == 0 ? 48000.0 : 96000.0;
      if (throttle) {
        while (ring.writeIndex.load(std::memory_order_relaxed) -
                   ring.readIndex.load(std::memory_order_acquire) >
               kRingCapacity - 512) {
          std::this_thread::yield();
        }
      }
      const bool captured = capture.blockStart(*frame, ctx, channels);
      for (int i = 0; i < frames && captured; ++i, ++n) {
        const double x = static_cast<double>(n);
        const double dry[2] = {x, -x};
        const double processed[2] = {x + 0.5, -x - 0.5};
        capture.captureFrame(dry, processed, channels);
      }
      if (!captured) n += static_cast<std::uint64_t>(frames);
      capture.blockEnd(captured, frames);
      ++block;
    }
  }
};

struct Consumer {
  DiagnosticsRing& ring;
  bool toggleArming;
  std::uint64_t drained = 0;
  std::uint64_t highestWord = 0;
  std::map<std::uint64_t, std::pair<double, std::int32_t>> contexts{};  // generation -> context
  std::string firstFault{};  // the consumer keeps draining after a fault so the producer ends
  std::atomic<bool> sawEnough{false};  // records drained from at least two contexts

  // Checks one record; returns an empty string when it is whole.
  std::string check(const DiagnosticsRecord& r, std::uint64_t lastIndex, bool first) {
    const double x = static_cast<double>(r.sampleIndex);
    if (!first && r.sampleIndex <= lastIndex) return "indices not increasing";
    if (r.input[0] != x || r.output[0] != x + 0.5) return "left channel of another frame";
    if (r.channels == 2 && (r.input[1] != -x || r.output[1] != -x - 0.5)) return "right channel of another frame";
    if (r.channels == 1 && (r.input[1] != 0.0 || r.output[1] != 0.0)) return "mono record with right channel";
    if (r.channels != 1 && r.channels != 2) return "bad channel count";
    if (r.sampleRate != 48000.0 && r.sampleRate != 96000.0) return "bad sample rate";
    if ((r.controlWord & 1) == 0 || r.controlWord > highestWord) return "word never armed";
    auto [it, inserted] = contexts.try_emplace(r.generation, r.sampleRate, r.channels);
    if (!inserted && (it->second.first != r.sampleRate || it->second.second != r.channels)) {
      return "context changed within a generation";
    }
    return {};
  }

  void run(const std::atomic<bool>& producerDone) {
    std::uint64_t lastIndex = 0;
    bool first = true;
    unsigned round = 0;
    for (;;) {
      const bool finished = producerDone.load(std::memory_order_acquire);
      const DrainBounds bounds = beginDrain(ring);
      bool sawAny = false;
      drainUpTo(ring, bounds.writeIndex, [&](const DiagnosticsRecord& r, std::uint64_t) {
        const std::string fault = check(r, lastIndex, first);
        if (!fault.empty() && firstFault.empty()) {
          firstFault = fault + " at index " + std::to_string(r.sampleIndex);
        }
        lastIndex = r.sampleIndex;
        first = false;
        sawAny = true;
        ++drained;
      });
      if (drained > 0 && contexts.size() > 1) sawEnough.store(true, std::memory_order_release);
      if (!toggleArming && sawAny) {
        // Always armed and never full: the count never runs ahead of the visible records.
        if (lastIndex + 1 < bounds.seenCount && firstFault.empty()) {
          firstFault = "published count ahead of the records at " + std::to_string(lastIndex);
        }
      }
      if (toggleArming && ++round % 7 == 0) {
        highestWord = rewriteControlWord(ring, round % 3 != 0);
      }
      if (finished && ring.readIndex.load() == ring.writeIndex.load()) break;
      std::this_thread::yield();
    }
  }
};

void runPair(bool throttle, bool toggleArming) {
  auto ring = std::make_unique<DiagnosticsRing>();
  Consumer consumer{*ring, toggleArming};
  consumer.highestWord = rewriteControlWord(*ring, true);
  std::atomic<bool> done{false};
  std::thread producerThread([&] {
    Producer{*ring, throttle, consumer.sawEnough}.run();
    done.store(true, std::memory_order_release);
  });
  consumer.run(done);
  producerThread.join();
  EXPECT_EQ(consumer.firstFault, "");
  EXPECT_GE(ring->publishedSampleCount.load(), kTotalFrames);
  EXPECT_EQ(ring->readIndex.load(), ring->writeIndex.load());
  if (!toggleArming) {
    EXPECT_EQ(consumer.drained, ring->publishedSampleCount.load()) << "nothing dropped";
  }
  EXPECT_GT(consumer.drained, 0u);
  EXPECT_GT(consumer.contexts.size(), 1u);
}

TEST(RingStress, EveryFrameArrivesWholeAndInOrder) { runPair(true, false); }

TEST(RingStress, RecordsStayWholeWhileTheRingOverflowsAndArmingChanges) {
  runPair(false, true);
}

}  // namespace
}  // namespace tovik
