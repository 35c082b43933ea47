#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "host/lib/shared_library.h"

namespace tovik::host {

namespace {

bool readAt(int fd, std::uint64_t at, void* out, std::size_t n) {
    return ::pread(fd, out, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

// Whether [offset, offset + count * size) lies inside a file of `fileSize` bytes.
bool inside(std::uint64_t offset, std::uint64_t count, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && (size == 0 || count <= (fileSize - offset) / size);
}

template <typename Ehdr, typename Phdr>
bool elfComplete(int fd, std::uint64_t fileSize) {
    Ehdr header;
    if (fileSize < sizeof header || !readAt(fd, 0, &header, sizeof header)) return false;
    if (header.e_phnum != 0 && header.e_phentsize != sizeof(Phdr)) return false;
    if (!inside(header.e_phoff, header.e_phnum, sizeof(Phdr), fileSize)) return false;
    if (header.e_shoff != 0 && !inside(header.e_shoff, header.e_shnum, header.e_shentsize, fileSize)) return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Phdr segment;
        if (!readAt(fd, header.e_phoff + std::uint64_t{i} * sizeof segment, &segment, sizeof segment)) return false;
        if (!inside(segment.p_offset, 1, segment.p_filesz, fileSize)) return false;
    }
    return true;
}

// dlopen maps a library's segments as its headers describe them; a segment that lies past the
// end of a cut-off file faults (SIGBUS) inside the loader, so such a file is refused first. A
// file that is not ELF of this machine's byte order is left to dlopen's own message.
bool libraryFileComplete(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // dlopen says why
    struct stat st {};
    unsigned char ident[EI_NIDENT] = {};
    bool complete = true;
    if (::fstat(fd, &st) == 0 && readAt(fd, 0, ident, 4) && std::memcmp(ident, ELFMAG, SELFMAG) == 0) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        const bool native = readAt(fd, 0, ident, EI_NIDENT) &&
                            ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB);
        if (size < EI_NIDENT)
            complete = false;
        else if (native && ident[EI_CLASS] == ELFCLASS64)
            complete = elfComplete<Elf64_Ehdr, Elf64_Phdr>(fd, size);
        else if (native && ident[EI_CLASS] == ELFCLASS32)
            complete = elfComplete<Elf32_Ehdr, Elf32_Phdr>(fd, size);
    }
    ::close(fd);
    return complete;
}

}  // namespace

void* openSharedLibrary(const std::string& absolutePath, std::string& error) {
    if (!libraryFileComplete(absolutePath)) {
        error = "the file is damaged or incomplete";
        return nullptr;
    }
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : "unknown error";
    }
    return handle;
}

void* sharedLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

void closeSharedLibrary(void* library) { dlclose(library); }

}  // namespace tovik::host
