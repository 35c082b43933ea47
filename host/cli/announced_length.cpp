/*
 * Reads the first twelve bytes to pick the container's layout, then either walks the chunk list
 * (WAV, RIFX, AIFF) or reads the AU header's offset and size words directly. A wrong magic, a read
 * past the end or an open length gives nothing rather than a guess.
 */
#include "host/cli/announced_length.h"

#include <sndfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace tovik::cli {
namespace {

// Four bytes as an unsigned 32-bit value in either byte order: bytes 01 02 03 04 give 0x01020304
// big-endian and 0x04030201 little-endian.
std::uint32_t word(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3])
                     : (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0]);
}

bool openLength(std::uint32_t size) { return size == 0 || size == 0xFFFFFFFFu; }

// RIFF (WAV) and IFF (AIFF) files: a 12-byte head, then chunks of an id and a 32-bit size.
std::optional<AnnouncedData> chunkedData(std::ifstream& in, bool bigEndian, const char* dataId, std::uint32_t skip) {
    // Chunks start after the 12-byte container head; the position is 64-bit, so adding a size near
    // 4 GiB cannot wrap it.
    std::uint64_t at = 12;
    unsigned char head[8];
    // At most 1000 chunks are examined, so a file with more chunks before its data chunk gives
    // nothing.
    for (int chunks = 0; chunks < 1000; ++chunks) {
        // Clears any end-of-file or failure flag first, so the seek is not ignored.
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
        const std::uint32_t size = word(head + 4, bigEndian);
        if (std::memcmp(head, dataId, 4) == 0) {
            // skip is AIFF's 8-byte offset and block-size prefix: a 1000-byte SSND chunk found at
            // 12 gives offset 28 and 992 bytes.
            if (openLength(size) || size < skip) return std::nullopt;
            return AnnouncedData{at + 8 + skip, size - std::uint64_t{skip}};
        }
        // An odd-sized chunk carries one pad byte: a 5-byte chunk at 12 puts the next chunk head
        // at 26.
        at += 8 + std::uint64_t{size} + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

std::optional<AnnouncedData> announcedSampleData(const std::string& path, int container) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    unsigned char head[12];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    switch (container) {
        case SF_FORMAT_WAV:
            if (std::memcmp(head + 8, "WAVE", 4) != 0) return std::nullopt;
            if (std::memcmp(head, "RIFF", 4) == 0) return chunkedData(in, false, "data", 0);
            if (std::memcmp(head, "RIFX", 4) == 0) return chunkedData(in, true, "data", 0);
            return std::nullopt;
        case SF_FORMAT_AIFF:
            // The sound data chunk starts with its offset and block size.
            if (std::memcmp(head, "FORM", 4) != 0) return std::nullopt;
            return chunkedData(in, true, "SSND", 8);
        case SF_FORMAT_AU: {
            const bool big = std::memcmp(head, ".snd", 4) == 0;
            // The reversed magic marks a little-endian AU file, so its header words are read in
            // that order.
            if (!big && std::memcmp(head, "dns.", 4) != 0) return std::nullopt;
            const std::uint32_t size = word(head + 8, big);
            if (openLength(size)) return std::nullopt;
            return AnnouncedData{word(head + 4, big), size};
        }
        default: return std::nullopt;
    }
}

}  // namespace tovik::cli
