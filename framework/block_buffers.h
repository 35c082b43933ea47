#pragma once
// Hands the block-processing hook 64-bit channel pointers whatever the host supplied:
// its own 64-bit buffers directly, 32-bit buffers converted in and out through scratch
// memory, silence for a missing input channel and a scratch sink for a missing output.
// The scratch is allocated at activate for the host's maximum block (at most
// kMaxPieceFrames); the audio thread only reuses it. A longer block is processed in pieces.

#include <cstdint>
#include <memory>

#include "framework/clap/clap.h"

namespace tovik {

inline constexpr int kMaxChannels = 2;
inline constexpr uint32_t kMaxPieceFrames = 1u << 16;

class BlockBuffers {
 public:
  // Main thread, at activate. False for zero frames or when the memory cannot be had.
  bool allocate(uint32_t maxFrames);
  void release();
  bool ready() const { return storage_ != nullptr; }
  uint32_t maxFrames() const { return maxFrames_; }

  // The hook the pieces are handed to: inputs, outputs, frame count, connected outputs.
  using Hook = void (*)(void* context, const double* const* inputs, double* const* outputs,
                        int nFrames, int connectedOutputs);
  // Audio thread. Runs the hook over the whole block (at least once, also for zero frames).
  void run(const clap_process_t& process, Hook hook, void* context);

 private:
  double* scratch(int slot) const { return storage_.get() + std::size_t(slot) * maxFrames_; }

  std::unique_ptr<double[]> storage_;  // 2 inputs, 2 outputs, silence
  uint32_t maxFrames_ = 0;
};

}  // namespace tovik
