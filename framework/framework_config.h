#pragma once
// What a plug-in tells the binding about itself at construction.

namespace tovik {

struct FrameworkConfig {
  int paramCount = 0;
  int presetCount = 0;
  const char* channelIo = "";  // e.g. "1-1 2-2", see io_configs.h
  const char* pluginName = "";
  const char* productName = "";
  const char* makerName = "";
  int version = 0;  // major * 65536 + minor * 256 + patch
  unsigned uniqueId = 0;
  unsigned makerId = 0;
  int latency = 0;  // samples
  bool midiIn = false;
  bool midiOut = false;
  bool mpe = false;
  bool stateChunks = false;
  int plugType = 0;  // 0 = effect
  bool hasEditor = false;
  int editorWidth = 0;
  int editorHeight = 0;
  int editorMinWidth = 0;
  int editorMaxWidth = 0;
  int editorMinHeight = 0;
  int editorMaxHeight = 0;
  bool hostResize = false;
  const char* bundleId = "";
  const char* appGroupId = "";
};

}  // namespace tovik
