/*
 * Fills the parameter array with Tovik's ten parameters, each at its index constant: continuous
 * ones with name, default, minimum, maximum, step and unit, two switches, and a two-choice list.
 */
#include "plugin/param_table.h"

#include "dsp/param_index.h"

namespace tovik {

void initTovikParams(Param* params) {
  params[kDrive].initDouble("Drive", 0.0, 0.0, 24.0, 0.01, "dB");
  params[kWarmth].initDouble("Warmth", 0.0, 0.0, 100.0, 0.1, "%");
  params[kBite].initDouble("Bite", 0.0, 0.0, 100.0, 0.1, "%");
  params[kColor].initDouble("Color", 0.0, -100.0, 100.0, 0.1, "");
  params[kBassProtect].initDouble("Bass Protect", 0.0, 0.0, 100.0, 0.1, "%");
  params[kMix].initDouble("Mix", 100.0, 0.0, 100.0, 0.1, "%");
  params[kOutput].initDouble("Output", 0.0, -24.0, 12.0, 0.01, "dB");
  params[kAuto].initBool("Auto", false);
  params[kActive].initBool("Active", true);
  // Quality starts at choice 0, Standard.
  params[kQuality].initEnum("Quality", 0, {"Standard", "High"});
}

}  // namespace tovik
