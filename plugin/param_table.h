#pragma once
// Tovik's ten parameters; the index is the CLAP parameter id.

#include "framework/param.h"

namespace tovik {

// Initialises params[0 .. kNumParams-1] in index order, each at its default.
void initTovikParams(Param* params);

}  // namespace tovik
