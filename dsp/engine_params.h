#pragma once

namespace tovik {

// Per-block parameter targets of the engine, in engine units.
struct EngineParams {
  double driveDb = 0.0;        // dB, 0..24
  double warmth = 0.0;         // 0..1
  double bite = 0.0;           // 0..1
  double color = 0.0;          // -1..1
  double bassProtect = 0.0;    // 0..1
  double mix = 1.0;            // 0..1
  double outputLevelDb = 0.0;  // dB, -24..12
  double autoComp = 0.0;       // 0 or 1
  double active = 1.0;         // 0 or 1
  double quality = 0.0;        // 0 Standard (2x), 1 High (8x)
  double deltaTarget = 0.0;    // 1 while the DELTA audition is requested
};

}  // namespace tovik
