// The tovik tool end to end, through the probe plug-in (output = input × gain,
// 24 frames late, gain changes only at block starts).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "host/cli/audio_file.h"
#include "test_files.h"
#include "tovik_version.h"

namespace tovik::cli {
namespace {

using test::runProgram;
using test::TempDir;

test::RunResult tovik(std::vector<std::string> args) {
    args.push_back("--plugin");
    args.push_back(PROBE_PLUGIN_PATH);
    return runProgram(TOVIK_TOOL_PATH, args);
}

TEST(HostTool, CompensatedRenderReturnsTheInputExactly) {
    TempDir dir;
    for (const std::size_t channels : {1u, 2u}) {
        const auto in = test::noise(channels, 3001, 44100, 0.9);
        writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F64, SF_FORMAT_WAV);
        const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--block", "100"});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        const auto out = readAudioFile(dir.path("out.wav"));
        EXPECT_EQ(out.format, SampleFormat::F64);
        EXPECT_EQ(out.audio.sampleRate, 44100);
        EXPECT_EQ(out.audio.channels, in.channels);
    }
}

TEST(HostTool, RawRenderIsDelayedByTheLatency) {
    TempDir dir;
    const auto in = test::noise(2, 1000, 48000, 0.5, 16);
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::S16, SF_FORMAT_WAV);
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--raw"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto out = readAudioFile(dir.path("out.wav"));
    EXPECT_EQ(out.format, SampleFormat::S16);  // the input's
    ASSERT_EQ(out.audio.frames(), 1000u);
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(out.audio.channels[c][i], 0.0);
        for (std::size_t i = 24; i < 1000; ++i) ASSERT_EQ(out.audio.channels[c][i], in.channels[c][i - 24]);
    }
}

TEST(HostTool, ChangesTakeEffectExactlyAtTheirFrame) {
    TempDir dir;
    const auto in = test::noise(2, 4000, 48000, 0.5, 16);
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F32, SF_FORMAT_WAV);
    // --set applies from the start; --at at frames that are no block boundary;
    // names in any case with '-' for a blank; display texts in any case.
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", "output-gain=0.5", "--at",
                          "1001:Output-Gain=2", "--at", "2999:phase=inverted", "--format", "f64"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto out = readAudioFile(dir.path("out.wav"));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 4000; ++i) {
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
    const std::size_t frames = 20011;
    const std::size_t change = 9001;
    for (const std::size_t channels : {1u, 2u}) {
        // 15-bit values, halved or doubled, stay exact in every format.
        const auto in = test::noise(channels, frames, 44100, 0.4, 15);
        writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F64, SF_FORMAT_WAV);
        for (const auto& o : outputs) {
            for (const bool raw : {false, true}) {
                SCOPED_TRACE(std::to_string(channels) + " ch, " + o.format + " " + o.file + (raw ? " raw" : ""));
                std::vector<std::string> args{"render", dir.path("in.wav"), dir.path(o.file), "--format", o.format,
                                              "--block", "333", "--set", "output-gain=0.5", "--at",
                                              std::to_string(change) + ":output-gain=2"};
                if (raw) args.push_back("--raw");
                const auto r = tovik(args);
                ASSERT_EQ(r.exitCode, 0) << r.stderrText;
                EXPECT_EQ(r.stderrText, "");
                const auto out = readAudioFile(dir.path(o.file));
                EXPECT_EQ(out.format, o.expected);
                ASSERT_EQ(out.audio.frames(), frames);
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
    for (const auto& ch : in.channels)
        for (const double x : ch) {
            const double v = std::round(2.0 * x * 32768.0);
            beyond += v > 32767.0 || v < -32768.0 ? 1 : 0;
        }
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
        const auto r = tovik({"render", dir.path("in.wav"), dir.path(c.file), "--format", c.format, "--set",
                              "output-gain=2"});
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        if (*c.warning == 0) {
            EXPECT_EQ(r.stderrText, "");
            continue;
        }
        EXPECT_EQ(r.stderrText, "tovik: warning: " + std::to_string(beyond) +
                                    " samples exceeded full scale and were clipped in s16; " + c.warning + "\n");
    }
}

TEST(HostTool, StateIsSavedAndRestored) {
    TempDir dir;
    const auto in = test::noise(1, 500, 48000, 0.5, 16);
    writeAudioFileAtomically(dir.path("in.wav"), in, SampleFormat::F32, SF_FORMAT_WAV);
    auto r = tovik({"render", dir.path("in.wav"), dir.path("a.wav"), "--set", "output-gain=0.25", "--save-state",
                    dir.path("s.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    r = tovik({"render", dir.path("in.wav"), dir.path("b.wav"), "--state", dir.path("s.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(readAudioFile(dir.path("b.wav")).audio.channels, readAudioFile(dir.path("a.wav")).audio.channels);
    EXPECT_EQ(readAudioFile(dir.path("b.wav")).audio.channels[0][100], in.channels[0][100] * 0.25);
}

TEST(HostTool, ErrorsExitWithTwoAndWriteNothing) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(2, 200, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 3;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(dir.path("three.wav").c_str(), SFM_WRITE, &info);
        const short frame[3] = {1, 2, 3};
        sf_writef_short(f, frame, 1);
        sf_close(f);
    }
    std::filesystem::create_hard_link(dir.path("in.wav"), dir.path("link.wav"));
    const std::string in = dir.path("in.wav");
    const std::string out = dir.path("out.wav");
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
    };
    const auto before = dir.entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = tovik(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.stderrText.find(c.message), std::string::npos) << r.stderrText;
        EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
        EXPECT_EQ(dir.entries().size(), before.size()) << "something was written";
    }
    EXPECT_EQ(readAudioFile(in).audio.frames(), 200u);  // the input survived
}

TEST(HostTool, MissingPluginIsAnError) {
    TempDir dir;
    writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 10, 48000, 0.5), SampleFormat::F32, SF_FORMAT_WAV);
    const auto r = runProgram(TOVIK_TOOL_PATH, {"render", dir.path("in.wav"), dir.path("o.wav"), "--plugin",
                                                dir.path("none.clap")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("not found"), std::string::npos) << r.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir.path("o.wav")));
}

// Without --plugin the tool takes the first Tovik.clap beside itself, in CLAP_PATH's folders,
// in ~/.clap, in /usr/lib/clap; --version and info name the file they loaded.
TEST(HostTool, FindsThePluginWhereHostsLook) {
    TempDir dir;
    for (const char* sub : {"bin", "c1", "c2", "home", "home/.clap"}) std::filesystem::create_directory(dir.path(sub));
    const std::string tool = dir.path("bin/tovik");
    std::filesystem::copy_file(TOVIK_TOOL_PATH, tool);  // its own folder is where it lives
    std::filesystem::copy_file(PROBE_PLUGIN_PATH, dir.path("c1/Named.clap"));
    const std::vector<std::string> places = {"bin", "c1", "c2", "home/.clap"};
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
    const bool systemCopy = std::filesystem::exists("/usr/lib/clap/Tovik.clap");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.empty() ? "none" : c.expected);
        if (c.expected.empty() && systemCopy) continue;  // this machine has one where every host looks
        for (const auto& place : places) std::filesystem::remove(dir.path(place + "/Tovik.clap"));
        for (const auto& place : c.holding) std::filesystem::copy_file(PROBE_PLUGIN_PATH, dir.path(place + "/Tovik.clap"));
        const std::vector<std::string> env = {"HOME=" + dir.path("home"), "CLAP_PATH=" + clapPath};
        for (const char* command : {"--version", "info"}) {
            std::vector<std::string> args = {command};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const auto r = runProgram(tool, args, env);
            if (c.expected.empty()) {
                EXPECT_EQ(r.exitCode, 2);
                EXPECT_NE(r.stderrText.find("no Tovik.clap in " + dir.path("bin") + ", " + dir.path("nowhere") + ", " +
                                            dir.path("c1")),
                          std::string::npos)
                    << r.stderrText;
                continue;
            }
            ASSERT_EQ(r.exitCode, 0) << command << ": " << r.stderrText;
            const std::string fileLine = std::string(command) == "info" ? "file:        " : "file ";
            EXPECT_NE(r.stdoutText.find(fileLine + dir.path(c.expected) + "\n"), std::string::npos)
                << command << ": " << r.stdoutText;
        }
    }
}

TEST(HostTool, VersionNamesTheToolAndThePlugin) {
    const auto r = tovik({"--version"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, std::string("tovik ") + kVersionText + "\nplug-in Probe 0.1.0 (org.Velmora.test-probe)\n" +
                                "file " + PROBE_PLUGIN_PATH + "\n");
    const auto bad = tovik({"--version", "--scale", "2"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.stderrText.find("--version takes only --plugin PATH"), std::string::npos) << bad.stderrText;
}

TEST(HostTool, InfoShowsParametersPortsAndLatency) {
    const auto r = tovik({"info"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    for (const char* expected : {"org.Velmora.test-probe", "\"Output Gain\"", "1.00 x", "Normal", "\"1-1\"", "\"2-2\"",
                                 "latency:     24 samples", "tail:        0 samples", "clap.params"})
        EXPECT_NE(r.stdoutText.find(expected), std::string::npos) << expected << "\n" << r.stdoutText;
}

}  // namespace
}  // namespace tovik::cli
