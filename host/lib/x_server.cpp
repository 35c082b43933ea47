/*
 * Starts a private Xvfb with -displayfd, which makes it choose a free display and write the number
 * into a pipe. The constructor waits, bounded, for that number and points DISPLAY at it. A
 * SignalCleanup slot holds the server's pid, so an ending signal stops it too. The destructor
 * restores DISPLAY, releases the slot, and then stops the server.
 */
#include "host/lib/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/lib/plugin_module.h"

// This is passed to posix_spawnp so that Xvfb inherits this process's environment.
extern char** environ;

namespace tovik::host {
namespace {

constexpr int kStartSeconds = 20;
constexpr int kDisplayFd = 9;  // where Xvfb writes the display number it chose

bool exited(pid_t pid) {
    int status = 0;
    // WNOHANG makes this a non-blocking check. It is true only when the child has been reaped just
    // now.
    return waitpid(pid, &status, WNOHANG) == pid;
}

void stop(pid_t pid) {
    // SIGTERM is sent first, then the child is polled 200 times at 10 ms intervals. After that
    // comes SIGKILL and a blocking waitpid, so no zombie is left behind.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {  // up to 2 s for a clean exit
        if (exited(pid)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

PrivateXServer::PrivateXServer(int screenWidth, int screenHeight, const std::vector<std::string>& options) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of Xvfb. The dup2 onto fd 9 gives the child a copy without the
    // flag.
    if (pipe2(fds, O_CLOEXEC) != 0) throw HostError("cannot start a virtual X server (no pipe)");
    // For example, 1400 and 700 give "1400x700x24".
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    const std::string displayFd = std::to_string(kDisplayFd);
    std::vector<char*> argv;
    for (const char* a : {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "-noreset"})
        argv.push_back(const_cast<char*>(a));
    // The pointers point into `options`, which outlives the spawn.
    for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // No ending signal between the start and the registration that stops the server with us;
    // the server itself starts with no signal blocked.
    sigset_t ending, previous, none;
    sigemptyset(&ending);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
    sigemptyset(&none);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    // The ending signals are blocked from before the spawn until stopChild has registered the pid.
    // This way an interrupt cannot leave a running Xvfb that no one will stop.
    pthread_sigmask(SIG_BLOCK, &ending, &previous);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, &attr, argv.data(), environ);
    if (rc == 0) stopOnSignal_ = SignalCleanup::stopChild(pid_);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read returns 0 once Xvfb exits or closes fd 9.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        throw HostError("no DISPLAY and no Xvfb to start (install xvfb, or set DISPLAY)");
    }

    // Xvfb writes the number once it accepts connections.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    // The loop runs until a newline ends the number. Each poll waits only for the time left, so
    // the total wait stays within kStartSeconds.
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    // A partial line also counts as failure. The slot is released before stop so the handler no
    // longer targets this pid.
    if (number.empty() || number.back() != '\n') {
        stopOnSignal_ = SignalCleanup();
        stop(pid_);
        throw HostError("the virtual X server (Xvfb) did not start within " + std::to_string(kStartSeconds) + " s");
    }
    // For example, "99\n" gives ":99".
    number.pop_back();
    display_ = ":" + number;

    if (const char* old = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = old;
    }
    setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXServer::~PrivateXServer() {
    if (hadDisplay_)
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    else
        unsetenv("DISPLAY");
    // The slot is released before stop, so a signal arriving after the reap no longer sends
    // SIGTERM to this pid.
    stopOnSignal_ = SignalCleanup();
    stop(pid_);
}

}  // namespace tovik::host
