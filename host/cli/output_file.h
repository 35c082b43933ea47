// Where the tool's outputs go. Every output is checked before anything is computed, is never
// one of the inputs, and is written to a temporary file beside the file it replaces, which takes
// that file's place only when everything is complete.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/lib/signal_cleanup.h"

namespace tovik::cli {

// A file that cannot be read or written; the message is one line for the user.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file an output path will replace or create: the path itself, or for a symbolic link the
// file it names (links followed to the end), so that the link stays a link. Throws FileError
// for a folder, a missing folder, a device, FIFO or socket (never written: the output is
// always a regular file that takes its place whole), or a write-protected file.
std::string resolveOutputPath(const std::string& path);

// True when both paths name the same file: same canonical path, or the same file (symbolic
// and hard links) when both exist.
bool sameFile(const std::string& a, const std::string& b);

// A file the command reads or writes, with what the user calls it in messages.
struct NamedFile {
    std::string path;  // empty: not given
    std::string what;  // "the output", "the --state file", ...
};

// Throws UsageError when an output is one of the inputs or another output.
void requireSeparateFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs);

// A temporary file beside the file `target` resolves to (resolveOutputPath) that takes its place
// by commit(); without commit it is removed, also when SIGINT, SIGTERM or SIGHUP end the tool.
class PendingFile {
public:
    explicit PendingFile(const std::string& target);  // throws FileError
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    const std::string& target() const { return target_; }  // resolved

    // Writes all bytes at the descriptor's position. Throws FileError.
    void write(const std::uint8_t* bytes, std::size_t size);
    // Closes the descriptor (reporting a failed close, which can lose data). Throws FileError.
    void close();
    // close() if still open, then the rename over the target. Throws FileError.
    void commit();

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
    host::SignalCleanup removeOnSignal_;
};

// Plain bytes (a saved plug-in state) written through a PendingFile.
void writeBytesAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace tovik::cli
