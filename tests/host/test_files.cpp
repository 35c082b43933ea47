/*
 * Supports the host tests with private temporary folders, seeded noise signals, and child
 * processes started without a shell, whose stdout and stderr go to files in a TempDir of their
 * own. A RunningProgram spawns its child when constructed. running() checks whether the child has
 * ended, and wait() polls through pollFor and pollUntil, then reads both captured files.
 * runProgram wraps this into a blocking run. Once the child is reaped, ended_ blocks any later
 * waitpid or kill, including the destructor's.
 */
#include "test_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tovik::test {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the template must sit in a writable buffer
    // such as this string's data.
    std::string tmpl = (std::filesystem::temp_directory_path() / "tovik-host-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::string> TempDir::entriesOf(const std::string& folder) {
    std::vector<std::string> out;
    // directory_iterator skips . and .. and gives no set order, so callers compare counts or sort.
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

cli::AudioData noise(std::size_t channels, std::size_t frames, int sampleRate, double amplitude, int bits,
                     unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    cli::AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(channels, std::vector<double>(frames));
    // Quantising step: for bits = 16, scale is 32768, so a draw of 0.30001 becomes round(9830.7) /
    // 32768 = 9831 / 32768.
    const double scale = bits > 0 ? std::ldexp(1.0, bits - 1) : 0.0;
    for (auto& ch : audio.channels)
        for (double& v : ch) {
            v = dist(rng);
            if (bits > 0) v = std::round(v * scale) / scale;
        }
    return audio;
}

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> environment;
    // Copies each NAME=VALUE string up to environ's terminating null, read afresh on every call.
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    return environment;
}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args)
    : RunningProgram(program, args, currentEnvironment()) {}

RunningProgram::RunningProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::vector<std::string>& environment)
    : capture_(std::make_unique<TempDir>()) {
    const std::string outPath = capture_->path("stdout");
    const std::string errPath = capture_->path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads /dev/null, so it never waits on the test's own stdin.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // argv[0] is the program string itself; posix_spawn does no PATH search, so program must name
    // the file.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The argv and envp pointers borrow the strings' buffers, which outlive this call.
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
}

RunningProgram::~RunningProgram() {
    if (ended_ || pid_ <= 0) return;
    // Members are destroyed after this body, so the child is killed and reaped before capture_
    // removes the folder holding its output.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool RunningProgram::running() {
    // WNOHANG returns the pid only once the child has ended, storing its status; ended_ then stops
    // any further waitpid on the reaped pid.
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

RunResult RunningProgram::wait(double boundSeconds) {
    RunResult result;
    // On timeout the child is killed and reaped, and exitCode keeps its default of -1; output is
    // read either way.
    if (!pollFor([&] { return !running(); }, boundSeconds)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        ended_ = true;
    } else {
        // Example: a child ended by SIGTERM gives 128 + 15 = 143; exit(3) gives 3.
        result.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    result.stdoutText = slurp(capture_->path("stdout"));
    result.stderrText = slurp(capture_->path("stderr"));
    return result;
}

bool pollUntil(const std::function<bool()>& condition, double boundSeconds) {
    const auto start = std::chrono::steady_clock::now();
    // The condition is tested before the clock, so one that already holds returns true even with a
    // bound of zero; otherwise it is rechecked every 5 ms.
    while (!condition()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > boundSeconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args) {
    return runProgram(program, args, currentEnvironment());
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment) {
    RunningProgram running(program, args, environment);
    // No bound: the test's own timeout ends a program that hangs.
    return running.wait(1e9);
}

}  // namespace tovik::test
