// Helpers for tests that work with files and run the tovik tool.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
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
    std::vector<std::string> entries() const { return entriesOf(dir_); }
    static std::vector<std::string> entriesOf(const std::string& folder);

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

// A program started in the background (no shell), its output collected as runProgram does.
// exitCode is 128 + the signal's number when a signal ended it.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args);
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment);
    ~RunningProgram();  // kills it if it still runs
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to boundSeconds for the program to end, then kills it (exitCode -1 then).
    RunResult wait(double boundSeconds);

private:
    std::unique_ptr<TempDir> capture_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// Polls until the condition holds, at most boundSeconds; true if it held.
template <typename Condition>
bool pollFor(Condition condition, double boundSeconds);

bool pollUntil(const std::function<bool()>& condition, double boundSeconds);

template <typename Condition>
bool pollFor(Condition condition, double boundSeconds) {
    return pollUntil(std::function<bool()>(condition), boundSeconds);
}

}  // namespace tovik::test
