#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/diagnostics_ring.h"
#include "analysis/ring_capture.h"
#include "dsp/processing_frame.h"

namespace tovik::test {

// A processing frame with the ring capture plugged in, fed by a signal function, the way
// the plug-in's audio thread drives it.
struct CaptureRig {
  std::unique_ptr<FrameState> frame = std::make_unique<FrameState>();
  std::unique_ptr<DiagnosticsRing> ring = std::make_unique<DiagnosticsRing>();
  RingCapture capture{*ring};

  // Defaults: Mix 100 %, Active on, everything else neutral.
  double params[kNumParams] = {0, 0, 0, 0, 0, 100, 0, 0, 1, 0};
  double sampleRate = 48000.0;
  int connectedOutputs = 2;
  bool offline = false;
  // Input sample of channel c at absolute frame n.
  std::function<double(int c, std::uint64_t n)> signal = [](int c, std::uint64_t n) {
    return (c == 0 ? 0.5 : -0.25) * std::sin(0.01 * static_cast<double>(n) + c);
  };

  std::vector<double> in[2], out[2];  // the last block
  std::uint64_t framesRun = 0;

  CaptureRig() {
    resetFrame(*frame, sampleRate, params, capture);
    activateFrame(*frame, true, capture);
  }

  void arm(bool armed) { rewriteControlWord(*ring, armed); }

  void run(int nFrames) {
    for (int c = 0; c < 2; ++c) {
      in[c].resize(static_cast<std::size_t>(nFrames));
      out[c].assign(static_cast<std::size_t>(nFrames), 0.0);
      for (int i = 0; i < nFrames; ++i) in[c][i] = signal(c, framesRun + static_cast<std::uint64_t>(i));
    }
    const double* ins[2] = {in[0].data(), in[1].data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    BlockContext ctx;
    ctx.paramValues = params;
    ctx.offline = offline;
    ctx.sampleRate = sampleRate;
    ctx.connectedOutputs = connectedOutputs;
    ctx.inputs = ins;
    ctx.outputs = outs;
    ctx.nFrames = nFrames;
    processBlock(*frame, ctx, capture);
    framesRun += static_cast<std::uint64_t>(nFrames);
  }

  // Runs `total` frames in blocks of at most `blockSize`.
  void runFrames(int total, int blockSize = 480) {
    while (total > 0) {
      const int n = total < blockSize ? total : blockSize;
      run(n);
      total -= n;
    }
  }

  // The records published and not yet consumed, consumed now.
  std::vector<DiagnosticsRecord> drainAll() {
    std::vector<DiagnosticsRecord> got;
    const DrainBounds bounds = beginDrain(*ring);
    drainUpTo(*ring, bounds.writeIndex,
              [&](const DiagnosticsRecord& r, std::uint64_t) { got.push_back(r); });
    return got;
  }
};

}  // namespace tovik::test
