// The sample data a WAV, AIFF or AU header announces, read from the file's own bytes.
// libsndfile quietly shortens a file whose header promises more than the file holds, so a
// cut-off file would otherwise read as a shorter whole one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovik::cli {

struct AnnouncedData {
    std::uint64_t offset = 0;  // where the sample data starts
    std::uint64_t bytes = 0;   // how much of it the header announces
};

// For libsndfile's SF_FORMAT_WAV, SF_FORMAT_AIFF and SF_FORMAT_AU; nothing for other containers
// and for headers that leave the length open (a stream's 0 or all-ones size).
std::optional<AnnouncedData> announcedSampleData(const std::string& path, int container);

}  // namespace tovik::cli
