#pragma once

namespace tovik {

// Parameter indices; each index is also the parameter's CLAP id.
enum ParamIndex : int {
  kDrive = 0,
  kWarmth = 1,
  kBite = 2,
  kColor = 3,
  kBassProtect = 4,
  kMix = 5,
  kOutput = 6,
  kAuto = 7,
  kActive = 8,
  kQuality = 9,
  kNumParams = 10,
};

}  // namespace tovik
