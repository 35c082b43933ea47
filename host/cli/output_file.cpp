/*
 * Checks and writes the tool's output files. resolveOutputPath follows symbolic links to the file
 * that will really be replaced. It rejects folders, special files, write-protected files and
 * write-protected folders before any work. requireSeparateFiles compares each output with every
 * input and every later output. PendingFile writes into a temporary file beside the resolved
 * target, registers it for removal on a signal, and renames it over the target in commit(). Its
 * destructor removes the temporary file whenever commit() did not finish, including during
 * exception unwinding.
 */
#include "host/cli/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "framework/temp_file.h"
#include "host/cli/args.h"

namespace tovik::cli {
namespace {

namespace fs = std::filesystem;

// As the kernel counts them before it gives up (ELOOP).
constexpr int kMaxLinkHops = 40;

std::string inQuotes(const std::string& path) { return "'" + path + "'"; }

// Returns true when no write bit is set, or when access() refuses with EACCES. Any other access()
// error is not taken as protection.
bool writeProtected(const fs::path& file, fs::perms perms) {
    constexpr auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // The permission bits also count for the superuser, whom access() would let through.
    if ((perms & anyWrite) == fs::perms::none) return true;
#ifndef _WIN32
    if (::access(file.c_str(), W_OK) != 0 && errno == EACCES) return true;
#else
    (void)file;
#endif
    return false;
}

}  // namespace

std::string resolveOutputPath(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    // Each link is replaced by its target. A relative target is joined to the link's own folder,
    // so out/x.wav pointing to ../y.wav becomes out/../y.wav. Forty links are followed, and
    // meeting a forty-first throws. A status error reports no symlink and ends the loop.
    for (int hops = 0; fs::symlink_status(p, ec).type() == fs::file_type::symlink; ++hops) {
        if (hops == kMaxLinkHops) throw FileError("cannot write " + inQuotes(path) + ": too many symbolic links");
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) throw FileError("cannot write " + inQuotes(path) + ": " + ec.message());
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    // Names both paths when a link was followed, e.g. 'out.wav' ('real/out.wav').
    const std::string shown = p.string() == path ? inQuotes(path) : inQuotes(path) + " (" + inQuotes(p.string()) + ")";
    const fs::file_status status = fs::status(p, ec);
    switch (status.type()) {
        case fs::file_type::directory: throw FileError("cannot write " + shown + ": it is a folder");
        case fs::file_type::regular:
            if (writeProtected(p, status.permissions()))
                throw FileError("cannot write " + shown + ": it is write-protected");
            break;
        // A missing file is fine: it will be created.
        case fs::file_type::not_found: break;
        default:
            throw FileError("cannot write " + shown +
                             ": it is not a regular file (a device, FIFO or socket); name a file to write");
    }
    // A bare name such as out.wav has no parent, so the current folder is checked.
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec)) throw FileError("cannot write " + shown + ": no folder " + inQuotes(dir.string()));
#ifndef _WIN32
    // Creating the temporary file and renaming it within this folder need both write and search
    // permission on it.
    if (::access(dir.c_str(), W_OK | X_OK) != 0 && errno == EACCES)
        throw FileError("cannot write " + shown + ": the folder " + inQuotes(dir.string()) + " is write-protected");
#endif
    return p.string();
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec1, ec2;
    const auto ca = fs::weakly_canonical(a, ec1);
    const auto cb = fs::weakly_canonical(b, ec2);
    // weakly_canonical also works for paths that do not exist yet. When the forms differ, or
    // either cannot be formed, SameFile decides.
    if (!ec1 && !ec2 && ca == cb) return true;
    return SameFile(a, b);
}

void requireSeparateFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        // Outputs not given are skipped. Comparing only with later outputs checks each pair once.
        if (out.path.empty()) continue;
        auto refuse = [&](const NamedFile& other) {
            throw UsageError(out.what + " " + inQuotes(out.path) + " is " + other.what + "; choose another file");
        };
        for (const NamedFile& in : inputs)
            if (!in.path.empty() && sameFile(out.path, in.path)) refuse(in);
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (!outputs[j].path.empty() && sameFile(out.path, outputs[j].path)) refuse(outputs[j]);
    }
}

// path_ is built from target_, which relies on target_ being declared first, since members are
// initialised in declaration order.
PendingFile::PendingFile(const std::string& target)
    : target_(resolveOutputPath(target)), path_(TempPathBeside(target_)) {
    const host::SignalsHeld held;  // created and registered as one step
    fd_ = OpenTempFile(path_);
    if (fd_ < 0) {
        const fs::path t(target_);
        const std::string dir = t.has_parent_path() ? t.parent_path().string() : ".";
        throw FileError("cannot create a file in " + inQuotes(dir) + ": " + std::strerror(errno));
    }
    removeOnSignal_ = host::SignalCleanup::removeFile(path_);
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    // Without commit, the temporary file is removed even after a failed write or rename.
    if (!committed_) ::unlink(path_.c_str());
}

void PendingFile::write(const std::uint8_t* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Loops over partial writes and retries after EINTR. A zero-byte write throws instead of
        // looping forever.
        const auto n = ::write(fd_, bytes + done, static_cast<unsigned>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw FileError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

void PendingFile::close() {
    if (fd_ < 0) return;
    // std::exchange marks the descriptor closed before close() runs, so even a failed close is
    // never repeated by the destructor.
    if (::close(std::exchange(fd_, -1)) != 0)
        throw FileError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
}

void PendingFile::commit() {
    close();
    // If the move fails, committed_ stays false, so the destructor still removes the temporary
    // file.
    if (!MoveFileOver(path_, target_)) throw FileError("cannot write " + inQuotes(target_) + ": " + std::strerror(errno));
    committed_ = true;
    // Dropping the registration once the file has moved keeps a later signal from acting on the
    // old temporary path.
    removeOnSignal_ = host::SignalCleanup();
}

void writeBytesAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    PendingFile file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace tovik::cli
