#pragma once
// The state chunk: every parameter's plain value as a little-endian double, in index order,
// nothing else.

#include "framework/clap/clap.h"
#include "framework/param.h"

namespace tovik {

inline constexpr int kStateFieldSize = 8;

// False when the stream refuses bytes (a write returning 0 or an error).
bool saveParamState(const Param* params, int paramCount, const clap_ostream_t* stream);

enum class StateLoadResult {
  kComplete,   // every field read and applied; extra bytes ignored
  kShort,      // the complete leading fields applied, the rest unchanged
  kReadError,  // nothing changed
  kBadValue,   // a field holds NaN or an infinity: nothing changed
};

// Reads the stream to its end and applies the fields.
StateLoadResult loadParamState(Param* params, int paramCount, const clap_istream_t* stream);

}  // namespace tovik
