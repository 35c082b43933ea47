// Helpers for tests that work with files and run the tovik tool.
#pragma once

#include <string>
#include <vector>

#include "host/cli/audio_file.h"

namespace tovik::test {

// A fresh directory, removed with its contents at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& dir() const { return dir_; }
    // Every entry's name, hidden ones included.
    std::vector<std::string> entries() const;

private:
    std::string dir_;
};

// Deterministic noise in [-amplitude, amplitude], quantised to `bits` when
// bits > 0 so that integer formats hold it exactly.
cli::AudioData noise(std::size_t channels, std::size_t frames, int sampleRate, double amplitude, int bits = 0,
                     unsigned seed = 1);

struct RunResult {
    int exitCode = -1;
    std::string stdoutText;
    std::string stderrText;
};

// Runs a program with arguments (no shell) and collects its output.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args);
// The same with exactly this environment ("NAME=VALUE" entries) instead of the test's own.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment);

}  // namespace tovik::test
