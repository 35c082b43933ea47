/*
 * Adapts a CLAP process call to a hook that only sees 64-bit channels. allocate sizes one scratch
 * block at activate time. run then slices the host's block into pieces no longer than that scratch
 * and points each channel at the host's own 64-bit data or at a scratch slot: converted 32-bit
 * input, zeroed silence, or a throwaway output sink. It calls the hook for each piece and copies
 * scratch outputs back into 32-bit host buffers. run does nothing until allocate has succeeded.
 */
#include "framework/block_buffers.h"

#include <algorithm>
#include <new>

namespace tovik {
namespace {

// Slots 0 and 1 hold converted inputs, 2 and 3 the output sinks, 4 the silence; with kMaxChannels
// 2, kSlots is 5.
constexpr int kSilenceSlot = 2 * kMaxChannels;
constexpr int kSlots = kSilenceSlot + 1;

template <class Buffer>
Buffer* mainBuffer(Buffer* buffers, uint32_t count) {
  return (buffers != nullptr && count > 0) ? &buffers[0] : nullptr;
}

}  // namespace

bool BlockBuffers::allocate(uint32_t maxFrames) {
  // Released first so a failed call leaves ready() false rather than keeping an older buffer.
  release();
  if (maxFrames == 0) return false;
  // A host may promise absurd block sizes; beyond the cap blocks are processed in pieces.
  const uint32_t frames = std::min(maxFrames, kMaxPieceFrames);
  // Value-initialised, so the silence slot reads as zeros; the hook only gets const pointers to
  // it, so it stays zero. For 512 frames this is 5 × 512 doubles.
  storage_.reset(new (std::nothrow) double[std::size_t(kSlots) * frames]());
  if (!storage_) return false;
  maxFrames_ = frames;
  return true;
}

void BlockBuffers::release() {
  storage_.reset();
  maxFrames_ = 0;
}

void BlockBuffers::run(const clap_process_t& process, Hook hook, void* context) {
  if (!storage_) return;
  const clap_audio_buffer_t* in = mainBuffer(process.audio_inputs, process.audio_inputs_count);
  clap_audio_buffer_t* out = mainBuffer(process.audio_outputs, process.audio_outputs_count);

  int connected = 0;
  if (out && (out->data64 || out->data32))
    connected = static_cast<int>(std::min<uint32_t>(out->channel_count, 64));
  const int channels = std::min(connected, kMaxChannels);
  const uint32_t inChannels = (in && (in->data64 || in->data32)) ? in->channel_count : 0;

  const uint32_t total = process.frames_count;
  uint32_t start = 0;
  // A do-while, so the hook runs even for zero frames. A 100000-frame block with 65536-frame
  // scratch runs as pieces of 65536 and 34464.
  do {
    const uint32_t n = std::min(total - start, maxFrames_);
    const double* inputs[kMaxChannels] = {scratch(kSilenceSlot), scratch(kSilenceSlot)};
    double* outputs[kMaxChannels] = {scratch(kMaxChannels), scratch(kMaxChannels + 1)};

    for (int c = 0; c < channels; ++c) {
      if (static_cast<uint32_t>(c) < inChannels) {
        if (in->data64 && in->data64[c]) {
          inputs[c] = in->data64[c] + start;
        } else if (in->data32 && in->data32[c]) {
          // Slot c is apart from sink 2 + c, and the copy is made before the hook runs, so a float
          // buffer shared for input and output still reaches the hook unchanged.
          double* converted = scratch(c);
          const float* src = in->data32[c] + start;
          for (uint32_t i = 0; i < n; ++i) converted[i] = src[i];
          inputs[c] = converted;
        }
      }
      if (out->data64 && out->data64[c]) outputs[c] = out->data64[c] + start;
    }

    hook(context, inputs, outputs, static_cast<int>(n), channels);

    for (int c = 0; c < channels; ++c) {
      const bool wrote64 = out->data64 && out->data64[c];
      if (!wrote64 && out->data32 && out->data32[c]) {
        float* dst = out->data32[c] + start;
        const double* src = outputs[c];
        for (uint32_t i = 0; i < n; ++i) dst[i] = static_cast<float>(src[i]);
      }
    }
    start += n;
  } while (start < total);

  // The channels written here are no longer constant, whatever the host marked.
  if (channels > 0) out->constant_mask &= ~((uint64_t{1} << channels) - 1);
}

}  // namespace tovik
