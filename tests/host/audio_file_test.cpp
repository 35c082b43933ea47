/*
 * Tests the audio file helpers built on libsndfile. It covers exact round trips for each sample
 * format, integer rounding and clipping, refusal of more than two channels, atomic replacement
 * that keeps the old file when a write fails, container choice by length and by extension, and
 * sameFile across path spellings and links. Files live in a test::TempDir, and its entries are
 * listed to catch leftover temporary files.
 */
#include "host/cli/audio_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

#include "test_files.h"

namespace tovik::cli {
namespace {

using test::TempDir;

TEST(HostAudioFile, EachFormatRoundTripsExactly) {
    const struct {
        SampleFormat format;
        int bits;  // resolution the samples are made at
    } cases[] = {{SampleFormat::S16, 16}, {SampleFormat::S24, 24}, {SampleFormat::F32, 24}, {SampleFormat::F64, 0}};
    // F32 samples are made at 24 bits because a float's 24-bit significand holds them exactly, so
    // the equality checks below can hold.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(sampleFormatName(c.format));
        // Each format is checked with mono and with stereo. Both runs use the same file name, so
        // the second write replaces the first.
        for (const std::size_t channels : {1u, 2u}) {
            auto audio = test::noise(channels, 5000, 44100, 0.99, c.bits);
            // The noise amplitude of 0.99 stays below the top integer code, so only this forced
            // -1.0 reaches full scale.
            audio.channels[0][0] = -1.0;  // full scale both ways
            const std::string path = dir.path(std::string(sampleFormatName(c.format)) + ".wav");
            writeAudioFileAtomically(path, audio, c.format, SF_FORMAT_WAV);
            const auto back = readAudioFile(path);
            EXPECT_EQ(back.format, c.format);
            EXPECT_EQ(back.container, SF_FORMAT_WAV);
            EXPECT_EQ(back.audio.sampleRate, 44100);
            EXPECT_EQ(back.audio.channels, audio.channels);
        }
    }
}

TEST(HostAudioFile, IntegerOutputRoundsAndClips) {
    TempDir dir;
    AudioData audio;
    // Traced for S16: 1.5 clips to 32767/32768, -1.5 clips to -1.0, 0.4 of a step rounds to 0, 0.6
    // rounds to one step and -0.6 to minus one step. The writer rounds to nearest rather than
    // truncating.
    audio.channels = {{1.5, -1.5, 0.4 / 32768.0, 0.6 / 32768.0, -0.6 / 32768.0}};
    writeAudioFileAtomically(dir.path("c.wav"), audio, SampleFormat::S16, SF_FORMAT_WAV);
    const auto back = readAudioFile(dir.path("c.wav")).audio.channels[0];
    EXPECT_EQ(back, (std::vector<double>{32767.0 / 32768.0, -1.0, 0.0, 1.0 / 32768.0, -1.0 / 32768.0}));
}

TEST(HostAudioFile, MoreThanTwoChannelsIsRefused) {
    TempDir dir;
    // The three-channel file is built directly with libsndfile: one frame of 16-bit PCM.
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 3;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(dir.path("three.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    const short frame[3] = {1, 2, 3};
    sf_writef_short(f, frame, 1);
    sf_close(f);
    try {
        readAudioFile(dir.path("three.wav"));
        FAIL() << "accepted";
    } catch (const AudioFileError& e) {
        // The refusal message must state the channel count it found.
        EXPECT_NE(std::string(e.what()).find("3 channels"), std::string::npos) << e.what();
    }
}

TEST(HostAudioFile, FailedWriteLeavesNothingAndKeepsTheOldFile) {
    TempDir dir;
    const auto audio = test::noise(2, 100, 48000, 0.5);
    const std::string target = dir.path("out.flac");
    // The first write makes a valid FLAC file, and its size is kept to detect any replacement.
    writeAudioFileAtomically(target, audio, SampleFormat::S16, SF_FORMAT_FLAC);
    const auto before = std::filesystem::file_size(target);
    // FLAC holds no 64-bit floats: the write fails before anything is replaced.
    EXPECT_THROW(writeAudioFileAtomically(target, audio, SampleFormat::F64, SF_FORMAT_FLAC), AudioFileError);
    EXPECT_EQ(std::filesystem::file_size(target), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.flac"});
    // A write into a directory that does not exist also throws and creates nothing.
    EXPECT_THROW(writeAudioFileAtomically(dir.path("missing/x.wav"), audio, SampleFormat::F32, SF_FORMAT_WAV),
                 AudioFileError);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.flac"});
}

TEST(HostAudioFile, WriteReplacesAnExistingFileWithUsualPermissions) {
    TempDir dir;
    const std::string target = dir.path("o.wav");
    writeAudioFileAtomically(target, test::noise(1, 10, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    // The second write has a different channel count and length, so reading back 20 frames proves
    // the file was replaced, not left as it was.
    writeAudioFileAtomically(target, test::noise(2, 20, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    EXPECT_EQ(readAudioFile(target).audio.frames(), 20u);
    const auto perms = std::filesystem::status(target).permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_read, std::filesystem::perms::none);
    // One entry means no temporary file was left over from either write.
    EXPECT_EQ(dir.entries().size(), 1u);
}

// Past the 32-bit sizes of the classic headers (4 GiB of samples), WAV becomes RF64 and the
// types without such an extension are refused before anything is written.
TEST(HostAudioFile, LongOutputsGetAContainerThatHoldsThem) {
    // Data bytes are frames × channels × bytes per sample, so stereo f64 takes 16 bytes per frame:
    // limit/16 frames still fits plain WAV and one more frame moves to RF64. Mono S24 at
    // kFourGiB/3 frames is 4294967295 bytes, one under 4 GiB, and still expects RF64. AIFF and AU
    // at 4 GiB of data are refused, while W64, CAF and FLAC keep their own container.
    constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
    const struct {
        int container;
        SampleFormat format;
        std::size_t channels;
        std::uint64_t frames;
        int expected;  // 0: refused
    } cases[] = {
        {SF_FORMAT_WAV, SampleFormat::F32, 2, 1000, SF_FORMAT_WAV},
        {SF_FORMAT_WAV, SampleFormat::F64, 2, kClassicHeaderDataLimit / 16, SF_FORMAT_WAV},
        {SF_FORMAT_WAV, SampleFormat::F64, 2, kClassicHeaderDataLimit / 16 + 1, SF_FORMAT_RF64},
        // 94 minutes of stereo f64 at 48 kHz: 4.33 GB.
        {SF_FORMAT_WAV, SampleFormat::F64, 2, 94ull * 60 * 48000, SF_FORMAT_RF64},
        {SF_FORMAT_WAV, SampleFormat::S24, 1, kFourGiB / 3, SF_FORMAT_RF64},
        {SF_FORMAT_AIFF, SampleFormat::S16, 2, kFourGiB / 4, 0},
        {SF_FORMAT_AU, SampleFormat::F32, 1, kFourGiB / 4, 0},
        {SF_FORMAT_AIFF, SampleFormat::S16, 2, 1000, SF_FORMAT_AIFF},
        {SF_FORMAT_W64, SampleFormat::F64, 2, kFourGiB, SF_FORMAT_W64},
        {SF_FORMAT_CAF, SampleFormat::F64, 2, kFourGiB, SF_FORMAT_CAF},
        {SF_FORMAT_FLAC, SampleFormat::S24, 2, kFourGiB, SF_FORMAT_FLAC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.container) + " " + sampleFormatName(c.format) + " " + std::to_string(c.frames));
        if (c.expected == 0) {
            // An expected value of 0 marks a case that must throw instead of returning a
            // container.
            EXPECT_THROW(containerForLength(c.container, c.format, c.channels, c.frames), AudioFileError);
        } else {
            EXPECT_EQ(containerForLength(c.container, c.format, c.channels, c.frames), c.expected);
        }
    }

    // The same decision at a limit of 100 bytes, written and read back: an RF64 file whole.
    TempDir dir;
    const auto audio = test::noise(2, 1000, 48000, 0.5, 16);
    // The fifth argument lowers the limit: 1000 stereo f32 frames are 8000 bytes, far past 100, so
    // RF64 is chosen and then actually written.
    const int container = containerForLength(SF_FORMAT_WAV, SampleFormat::F32, 2, audio.frames(), 100);
    ASSERT_EQ(container, SF_FORMAT_RF64);
    writeAudioFileAtomically(dir.path("long.wav"), audio, SampleFormat::F32, container);
    const auto back = readAudioFile(dir.path("long.wav"));
    EXPECT_EQ(back.container, SF_FORMAT_RF64);
    EXPECT_EQ(back.audio.channels, audio.channels);  // 16-bit noise is exact in f32
}

// Extensions match regardless of case. An unknown extension keeps the fallback that was passed in.
// A name with no extension and a fallback of 0 gives WAV.
TEST(HostAudioFile, ContainerFollowsTheExtension) {
    EXPECT_EQ(containerForPath("a.WAV", SF_FORMAT_AIFF), SF_FORMAT_WAV);
    EXPECT_EQ(containerForPath("a.aiff", SF_FORMAT_WAV), SF_FORMAT_AIFF);
    EXPECT_EQ(containerForPath("a.flac", SF_FORMAT_WAV), SF_FORMAT_FLAC);
    EXPECT_EQ(containerForPath("a.out", SF_FORMAT_AIFF), SF_FORMAT_AIFF);
    EXPECT_EQ(containerForPath("noext", 0), SF_FORMAT_WAV);
}

TEST(HostAudioFile, SameFileSeesThroughSpellingsLinksAndHardLinks) {
    TempDir dir;
    const std::string a = dir.path("a.wav");
    writeAudioFileAtomically(a, test::noise(1, 10, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    std::filesystem::create_symlink(a, dir.path("sym.wav"));
    std::filesystem::create_hard_link(a, dir.path("hard.wav"));
    // A path with "/./" in it, a symlink and a hard link all count as the same file. A file that
    // does not exist returns false rather than throwing.
    EXPECT_TRUE(sameFile(a, dir.dir() + "/./a.wav"));
    EXPECT_TRUE(sameFile(a, dir.path("sym.wav")));
    EXPECT_TRUE(sameFile(dir.path("hard.wav"), a));
    EXPECT_FALSE(sameFile(a, dir.path("b.wav")));
}

}  // namespace
}  // namespace tovik::cli
