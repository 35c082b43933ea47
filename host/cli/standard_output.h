// What a command prints must reach its standard output: on a full disk, /dev/full or a closed
// stdout the tool says so and fails instead of ending with success and a missing or cut report.
#pragma once

#include <string>

namespace tovik::cli {

// Started with a standard stream closed, the tool would hand its number to the next file it
// opens (a render's output), and what it prints would land in that file. Each closed one is
// opened on a device that refuses writes instead, so printing fails visibly.
void guardStandardStreams();

// Flushes std::cout and stdout. False, with the reason, when anything written did not arrive.
bool flushStandardOutput(std::string& why);

}  // namespace tovik::cli
