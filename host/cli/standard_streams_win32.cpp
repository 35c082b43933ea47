#include "host/cli/standard_output.h"

namespace tovik::cli {

// A Windows process started without a standard handle writes into nothing rather than into
// a file it opens later: there is nothing to guard.
void guardStandardStreams() {}

}  // namespace tovik::cli
