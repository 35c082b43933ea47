/*
 * Builds Tovik's framework configuration and connects the instance's host hooks to the engine.
 * Each block and each reset first copy every parameter value into a local array, then hand it to
 * the free engine functions together with the frame state and the ring capture. The constructor
 * fills the parameter table before the editor is installed.
 */
#include "plugin/tovik.h"

#include "plugin/param_table.h"
#include "tovik_version.h"

namespace tovik {

FrameworkConfig tovikConfig() {
  FrameworkConfig c;
  c.paramCount = kNumParams;
  c.presetCount = 1;
  c.channelIo = "1-1 2-2";
  c.pluginName = "Tovik";
  c.productName = "Tovik";
  c.makerName = "Velmora";
  // Packs major, minor and patch into base-256 fields: version 1.2.3 gives 65536 + 512 + 3 =
  // 66051.
  c.version = int(kVersionMajor * 65536 + kVersionMinor * 256 + kVersionPatch);
  c.uniqueId = 0x546F7669;  // 'Tovi'
  c.makerId = 0x56656C6D;   // 'Velm'
  c.latency = kLatencySamples;
  c.midiIn = false;
  c.midiOut = false;
  c.mpe = false;
  c.stateChunks = false;
  c.plugType = 0;
  c.hasEditor = true;
  c.editorWidth = 1400;
  c.editorHeight = 700;
  c.editorMinWidth = 466;
  c.editorMaxWidth = 4200;
  c.editorMinHeight = 233;
  c.editorMaxHeight = 2100;
  c.hostResize = true;
  c.bundleId = "";
  c.appGroupId = "";
  return c;
}

Tovik::Tovik(const PluginPair& pair) : EditorBinding(tovikConfig(), pair) {
  // frame_ is constructed in its initial state: DELTA released, peaks zero, engine built.
  Param* params = &param(0);
  initTovikParams(params);
  installEditor();
}

// The editor's controls point into this instance (diagnostics, analyser): they go first.
Tovik::~Tovik() { destroyEditor(); }

void Tovik::processBlock(const double* const* inputs, double* const* outputs, int nFrames,
                         int connectedOutputs) {
  // One copy per block, so the engine reads a single set of values for all nFrames.
  double values[kNumParams];
  currentValues(values);
  BlockContext ctx;
  ctx.paramValues = values;
  ctx.offline = isOffline();
  ctx.sampleRate = sampleRate();
  ctx.connectedOutputs = connectedOutputs;
  ctx.inputs = inputs;
  ctx.outputs = outputs;
  ctx.nFrames = nFrames;
  ::tovik::processBlock(frame_, ctx, capture_);
}

void Tovik::currentValues(double* values) const {
  for (int i = 0; i < kNumParams; ++i) values[i] = param(i).value();
}

void Tovik::onReset() {
  double values[kNumParams];
  currentValues(values);
  resetFrame(frame_, sampleRate(), values, capture_);
  // Each reset reports kLatencySamples to the host again.
  setLatency(kLatencySamples);
}

void Tovik::onActivate(bool activated) { activateFrame(frame_, activated, capture_); }

// onStateRestored, onIdle and extensionLookup: tovik_analysis.cpp.

}  // namespace tovik
