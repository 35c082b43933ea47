// The tovik tool end to end, through the probe plug-in (output = input × gain,
// 24 frames late, gain changes only at block starts).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/cli/audio_file.h"
#include "test_files.h"
#include "tovik_version.h"

namespace tovik::cli {
namespace {

using test::runProgram;
using test::TempDir;

// Every call loads the probe: --plugin and its path go after the caller's own arguments, on a copy
// of them. Tests that need another plug-in path, a missing one or a chosen environment call
// runProgram directly.
test::RunResult tovik(std::vector<std::string> args) {
    args.push_back("--plugin");
    args.push_back(PROBE_PLUGIN_PATH);
    return runProgram(TOVIK_TOOL_PATH, args);
}

// Whole file as bytes; a file that cannot be opened gives an empty vector.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file; the temporary stream is flushed and closed at the end of the
// statement, so the bytes are on disk when the function returns.
void putFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A mono sine written by libsndfile itself (its own rounding, its encoders).
void writeSine(const std::string& path, int format, std::size_t frames) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<double> x(frames);
    // Amplitude 0.5 at 0.05 radians per frame, about 382 Hz at 48000 Hz (0.05 × 48000 / 2π).
    for (std::size_t i = 0; i < frames; ++i) x[i] = 0.5 * std::sin(0.05 * double(i));
    sf_writef_double(f, x.data(), sf_count_t(frames));
    sf_close(f);
}

// Bytes [from, to) in steps of `step` flipped: damage inside the encoded audio.
void damage(const std::string& path, std::size_t from, std::size_t to, std::size_t step, unsigned char mask) {
    auto bytes = fileBytes(path);
    // The file must be longer than `to`, so every flipped index lies inside it.
    ASSERT_GT(bytes.size(), to);
    // XOR with the mask flips the chosen bits; the MP3 call below, 1000 to 5000 in steps of 7,
    // touches 572 bytes, from 1000 up to 4997.
    for (std::size_t i = from; i < to; i += step) bytes[i] ^= mask;
    putFileBytes(path, bytes);
}

// A canonical 16-bit WAV whose header claims another sample rate.
void writeWavClaimingRate(const std::string& path, std::uint32_t rate) {
    writeAudioFileAtomically(path, test::noise(1, 100, 48000, 0.5, 16), SampleFormat::S16, SF_FORMAT_WAV);
    auto bytes = fileBytes(path);
    // Confirms the fmt chunk starts at byte 12, right after the RIFF/WAVE header, so the sample
    // rate sits at byte 24 and the byte rate at 28.
    ASSERT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "fmt ");
    for (int i = 0; i < 4; ++i) {
        // Little-endian, lowest byte first; the byte rate is twice the rate because the file is
        // mono 16-bit. For rate 1 the fields become 01 00 00 00 and 02 00 00 00.
        bytes[24 + i] = static_cast<unsigned char>(rate >> (8 * i));                    // sample rate
        bytes[28 + i] = static_cast<unsigned char>(std::uint64_t(rate) * 2 >> (8 * i));  // bytes per second
    }
    putFileBytes(path, bytes);
}

TEST(HostTool, CompensatedRenderReturnsTheInputExactly) {
    TempDir dir;
    for (const std::size_t channels : {1u, 2u}) {
        // 3001 frames with --block 100 end in a one-frame block (30 × 100 + 1).
        const auto in = test::noise(channels, 3001, 44100, 0.9);
        writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F64, SF_FORMAT_WAV);
        const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--block", "100"});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        const auto out = readAudioFile(dir.path("out.wav"));
        EXPECT_EQ(out.format, SampleFormat::F64);
        EXPECT_EQ(out.audio.sampleRate, 44100);
        // Exact equality holds only if the compensated render removes the 24-frame delay and the
        // default gain leaves every double unchanged.
        EXPECT_EQ(out.audio.channels, in.channels);
    }
}

TEST(HostTool, RawRenderIsDelayedByTheLatency) {
    TempDir dir;
    // 16-bit-quantised noise, so the S16 round trip through the input file is exact.
    const auto in = test::noise(2, 1000, 48000, 0.5, 16);
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::S16, SF_FORMAT_WAV);
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--raw"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto out = readAudioFile(dir.path("out.wav"));
    EXPECT_EQ(out.format, SampleFormat::S16);  // the input's
    // The raw render keeps the input's length, so the last 24 input frames fall off the end.
    ASSERT_EQ(out.audio.frames(), 1000u);
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(out.audio.channels[c][i], 0.0);
        // Output frame i carries input frame i - 24; frame 24, for example, holds input frame 0.
        for (std::size_t i = 24; i < 1000; ++i) ASSERT_EQ(out.audio.channels[c][i], in.channels[c][i - 24]);
    }
}

TEST(HostTool, ChangesTakeEffectExactlyAtTheirFrame) {
    TempDir dir;
    const auto in = test::noise(2, 4000, 48000, 0.5, 16);
    // Stored as F32, which holds the 16-bit-quantised values exactly, while the f64 output holds
    // their products with 0.5 and 2 exactly.
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F32, SF_FORMAT_WAV);
    // --set applies from the start; --at at frames that are no block boundary;
    // names in any case with '-' for a blank; display texts in any case.
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", "output-gain=0.5", "--at",
                          "1001:Output-Gain=2", "--at", "2999:phase=inverted", "--format", "f64"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto out = readAudioFile(dir.path("out.wav"));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 4000; ++i) {
            // Gain per frame: 0.5 through 1000, 2 from 1001, and from 2999 the inverted phase
            // turns the gain of 2 into -2. Powers of two keep the comparison bit for bit.
            const double gain = i < 1001 ? 0.5 : i < 2999 ? 2.0 : -2.0;
            ASSERT_EQ(out.audio.channels[c][i], in.channels[c][i] * gain) << "frame " << i;
        }
}

// Longer than libsndfile's chunks and the block, in every output format: the
// streamed render writes each frame once, in place, whatever the file type.
TEST(HostTool, LongRendersStreamIntoEveryFormat) {
    TempDir dir;
    const struct {
        const char* format;
        const char* file;
        SampleFormat expected;
    } outputs[] = {{"s16", "out.wav", SampleFormat::S16}, {"s24", "out.wav", SampleFormat::S24},
                   {"f32", "out.wav", SampleFormat::F32}, {"f64", "out.wav", SampleFormat::F64},
                   {"s16", "out.flac", SampleFormat::S16}, {"s24", "out.aiff", SampleFormat::S24},
                   {"f32", "out.caf", SampleFormat::F32}};
    // 20011 = 60 × 333 + 31, so the render ends on a partial block.
    const std::size_t frames = 20011;
    // 9001 = 27 × 333 + 10, so the change falls 10 frames into a 333-frame block, not at its
    // start.
    const std::size_t change = 9001;
    for (const std::size_t channels : {1u, 2u}) {
        // 15-bit values, halved or doubled, stay exact in every format.
        const auto in = test::noise(channels, frames, 44100, 0.4, 15);
        writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F64, SF_FORMAT_WAV);
        for (const auto& o : outputs) {
            for (const bool raw : {false, true}) {
                // Names the channel count, format, file type and mode, so a failure shows which of
                // the 28 runs it came from.
                SCOPED_TRACE(std::to_string(channels) + " ch, " + o.format + " " + o.file + (raw ? " raw" : ""));
                std::vector<std::string> args{"render", dir.path("in.wav"), dir.path(o.file), "--format", o.format,
                                              "--block", "333", "--set", "output-gain=0.5", "--at",
                                              std::to_string(change) + ":output-gain=2"};
                if (raw) args.push_back("--raw");
                const auto r = tovik(args);
                ASSERT_EQ(r.exitCode, 0) << r.stderrText;
                // No clipping or non-finite warning may appear: doubled values stay below 0.8 of
                // full scale.
                EXPECT_EQ(r.stderrText, "");
                const auto out = readAudioFile(dir.path(o.file));
                EXPECT_EQ(out.format, o.expected);
                ASSERT_EQ(out.audio.frames(), frames);
                // Raw output lags by the probe's 24 frames, and the gain follows the input frame,
                // i - delay. Raw output frame 9025, for example, carries input frame 9001, the
                // first one doubled.
                const std::size_t delay = raw ? 24 : 0;
                for (std::size_t c = 0; c < channels; ++c)
                    for (std::size_t i = 0; i < frames; ++i) {
                        const double expected =
                            i < delay ? 0.0 : in.channels[c][i - delay] * (i - delay < change ? 0.5 : 2.0);
                        ASSERT_EQ(out.audio.channels[c][i], expected) << "frame " << i;
                    }
            }
        }
    }
}

TEST(HostTool, ClippingToAnIntegerFormatIsReported) {
    TempDir dir;
    const auto in = test::noise(2, 3000, 48000, 0.9);
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F64, SF_FORMAT_WAV);
    // What doubling does at 16 bits: rounded values beyond the integer range are clipped.
    std::size_t beyond = 0;
    // Counts what s16 must clip: round(2 × x × 32768) outside -32768..32767. x = 0.6 gives 39322,
    // counted; x = -0.4 gives -26214, not counted.
    for (const auto& ch : in.channels)
        for (const double x : ch) {
            const double v = std::round(2.0 * x * 32768.0);
            beyond += v > 32767.0 || v < -32768.0 ? 1 : 0;
        }
    // At amplitude 0.9 some samples must exceed half scale, or the warning would have nothing to
    // count.
    ASSERT_GT(beyond, 0u);
    const struct {
        const char* file;
        const char* format;
        const char* warning;  // empty: none
    } cases[] = {
        {"out.wav", "s16", "--format f32 keeps them"},
        {"out.flac", "s16", "--format f32 with a .wav output keeps them"},  // FLAC holds no floats
        {"out.wav", "f32", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.format);
        // The same doubled render goes to each output; only the file type and format decide
        // whether clipping happens and what advice follows.
        const auto r = tovik({"render", dir.path("in.wav"), dir.path(c.file), "--format", c.format, "--set",
                              "output-gain=2"});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        // An empty warning marks the f32 case, where float output keeps values beyond full scale
        // and stderr stays empty.
        if (*c.warning == 0) {
            EXPECT_EQ(r.stderrText, "");
            continue;
        }
        EXPECT_EQ(r.stderrText, "tovik: warning: " + std::to_string(beyond) +
                                    " samples exceeded full scale and were clipped in s16; " + c.warning + "\n");
    }
}

TEST(HostTool, NonFiniteOutputIsCountedAndReported) {
    TempDir dir;
    auto in = test::noise(2, 3000, 48000, 0.5);
    // Five distinct (channel, frame) positions, including the last frame of each channel, paired
    // by index with the values below.
    const std::pair<std::size_t, std::size_t> spoiled[] = {{0, 10}, {0, 2000}, {1, 11}, {1, 2999}, {0, 2999}};
    const double values[] = {NAN, INFINITY, -INFINITY, NAN, -NAN};
    for (std::size_t k = 0; k < std::size(values); ++k) in.channels[spoiled[k].first][spoiled[k].second] = values[k];
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F64, SF_FORMAT_WAV);
    for (const char* format : {"s16", "f32"}) {
        SCOPED_TRACE(format);
        const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--format", format});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        const bool integer = std::string(format) == "s16";
        // The count is 5, one per spoiled sample, on one line whose ending depends on whether the
        // format is integer or float.
        EXPECT_EQ(r.stderrText, std::string("tovik: warning: 5 output samples were not finite (NaN or infinity); ") +
                                    (integer ? "written as 0 in s16\n" : "kept as they are in f32\n"));
        const auto out = readAudioFile(dir.path("out.wav"));
        // s16 must hold 0 at each spoiled position; f32 keeps the value, and NaN is checked with
        // isnan because it never compares equal, even to itself.
        for (std::size_t k = 0; k < std::size(values); ++k) {
            const double x = out.audio.channels[spoiled[k].first][spoiled[k].second];
            if (integer)
                EXPECT_EQ(x, 0.0) << k;
            else
                EXPECT_TRUE(std::isnan(values[k]) ? std::isnan(x) : x == values[k]) << k;
        }
    }
}

TEST(HostTool, StateIsSavedAndRestored) {
    TempDir dir;
    const auto in = test::noise(1, 500, 48000, 0.5, 16);
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F32, SF_FORMAT_WAV);
    // The first run saves the plug-in's state after --set output-gain=0.25.
    auto r = tovik({"render", dir.path("in.wav"), dir.path("a.wav"), "--set", "output-gain=0.25", "--save-state",
                    dir.path("s.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The second run sets nothing and only loads that state, so its output must match the first
    // run's sample for sample.
    r = tovik({"render", dir.path("in.wav"), dir.path("b.wav"), "--state", dir.path("s.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(readAudioFile(dir.path("b.wav")).audio.channels, readAudioFile(dir.path("a.wav")).audio.channels);
    // Frame 100 confirms that the restored gain is 0.25 and not the default; the compensated
    // render has no delay to shift it.
    EXPECT_EQ(readAudioFile(dir.path("b.wav")).audio.channels[0][100], in.channels[0][100] * 0.25);
}

TEST(HostTool, ErrorsExitWithTwoAndWriteNothing) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(2, 200, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    {
        // A three-channel, one-frame file written through libsndfile directly, to be refused for
        // its channel count.
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 3;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(dir.path("three.wav").c_str(), SFM_WRITE, &info);
        const short frame[3] = {1, 2, 3};
        sf_writef_short(f, frame, 1);
        sf_close(f);
    }
    // Hard link: another name for the same file, which the tool must recognise as its input,
    // although the path strings differ.
    std::filesystem::create_hard_link(dir.path("in.wav"), dir.path("link.wav"));
    const std::string in = dir.path("in.wav");
    const std::string out = dir.path("out.wav");
    // A FIFO as output target, refused as not a regular file and checked afterwards to still be a
    // FIFO.
    ASSERT_EQ(mkfifo(dir.path("pipe.wav").c_str(), 0644), 0);
    // A device of our own (never a real one: a fault here would replace it); only the superuser
    // can make one, others test the FIFO alone.
    const bool haveDevice = mknod(dir.path("null.wav").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    writeAudioFileAtomically(dir.path("kept.wav"), test::noise(1, 10, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    // Read-only for everyone, to be refused as write-protected; its bytes are compared after all
    // cases.
    std::filesystem::permissions(dir.path("kept.wav"), std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
    const auto keptBytes = fileBytes(dir.path("kept.wav"));
    // 16 bytes, the size of the two doubles the NaN state in the measure test holds; it must
    // survive being named as both --state and --save-state.
    std::vector<std::uint8_t> state(16, 0);
    writeBytesAtomically(dir.path("state.bin"), state);
    // Rate fields of 1 and 2147483647, both refused; 2 × 2147483647 = 4294967294 still fits the
    // 32-bit byte-rate field.
    writeWavClaimingRate(dir.path("rate-1.wav"), 1);
    writeWavClaimingRate(dir.path("rate-max.wav"), 2147483647);
    // Damaged so that the decoders end early without an error of their own: 44,416 of 48,000
    // frames (FLAC) and 1,199 (MP3, whose decoder also prints notes of its own).
    writeSine(dir.path("damaged.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000);
    // 40 consecutive bytes from offset 2000 are inverted, so the FLAC decoder stops partway rather
    // than reporting an error.
    damage(dir.path("damaged.flac"), 2000, 2040, 1, 0xff);
    writeSine(dir.path("damaged.mp3"), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000);
    damage(dir.path("damaged.mp3"), 1000, 5000, 7, 0x5a);
    // Headers that announce more sample data than the file holds: cut to 60 % of 4,800 frames.
    for (const auto& [name, format] : {std::pair{"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                       std::pair{"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                                       std::pair{"cut.au", SF_FORMAT_AU | SF_FORMAT_PCM_24}}) {
        writeSine(dir.path(name), format, 4800);
        // Integer arithmetic: a 10000-byte file is cut to 6000 bytes, while the header keeps
        // announcing 4800 frames.
        std::filesystem::resize_file(dir.path(name), std::filesystem::file_size(dir.path(name)) * 6 / 10);
    }
    // Not a state: the length of none, and the plug-in's own length but empty.
    writeBytesAtomically(dir.path("notes.txt"), std::vector<std::uint8_t>(100, 'x'));
    // Each case must exit with 2, print its message on a single line and leave the folder's entry
    // count unchanged. Two cases name one file two ways: a hard link, and dir/../<its own
    // name>/state.bin for the editor. The device case falls back to the FIFO when mknod was
    // refused.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"unreadable input", {"render", dir.path("nothing.wav"), out}, "cannot read"},
        {"three channels", {"render", dir.path("three.wav"), out}, "3 channels"},
        {"unknown parameter", {"render", in, out, "--set", "drvie=3"}, "unknown parameter 'drvie'"},
        {"not a number", {"render", in, out, "--set", "output-gain=loud"}, "bad value 'loud'"},
        {"out of range", {"render", in, out, "--set", "output-gain=3"}, "outside"},
        {"unknown display text", {"render", in, out, "--set", "phase=sideways"}, "bad value 'sideways'"},
        {"stepped value between steps", {"render", in, out, "--set", "phase=0.5"}, "bad value '0.5'"},
        {"change past the end", {"render", in, out, "--at", "200:phase=1"}, "beyond the input"},
        {"output is the input", {"render", in, in}, "is the input"},
        {"output is a hard link of the input", {"render", in, dir.path("link.wav")}, "is the input"},
        {"format the file type cannot hold", {"render", in, dir.path("out.flac"), "--format", "f64"}, "cannot write"},
        {"output is a folder", {"render", in, dir.dir()}, "is a folder"},
        {"output folder missing", {"render", in, dir.path("nodir/out.wav")}, "no folder"},
        {"missing state file", {"render", in, out, "--state", dir.path("nostate")}, "cannot read"},
        {"bad option", {"render", in, out, "--blok", "3"}, "unknown option"},
        {"output is a FIFO", {"render", in, dir.path("pipe.wav")}, "not a regular file"},
        {"output is a device", {"render", in, haveDevice ? dir.path("null.wav") : dir.path("pipe.wav")},
         "not a regular file"},
        {"output is write-protected", {"render", in, dir.path("kept.wav")}, "write-protected"},
        {"state is the input", {"render", in, out, "--save-state", in}, "is the input file"},
        {"state is the state read", {"render", in, out, "--state", dir.path("state.bin"), "--save-state",
                                     dir.path("state.bin")}, "is the --state file"},
        {"state is the output", {"render", in, out, "--save-state", out}, "is the --save-state file"},
        {"state is a device without end", {"render", in, out, "--state", "/dev/zero"}, "not a saved state"},
        {"state is a folder", {"render", in, out, "--state", dir.dir()}, "is a folder"},
        {"rate of 1 Hz", {"render", dir.path("rate-1.wav"), out}, "is at 1 Hz"},
        {"rate of 2^31 - 1 Hz", {"render", dir.path("rate-max.wav"), out}, "is at 2147483647 Hz"},
        {"FLAC that ends early", {"render", dir.path("damaged.flac"), out}, "after 44416 of its 48000 frames"},
        {"MP3 that ends early", {"render", dir.path("damaged.mp3"), out}, "of its 48000 frames"},
        {"hexadecimal value", {"render", in, out, "--set", "output-gain=0x1"}, "bad value '0x1'"},
        {"WAV cut short", {"render", dir.path("cut.wav"), out}, "of the 4800 frames its header announces"},
        {"AIFF cut short", {"render", dir.path("cut.aiff"), out}, "of the 4800 frames its header announces"},
        {"AU cut short", {"render", dir.path("cut.au"), out}, "of the 4800 frames its header announces"},
        {"snapshot of a file cut short", {"snapshot", dir.path("shot.png"), "--input", dir.path("cut.wav"),
                                          "--seconds", "1"}, "its header announces"},
        {"editor playing a file cut short", {"editor", dir.path("cut.aiff")}, "its header announces"},
        {"state of another length", {"render", in, out, "--state", dir.path("notes.txt")},
         "not a state saved by this plug-in (it has 100 bytes"},
        {"empty state path", {"render", in, out, "--state", ""}, "--state needs a file name"},
        {"empty save-state path", {"render", in, out, "--save-state="}, "--save-state needs a file name"},
        {"editor with an empty save-state path", {"editor", "--save-state", ""}, "--save-state needs a file name"},
        {"empty plug-in path", {"render", in, out, "--plugin", ""}, "--plugin needs a path"},
        {"editor saves over its input", {"editor", in, "--save-state", dir.path("link.wav")}, "is the input file"},
        {"editor saves over its state", {"editor", "--no-audio", "--state", dir.path("state.bin"), "--save-state",
                                         dir.dir() + "/../" + std::filesystem::path(dir.dir()).filename().string() +
                                             "/state.bin"}, "is the --state file"},
        {"editor saves into a FIFO", {"editor", "--no-audio", "--save-state", dir.path("pipe.wav")},
         "not a regular file"},
    };
    // Taken after every fixture exists, so any file a failing case creates raises the count.
    const auto before = dir.entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = tovik(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
        // Exactly one newline, so notes printed by a decoder must not reach stderr alongside the
        // tool's message.
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
        EXPECT_EQ(dir.entries().size(), before.size()) << "something was written";
    }
    EXPECT_EQ(readAudioFile(in).audio.frames(), 200u);  // the input survived
    EXPECT_EQ(fileBytes(dir.path("kept.wav")), keptBytes);
    EXPECT_EQ(readBytes(dir.path("state.bin")), state);
    // The FIFO and the device must still be what they were, not replaced by regular files.
    struct stat st{};
    ASSERT_EQ(stat(dir.path("pipe.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    if (haveDevice) {
        ASSERT_EQ(stat(dir.path("null.wav").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// measure names the state it read and the values in force, once each under their canonical
// names, and fails when its figures would mislead: output that is not finite, a latency that the
// impulse contradicts.
TEST(HostTool, MeasureSaysWhatItMeasured) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 500, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    // Produces half.bin holding gain 0.5 for the measure runs below.
    auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", "output-gain=0.5", "--save-state",
                    dir.path("half.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    r = tovik({"measure", "--json", "--state", dir.path("half.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The JSON output names the state file and lists the setting under its canonical name with its
    // display text.
    EXPECT_NE(r.stdoutText.find("\"state\": \"" + dir.path("half.bin") + "\", \"settings\": {\"output-gain\": \"0.50 x\"}"),
              std::string::npos) << r.stdoutText;
    // Two --set options for one parameter, the second spelled Output_Gain: the later value wins,
    // and the parameter appears once as output-gain=0.25 x after the state's name.
    r = tovik({"measure", "--state", dir.path("half.bin"), "--set", "output-gain=1.5", "--set", "Output_Gain=0.25"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("48000 Hz, state " + dir.path("half.bin") + ": output-gain=0.25 x\n"),
              std::string::npos) << r.stdoutText;
    // Without a state or --set, the header line says default settings.
    r = tovik({"measure"});
    EXPECT_NE(r.stdoutText.find("48000 Hz, default settings\n"), std::string::npos) << r.stdoutText;

    // The probe takes any state values: a gain that is not a number makes its output NaN.
    const double values[2] = {std::nan(""), 0.0};
    // The bytes of NaN followed by 0.0 in the machine's own double layout, written as a state the
    // probe accepts.
    std::vector<std::uint8_t> nanState(sizeof values);
    std::memcpy(nanState.data(), values, sizeof values);
    writeBytesAtomically(dir.path("nan.bin"), nanState);
    r = tovik({"measure", "--state", dir.path("nan.bin")});
    // A NaN gain must make measure fail with exit 2, name where the analysis met it, and print
    // nothing on stdout.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("output is not finite (NaN or infinity) where the 1000 Hz tone at -12 dBFS is analysed"),
              std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "");

    // The environment holds only this variable; with it the probe reports 10 samples while its
    // output still comes 24 frames late.
    r = runProgram(TOVIK_TOOL_PATH, {"measure", "--plugin", PROBE_PLUGIN_PATH}, {"PROBE_REPORTED_LATENCY=10"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("reports a latency of 10 samples, but an impulse comes out after 24"),
              std::string::npos) << r.stderrText;
    // Though the run fails, the latency line still reaches stdout with both figures.
    EXPECT_NE(r.stdoutText.find("latency: 24 samples from an impulse (the plug-in reports 10)"), std::string::npos)
        << r.stdoutText;
}

// A link is followed, not replaced: the file it names gets the output (through a temporary
// file beside that file), whether it exists yet or not.
TEST(HostTool, OutputThroughASymbolicLinkWritesTheFileItNames) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("links"));
    std::filesystem::create_directory(dir.path("files"));
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(2, 300, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    writeAudioFileAtomically(dir.path("files/old.wav"), test::noise(1, 10, 48000, 0.5), SampleFormat::F32,
                             SF_FORMAT_WAV);
    // First through a link to an existing file, then through one to a file that does not exist
    // yet.
    for (const char* target : {"old.wav", "new.wav"}) {
        SCOPED_TRACE(target);
        const std::string link = dir.path("links/out.wav");
        // The link is removed first so that create_symlink can succeed on the second pass.
        std::filesystem::remove(link);
        std::filesystem::create_symlink(std::string("../files/") + target, link);
        const auto r = tovik({"render", dir.path("in.wav"), link});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        // The link itself must survive as a link, not be replaced by a regular file.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(readAudioFile(dir.path(std::string("files/") + target)).audio.frames(), 300u);
        // Only the link is in links/, so the temporary file was made beside the target in files/,
        // and nothing was left behind.
        EXPECT_EQ(TempDir::entriesOf(dir.path("links")), std::vector<std::string>{"out.wav"});
    }
    auto files = TempDir::entriesOf(dir.path("files"));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"new.wav", "old.wav"}));
}

// The temporary name stays within the file system's 255 bytes whatever the output's name.
TEST(HostTool, OutputNamesUpToTheLimitWork) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 100, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    for (const std::size_t length : {244u, 250u, 255u}) {
        SCOPED_TRACE(length);
        // Stem plus ".wav" is exactly `length` bytes, for example 251 n's and .wav for 255.
        const std::string stem(length - 4, 'n');
        const auto r = tovik({"render", dir.path("in.wav"), dir.path(stem + ".wav"), "--save-state",
                              dir.path(stem + ".bin")});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_EQ(readAudioFile(dir.path(stem + ".wav")).audio.frames(), 100u);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path(stem + ".bin")));
        // in.wav, the output and the state: no temporary file stays behind.
        EXPECT_EQ(dir.entries().size(), 3u);
        // Removed so that each length starts from the same folder.
        std::filesystem::remove(dir.path(stem + ".wav"));
        std::filesystem::remove(dir.path(stem + ".bin"));
    }
}

// Feeds a file through a FIFO: `head` bytes at once, then the rest after `between` ran.
template <typename Between>
void feedThroughFifo(const std::string& fifo, const std::vector<unsigned char>& bytes, std::size_t head,
                     Between between) {
    int fd = -1;
    // A non-blocking write-only open of a FIFO fails until some process opens it for reading, so
    // this poll waits for the tool to open its input.
    ASSERT_TRUE(test::pollFor([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 30.0));
    std::size_t done = 0;
    auto writeUpTo = [&](std::size_t end) {
        return test::pollFor([&] {
            // Non-blocking writes may be partial or fail while the pipe is full; each poll adds
            // what was taken, and `done` carries over from the head to the rest.
            const ssize_t n = write(fd, bytes.data() + done, end - done);
            if (n > 0) done += std::size_t(n);
            return done == end;
        }, 30.0);
    };
    EXPECT_TRUE(writeUpTo(head));
    between();
    EXPECT_TRUE(writeUpTo(bytes.size()));
    // Closing the only writer gives the reader end of file after the last byte.
    close(fd);
}

// Temporary outputs are recognised by ".tmp-" anywhere in their names.
bool hasTemporaryFile(const TempDir& dir) {
    for (const auto& e : dir.entries())
        if (e.find(".tmp-") != std::string::npos) return true;
    return false;
}

// Both files are complete before either replaces anything: a state that cannot be written
// at the end (its folder went away meanwhile) leaves the old output as it was.
TEST(HostTool, AFailedStateSaveKeepsTheOldOutput) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("whole.wav"), test::noise(2, 2000, 48000, 0.5), SampleFormat::F32,
                             SF_FORMAT_WAV);
    writeAudioFileAtomically(dir.path("out.wav"), test::noise(1, 10, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    const auto before = fileBytes(dir.path("out.wav"));
    std::filesystem::create_directory(dir.path("states"));
    ASSERT_EQ(mkfifo(dir.path("in.wav").c_str(), 0644), 0);
    // Started in the background by hand, so --plugin is passed here as tovik() would append it.
    test::RunningProgram render(TOVIK_TOOL_PATH, {"render", dir.path("in.wav"), dir.path("out.wav"), "--save-state",
                                                  dir.path("states/s.bin"), "--plugin", PROBE_PLUGIN_PATH});
    // Only 1000 bytes at first, so the render is held reading its input while the test acts.
    feedThroughFifo(dir.path("in.wav"), fileBytes(dir.path("whole.wav")), 1000, [&] {
        // A temporary file shows the render has begun its output; removing states/ then takes away
        // the folder the state must be saved into.
        EXPECT_TRUE(test::pollFor([&] { return hasTemporaryFile(dir); }, 30.0));
        std::filesystem::remove(dir.path("states"));
    });
    // The rest of the input has been fed by now, so the render reaches its end, where saving the
    // state fails.
    const auto r = render.wait(30.0);
    EXPECT_EQ(r.exitCode, 2) << r.stderrText;
    EXPECT_NE(r.stderrText.find("states"), std::string::npos) << r.stderrText;
    // The old out.wav must be byte for byte as before, and no temporary file may remain.
    EXPECT_EQ(fileBytes(dir.path("out.wav")), before);
    EXPECT_FALSE(hasTemporaryFile(dir));
}

// Ctrl-C or a kill while the render waits for its input: the temporary output goes with it.
TEST(HostTool, AnInterruptedRenderLeavesNoTemporaryFile) {
    TempDir dir;
    // 48000 stereo F32 frames, far more than the 20000 bytes sent below, so the render is still
    // waiting when the signal arrives.
    writeAudioFileAtomically(dir.path("whole.wav"), test::noise(2, 48000, 48000, 0.5), SampleFormat::F32,
                             SF_FORMAT_WAV);
    const auto whole = fileBytes(dir.path("whole.wav"));
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const std::string fifo = dir.path("in.wav");
        // A fresh FIFO on each pass; the previous one is removed at the end of the loop.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        test::RunningProgram render(TOVIK_TOOL_PATH, {"render", fifo, dir.path("out.wav"), "--plugin", PROBE_PLUGIN_PATH});
        // The header and a little audio, then nothing: the render waits for more.
        int fd = -1;
        ASSERT_TRUE(test::pollFor([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 30.0));
        ASSERT_EQ(write(fd, whole.data(), 20000), 20000);
        // The signal is sent only once the temporary output exists, so its removal is what gets
        // tested.
        ASSERT_TRUE(test::pollFor([&] { return hasTemporaryFile(dir); }, 30.0));
        kill(render.pid(), sig);
        const auto r = render.wait(30.0);
        close(fd);
        // 128 + sig whether the tool died by the signal or exited with that code, since wait maps
        // both to the same value.
        EXPECT_EQ(r.exitCode, 128 + sig) << r.stderrText;
        std::filesystem::remove(fifo);
        // Only the source file remains: no temporary output, no out.wav, and the FIFO was removed
        // just above.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"whole.wav"});
    }
}

TEST(HostTool, MissingPluginIsAnError) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 10, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    // runProgram rather than tovik(), so the missing file is the only --plugin given.
    const auto r = runProgram(TOVIK_TOOL_PATH, {"render", dir.path("in.wav"), dir.path("o.wav"), "--plugin",
                                                dir.path("none.clap")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("not found"), std::string::npos) << r.stderrText;
    // A failed load must create no output file.
    EXPECT_FALSE(std::filesystem::exists(dir.path("o.wav")));
}

// Without --plugin the tool takes the first Tovik.clap beside itself, in CLAP_PATH's folders,
// in ~/.clap, in /usr/lib/clap; --version and info name the file they loaded.
TEST(HostTool, FindsThePluginWhereHostsLook) {
    TempDir dir;
    for (const char* sub : {"bin", "c1", "c2", "home", "home/.clap"}) std::filesystem::create_directory(dir.path(sub));
    const std::string tool = dir.path("bin/tovik");
    // The tool is copied into bin/, so the folder beside it is one the test controls.
    std::filesystem::copy_file(TOVIK_TOOL_PATH, tool);  // its own folder is where it lives
    std::filesystem::copy_file(PROBE_PLUGIN_PATH, dir.path("c1/Named.clap"));
    const std::vector<std::string> places = {"bin", "c1", "c2", "home/.clap"};
    // CLAP_PATH lists a missing folder, an empty entry, then c1 and c2.
    const std::string clapPath = dir.path("nowhere") + "::" + dir.path("c1") + ":" + dir.path("c2");
    const struct {
        std::vector<std::string> holding;  // folders with a Tovik.clap
        std::vector<std::string> extra;    // more arguments
        std::string expected;              // the file loaded, empty: none found
    } cases[] = {
        {{"bin", "c2", "home/.clap"}, {}, "bin/Tovik.clap"},
        {{"c2", "c1", "home/.clap"}, {}, "c1/Tovik.clap"},
        {{"c2", "home/.clap"}, {}, "c2/Tovik.clap"},
        {{"home/.clap"}, {}, "home/.clap/Tovik.clap"},
        {{"bin", "c1"}, {"--plugin", dir.path("c1/Named.clap")}, "c1/Named.clap"},
        {{}, {}, ""},
    };
    // A copy installed in /usr/lib/clap would be found in the last case, which is then skipped.
    const bool systemCopy = std::filesystem::exists("/usr/lib/clap/Tovik.clap");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.empty() ? "none" : c.expected);
        if (c.expected.empty() && systemCopy) continue;  // this machine has one where every host looks
        // Each case starts with no plug-in file in any test folder, then adds its own copies.
        for (const auto& place : places) std::filesystem::remove(dir.path(place + "/Tovik.clap"));
        for (const auto& place : c.holding) std::filesystem::copy_file(PROBE_PLUGIN_PATH, dir.path(place + "/Tovik.clap"));
        // Only HOME and CLAP_PATH, so home/.clap stands in for ~/.clap and no other setting from
        // the test's environment reaches the tool.
        const std::vector<std::string> env = {"HOME=" + dir.path("home"), "CLAP_PATH=" + clapPath};
        for (const char* command : {"--version", "info"}) {
            std::vector<std::string> args = {command};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const auto r = runProgram(tool, args, env);
            if (c.expected.empty()) {
                EXPECT_EQ(r.exitCode, 2);
                // The searched folders appear in order: beside the tool, then CLAP_PATH's entries,
                // where the empty one adds nothing between nowhere and c1.
                EXPECT_NE(r.stderrText.find("no Tovik.clap in " + dir.path("bin") + ", " + dir.path("nowhere") + ", " +
                                            dir.path("c1")),
                          std::string::npos)
                    << r.stderrText;
                continue;
            }
            ASSERT_EQ(r.exitCode, 0) << command << ": " << r.stderrText;
            // info pads its file label to a column; --version writes "file " and then the path.
            const std::string fileLine = std::string(command) == "info" ? "file:        " : "file ";
            EXPECT_NE(r.stdoutText.find(fileLine + dir.path(c.expected) + "\n"), std::string::npos)
                << command << ": " << r.stdoutText;
        }
    }
}

TEST(HostTool, VersionNamesTheToolAndThePlugin) {
    const auto r = tovik({"--version"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // Exact output: the tool's version, then the plug-in's name, version and id, then the file it
    // loaded from tovik()'s --plugin.
    EXPECT_EQ(r.stdoutText, std::string("tovik ") + kVersionText + "\nplug-in Probe 0.1.0 (org.Velmora.test-probe)\n" +
                                "file " + PROBE_PLUGIN_PATH + "\n");
    // --version accepts no option but --plugin, so --scale 2 must be refused with exit 2.
    const auto bad = tovik({"--version", "--scale", "2"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.stderrText.find("--version takes only --plugin PATH"), std::string::npos) << bad.stderrText;
}

TEST(HostTool, InfoShowsParametersPortsAndLatency) {
    const auto r = tovik({"info"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // Substring checks only: the id, the parameter name, its default display 1.00 x, the phase
    // text, both port names, the latency of 24 samples, a tail of 0 samples and the params
    // extension.
    for (const char* expected : {"org.Velmora.test-probe", "\"Output Gain\"", "1.00 x", "Normal", "\"1-1\"", "\"2-2\"",
                                 "latency:     24 samples", "tail:        0 samples", "clap.params"})
        EXPECT_NE(r.stdoutText.find(expected), std::string::npos) << expected << "\n" << r.stdoutText;
}

}  // namespace
}  // namespace tovik::cli
