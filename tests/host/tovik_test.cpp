// The real Tovik.clap, loaded with dlopen through the host library and driven
// by the tovik tool.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/cli/audio_file.h"
#include "host/cli/render.h"
#include "host/lib/plugin_instance.h"
#include "test_files.h"

namespace tovik {
namespace {

using host::HostConfig;
using host::PluginInstance;
using host::PluginModule;
using test::TempDir;

// Exact texts the plug-in is expected to log at CLAP_LOG_HOST_MISBEHAVING when a host offers an
// extension but leaves out one of its functions. logged() compares whole strings, so any change to
// the plug-in's wording must be copied here.
constexpr char kLatencyPartial[] = "clap_host_latency is partially implemented";
constexpr char kTailPartial[] = "clap_host_tail is partially implemented";
constexpr char kTrackInfoPartial[] = "clap_host_track_info is partially implemented";
constexpr char kParamsPartial[] = "clap_host_params is partially implemented";

// Runs the tovik tool as a separate process and appends --plugin, so every run loads the build's
// Tovik.clap. args is taken by value, so the caller's vector keeps its contents.
test::RunResult tovik(std::vector<std::string> args) {
    args.push_back("--plugin");
    args.push_back(TOVIK_PLUGIN_PATH);
    return test::runProgram(TOVIK_TOOL_PATH, args);
}

// Reads a whole file in binary mode so that tests can compare outputs byte for byte, headers
// included. A path that cannot be opened yields an empty string, not an error.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same with variables added to (or replacing) the test's environment.
test::RunResult tovikWith(const std::vector<std::string>& variables, std::vector<std::string> args) {
    // Copies the current environment but drops each entry whose name matches the name of one of
    // the given variables, then appends the given ones. Example: with HOME=/x inherited and
    // variables {"HOME=/y"}, only HOME=/y reaches the tool.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // A name is the text before the first '='. An entry without '=' is compared whole, because
        // find then returns npos and substr takes the rest of the string.
        for (const auto& v : variables) replaced = replaced || entry.substr(0, entry.find('=')) == v.substr(0, v.find('='));
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), variables.begin(), variables.end());
    args.push_back("--plugin");
    args.push_back(TOVIK_PLUGIN_PATH);
    return test::runProgram(TOVIK_TOOL_PATH, args, environment);
}

// A function-local static, so the module is loaded once, on first use, and stays loaded until the
// process exits. It therefore outlives every PluginInstance the tests build on it.
const PluginModule& module() {
    static const PluginModule m(TOVIK_PLUGIN_PATH);
    return m;
}

// Holds per-channel sample storage in the separate-channel layout that process() takes: inputs
// hold noise and outputs start at zero. The pointer vectors point into in and out, so in and out
// must not be resized or reassigned while those pointers are in use.
struct Buffers {
    std::vector<std::vector<double>> in, out;
    std::vector<double*> inPtrs, outPtrs;
    Buffers(std::size_t channels, std::size_t frames) {
        const auto noise = test::noise(channels, frames, 48000, 0.5);
        in = noise.channels;
        // Zeroed outputs mean that a sample the plug-in never writes still reads as finite in
        // fullLifecycle's final check.
        out.assign(channels, std::vector<double>(frames, 0.0));
        for (std::size_t c = 0; c < channels; ++c) {
            inPtrs.push_back(in[c].data());
            outPtrs.push_back(out[c].data());
        }
    }
};

// Searches the host's recorded messages for this exact text. The severity is tested again on each
// message, so only a match at CLAP_LOG_HOST_MISBEHAVING counts.
bool logged(const PluginInstance& plugin, const std::string& text) {
    for (const auto& m : plugin.host().messages(CLAP_LOG_HOST_MISBEHAVING))
        if (m.message == text && m.severity == CLAP_LOG_HOST_MISBEHAVING) return true;
    return false;
}

// Everything a host does in a plug-in's life, so that a missing host function
// gets its chance to be called.
void fullLifecycle(PluginInstance& plugin, std::size_t channels) {
    // The steps follow the CLAP order: init, activate, start processing, process, stop,
    // deactivate. ASSERT only leaves this void helper, so after a failed step the calling test
    // goes on to its own checks.
    ASSERT_TRUE(plugin.init());
    ASSERT_TRUE(plugin.activate(48000, 1, 256));
    ASSERT_TRUE(plugin.startProcessing());
    Buffers b(channels, 256);
    host::InputEventList events;
    // Two parameter events go into the first block so that the plug-in's event handling, and
    // whatever params host calls it makes, run at least once.
    events.addParamValue(0, 0, 0.5);
    events.addParamValue(10, 9, 1.0);
    host::OutputEventList out;
    plugin.process(256, b.inPtrs, b.outPtrs, &events, &out);
    // reset() between two blocks stands for a transport jump; the second block is processed
    // without event lists.
    plugin.reset();
    plugin.process(256, b.inPtrs, b.outPtrs);
    // Pumping the callback and the timers runs main-thread work the plug-in may have asked for, so
    // host functions reached only from there are exercised too.
    plugin.pumpCallback();
    plugin.pumpTimers();
    // The state is saved while processing is running and loaded only after deactivation. The
    // parameter flush then runs while the plug-in is inactive.
    const auto state = plugin.saveState();
    ASSERT_TRUE(state.has_value());
    plugin.stopProcessing();
    plugin.deactivate();
    EXPECT_TRUE(plugin.loadState(*state));
    plugin.flushParams(events, out);
    plugin.pumpCallback();
    plugin.pumpTimers();
    // Whichever host function was missing, no output sample may be NaN or infinite.
    for (auto& ch : b.out)
        for (double v : ch) ASSERT_TRUE(std::isfinite(v));
}

TEST(HostTovik, IncompleteHostsGetTheirMessageAndNoCrash) {
    // A host that leaves out a whole extension is expected to draw no message. One that offers the
    // extension but drops a single function draws the matching partial message. Both params
    // omissions share kParamsPartial.
    const struct {
        const char* what;
        HostConfig config;
        const char* message;  // expected at severity 5, or null
    } cases[] = {
        {"complete", HostConfig{}, nullptr},
        {"latency without changed", HostConfig{}.withoutFunction("clap.latency", "changed"), kLatencyPartial},
        {"tail without changed", HostConfig{}.withoutFunction("clap.tail", "changed"), kTailPartial},
        {"track-info without get", HostConfig{}.withoutFunction("clap.track-info/1", "get"), kTrackInfoPartial},
        {"params without rescan", HostConfig{}.withoutFunction("clap.params", "rescan"), kParamsPartial},
        {"params without request_flush", HostConfig{}.withoutFunction("clap.params", "request_flush"),
         kParamsPartial},
        {"no thread-check", HostConfig{}.without("clap.thread-check"), nullptr},
        {"thread-check without is_main_thread",
         HostConfig{}.withoutFunction("clap.thread-check", "is_main_thread"), nullptr},
        {"no latency", HostConfig{}.without("clap.latency"), nullptr},
        {"no tail", HostConfig{}.without("clap.tail"), nullptr},
        {"no params", HostConfig{}.without("clap.params"), nullptr},
        {"no track-info", HostConfig{}.without("clap.track-info/1"), nullptr},
        {"no gui", HostConfig{}.without("clap.gui"), nullptr},
        {"no timer-support", HostConfig{}.without("clap.timer-support"), nullptr},
        {"timer-support without unregister",
         HostConfig{}.withoutFunction("clap.timer-support", "unregister_timer"),
         "clap_host_timer_support is partially implemented"},
        {"no posix-fd-support", HostConfig{}.without("clap.posix-fd-support"), nullptr},
        {"no request_callback", HostConfig{}.withoutFunction("host", "request_callback"), nullptr},
        {"no request_restart", HostConfig{}.withoutFunction("host", "request_restart"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh instance per case, so messages and call counts from one configuration cannot
        // leak into the next.
        PluginInstance plugin(module(), c.config);
        fullLifecycle(plugin, 2);
        if (c.message != nullptr) {
            EXPECT_TRUE(logged(plugin, c.message));
        } else {
            // gtest evaluates the streamed text only when the expectation fails, that is when the
            // list is not empty. So front() is never called on an empty list.
            EXPECT_TRUE(plugin.host().messages(CLAP_LOG_WARNING).empty())
                << plugin.host().messages(CLAP_LOG_WARNING).front().message;
        }
        // The violation list must stay empty in every case, including those where thread-check is
        // absent or incomplete.
        EXPECT_TRUE(plugin.host().calls().threadViolations.empty());
    }
}

// With clap.log absent, the partial-latency message can only reach standard error. The inner block
// destroys the plug-in before the capture ends, so anything written during teardown is captured as
// well.
TEST(HostTovik, WithoutALogMessagesGoToStandardError) {
    testing::internal::CaptureStderr();
    {
        PluginInstance plugin(module(), HostConfig{}.without("clap.log").withoutFunction("clap.latency", "changed"));
        ASSERT_TRUE(plugin.init());
        ASSERT_TRUE(plugin.activate(48000, 1, 64));
        plugin.deactivate();
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find(kLatencyPartial), std::string::npos);
}

// Two activate/deactivate rounds, each with a reset, must not lead the plug-in to call latency
// changed, request_restart or request_callback.
TEST(HostTovik, ActivationsAndResetsAnnounceNothing) {
    PluginInstance plugin(module());
    ASSERT_TRUE(plugin.init());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(plugin.activate(48000, 1, 128));
        ASSERT_TRUE(plugin.startProcessing());
        Buffers b(2, 128);
        plugin.process(128, b.inPtrs, b.outPtrs);
        plugin.reset();  // a transport jump: the latency stays 24, no restart is due
        plugin.process(128, b.inPtrs, b.outPtrs);
        plugin.pumpCallback();
        plugin.stopProcessing();
        plugin.deactivate();
    }
    // The counts are read once after both rounds, so the zeros cover every activation, not just
    // the last.
    const auto calls = plugin.host().calls();
    EXPECT_EQ(calls.latencyChanged, 0);
    EXPECT_EQ(calls.restartRequests, 0);
    EXPECT_EQ(calls.callbackRequests, 0);
    EXPECT_TRUE(calls.threadViolations.empty());
    EXPECT_EQ(plugin.latency(), 24u);
}

// With clap.tail present, process() must report CLAP_PROCESS_TAIL. Without it, the expected status
// is CLAP_PROCESS_CONTINUE_IF_NOT_QUIET.
TEST(HostTovik, ProcessStatusFollowsTheHostTail) {
    for (const bool withTail : {true, false}) {
        SCOPED_TRACE(withTail);
        PluginInstance plugin(module(), withTail ? HostConfig{} : HostConfig{}.without("clap.tail"));
        ASSERT_TRUE(plugin.init());
        ASSERT_TRUE(plugin.activate(48000, 1, 64));
        Buffers b(2, 64);
        EXPECT_EQ(plugin.process(64, b.inPtrs, b.outPtrs),
                  withTail ? CLAP_PROCESS_TAIL : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    }
}

// The host's trackChannels setting decides the plug-in's configuration. There is always one input
// and one output port; 1 channel gives a "mono" port type and 2 give "stereo".
TEST(HostTovik, TrackChannelsChooseTheConfiguration) {
    for (const int channels : {1, 2}) {
        HostConfig config;
        config.trackChannels = channels;
        PluginInstance plugin(module(), config);
        ASSERT_TRUE(plugin.init());
        const auto in = plugin.audioPorts(true);
        const auto out = plugin.audioPorts(false);
        ASSERT_EQ(in.size(), 1u);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(in[0].channelCount, static_cast<std::uint32_t>(channels));
        EXPECT_EQ(out[0].portType, channels == 1 ? "mono" : "stereo");
    }
}

// Exact equality shows two things. The default render compensates the plug-in's 24-frame latency
// (compare the --raw test below). Neutral settings change no bit of F64 noise at 0.9 amplitude.
TEST(HostTovik, NeutralRenderReturnsTheInputBitForBit) {
    TempDir dir;
    for (const std::size_t channels : {1u, 2u}) {
        // Neither 512 nor 37 divides 20000, so both runs end on a short block. The small block
        // also puts many block boundaries inside the file.
        for (const char* block : {"512", "37"}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, block " + block);
            const auto in = test::noise(channels, 20000, 48000, 0.9);
            cli::writeAudioFileAtomically(dir.path("in.wav"), in, cli::SampleFormat::F64, SF_FORMAT_WAV);
            const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--block", block});
            ASSERT_EQ(r.exitCode, 0) << r.stderrText;
            EXPECT_EQ(cli::readAudioFile(dir.path("out.wav")).audio.channels, in.channels);
        }
    }
}

// --raw skips the latency compensation, so the output keeps the input's length of 5000 frames. The
// first 24 frames are silent, and frame i holds input frame i-24. For example, out[24] equals
// in[0] and out[4999] equals in[4975]; the last 24 input frames fall off the end.
TEST(HostTovik, RawRenderComesOut24FramesLate) {
    TempDir dir;
    const auto in = test::noise(2, 5000, 44100, 0.5, 24);
    // The file is S24 and the samples are compared exactly with in's values, so those values must
    // survive a 24-bit round trip unchanged.
    cli::writeAudioFileAtomically(dir.path("in.wav"), in, cli::SampleFormat::S24, SF_FORMAT_WAV);
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--raw", "--realtime"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto out = cli::readAudioFile(dir.path("out.wav"));
    EXPECT_EQ(out.format, cli::SampleFormat::S24);
    ASSERT_EQ(out.audio.frames(), 5000u);
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(out.audio.channels[c][i], 0.0);
        for (std::size_t i = 24; i < 5000; ++i) ASSERT_EQ(out.audio.channels[c][i], in.channels[c][i - 24]);
    }
}

// Frame positions are in file time because the render is latency-compensated. Each frame before
// 3333 must equal the input exactly, and frame 3333 must already differ.
TEST(HostTovik, AChangeAtAFrameLeavesEverythingBeforeItUntouched) {
    TempDir dir;
    const auto in = test::noise(2, 6000, 48000, 0.5);
    cli::writeAudioFileAtomically(dir.path("in.wav"), in, cli::SampleFormat::F64, SF_FORMAT_WAV);
    const std::size_t frame = 3333;
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--at", "3333:drive=24"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto out = cli::readAudioFile(dir.path("out.wav")).audio;
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < frame; ++i) ASSERT_EQ(out.channels[c][i], in.channels[c][i]) << i;
        EXPECT_NE(out.channels[c][frame], in.channels[c][frame]);  // the drive starts gliding in at once
    }
}

// Warmth and Bite at 0 shape nothing: Drive is then a plain gain, which shows
// when it takes hold.
TEST(HostTovik, PrerollAppliesTheSettingsFromTheFirstFrame) {
    TempDir dir;
    const auto in = test::noise(2, 4800, 48000, 0.1);
    cli::writeAudioFileAtomically(dir.path("in.wav"), in, cli::SampleFormat::F64, SF_FORMAT_WAV);
    // 18 dB as a linear factor is 10^(18/20) ≈ 7.943, so an input sample of 0.1 should come out
    // near 0.794.
    const double gain = std::pow(10.0, 18.0 / 20.0);
    auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", "drive=18"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    auto out = cli::readAudioFile(dir.path("out.wav")).audio;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < in.frames(); ++i) {
            const double expected = in.channels[c][i] * gain;
            // The relative term allows rounding differences in the gain. The absolute 1e-15 keeps
            // an expected value of zero from demanding an exact zero.
            ASSERT_NEAR(out.channels[c][i], expected, 1e-12 * std::abs(expected) + 1e-15) << "frame " << i;
        }

    // The plug-in starts at its settings, and silence leaves its filters at rest: without the
    // preroll the samples are the same.
    r = tovik({"render", dir.path("in.wav"), dir.path("direct.wav"), "--set", "drive=18", "--no-preroll"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(cli::readAudioFile(dir.path("direct.wav")).audio.channels, out.channels);
}

// The preroll is silence the plug-in hears before the file and nothing else:
// the render equals the end of a --no-preroll render of that silence and the
// file. Two more seconds of silence change nothing either: the smoothing has
// settled. (A glide to exactly zero, Mix 0 % or Active off, creeps on below
// 1e-21 of its step, so such settings are left out of the second comparison.)
TEST(HostTovik, PrerolledRenderIsTheTailOfARenderAfterSilence) {
    // In each case the file is rendered once with the preroll. It is then rendered with
    // --no-preroll after silence of one and of three preroll lengths; that silence is cut off and
    // the rest must match exactly.
    TempDir dir;
    const auto in = test::noise(2, 6000, 48000, 0.5);
    cli::writeAudioFileAtomically(dir.path("in.wav"), in, cli::SampleFormat::F64, SF_FORMAT_WAV);
    const struct {
        std::uint32_t block;
        std::vector<std::string> args;
        std::uint64_t atFrame;  // 0: no --at
        const char* at;
    } cases[] = {
        {512, {"--set", "drive=18", "--set", "warmth=60", "--set", "bite=40", "--set", "mix=70"}, 0, ""},
        {100,
         {"--set", "drive=12", "--set", "color=-50", "--set", "bass-protect=50", "--set", "quality=high", "--set",
          "auto=on", "--set", "output=-6"},
         2000,
         "drive=3"},
        {37, {"--raw", "--realtime", "--set", "drive=10", "--set", "warmth=30"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + " " + c.args[1]);
        auto render = [&](const std::string& input, std::uint64_t shift, bool preroll) {
            std::vector<std::string> args{"render", input, dir.path("out.wav"), "--block", std::to_string(c.block)};
            args.insert(args.end(), c.args.begin(), c.args.end());
            // The --at frame moves with the added silence, so the change lands on the same input
            // sample in both renders: frame 2000 becomes 2000 plus the silence length.
            if (c.atFrame != 0) args.insert(args.end(), {"--at", std::to_string(c.atFrame + shift) + ":" + c.at});
            if (!preroll) args.push_back("--no-preroll");
            const auto r = tovik(args);
            EXPECT_EQ(r.exitCode, 0) << r.stderrText;
            return cli::readAudioFile(dir.path("out.wav")).audio.channels;
        };
        const auto prerolled = render(dir.path("in.wav"), 0, true);
        // The preroll length depends on the block size, so each case computes its own and pads the
        // file to match.
        const std::uint64_t preroll = cli::prerollFrames(48000, c.block);
        for (const std::uint64_t silence : {preroll, 3 * preroll}) {
            auto longer = in;
            for (auto& ch : longer.channels) ch.insert(ch.begin(), silence, 0.0);
            cli::writeAudioFileAtomically(dir.path("long.wav"), longer, cli::SampleFormat::F64, SF_FORMAT_WAV);
            auto tail = render(dir.path("long.wav"), silence, false);
            // Output length equals input length, so removing the first `silence` frames leaves
            // exactly the part that lines up with the original file. The --raw case is delayed by
            // 24 frames in both renders, so it lines up as well.
            for (auto& ch : tail) ch.erase(ch.begin(), ch.begin() + static_cast<std::ptrdiff_t>(silence));
            EXPECT_EQ(prerolled, tail) << silence << " frames of silence";
        }
    }
}

// Parameter names are matched without regard to case (DRIVE, Quality). Values may carry a unit
// ("-6 dB") or be display texts (on, high). The saved state is 80 bytes, ten doubles.
TEST(HostTovik, ValuesInPlainUnitsAndDisplayTextsReachThePlugin) {
    TempDir dir;
    cli::writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 256, 48000, 0.5), cli::SampleFormat::F32,
                                  SF_FORMAT_WAV);
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", "DRIVE=12", "--set",
                          "bass-protect=40", "--set", "color=-50", "--set", "output=-6 dB", "--set", "auto=on",
                          "--set", "active=0", "--set", "Quality=high", "--save-state", dir.path("state.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto bytes = cli::readBytes(dir.path("state.bin"));
    ASSERT_EQ(bytes.size(), 80u);
    double values[10];
    std::memcpy(values, bytes.data(), sizeof(values));  // little-endian doubles, as this machine
    // The fields holding 12, -50, 40 and -6 show drive, color, bass-protect and output stored at
    // positions 0, 3, 4 and 6. active=0 gives field 8 its zero, and on and high are each stored as
    // 1.
    const double expected[10] = {12.0, 0.0, 0.0, -50.0, 40.0, 100.0, -6.0, 1.0, 0.0, 1.0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(values[i], expected[i]) << "parameter " << i;
}

// A value the tool accepts means to the plug-in what it means to the tool; a typed negative
// zero is stored as zero.
TEST(HostTovik, ValuesAreReadAsThePluginReadsThem) {
    TempDir dir;
    cli::writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 256, 48000, 0.5), cli::SampleFormat::F32,
                                  SF_FORMAT_WAV);
    // Each of these could pass a C number parser (hex, inf, or an overflow to infinity), but the
    // tool must refuse it with exit code 2 and an error that mentions the value.
    for (const char* value : {"drive=0x10", "drive=0x10 dB", "drive=inf", "drive=1e999"}) {
        const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", value});
        EXPECT_EQ(r.exitCode, 2) << value;
        EXPECT_NE(r.stderrText.find("value"), std::string::npos) << r.stderrText;
    }
    const auto r = tovik({"render", dir.path("in.wav"), dir.path("out.wav"), "--set", "drive=-0", "--set",
                          "quality=-0", "--set", "auto=-0", "--set", "output=+1.5", "--save-state",
                          dir.path("state.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto bytes = cli::readBytes(dir.path("state.bin"));
    ASSERT_EQ(bytes.size(), 80u);
    // Bytes are compared instead of doubles because -0.0 == 0.0 holds as doubles. A stored
    // negative zero would show up as a set sign bit in the last byte of a little-endian double.
    for (const int field : {0, 7, 9})
        for (int b = 0; b < 8; ++b) EXPECT_EQ(bytes[field * 8 + b], 0) << "field " << field << " byte " << b;
    double output = 0.0;
    // Byte 48 starts field 6 (6 × 8), where output is stored, so the leading plus must have been
    // accepted.
    std::memcpy(&output, bytes.data() + 48, sizeof output);
    EXPECT_EQ(output, 1.5);
}

TEST(HostTovik, InfoAndDemo) {
    // Each expected string is searched for anywhere in standard output, so the order of the info
    // lines and the text around them may change freely.
    const auto info = tovik({"info"});
    ASSERT_EQ(info.exitCode, 0) << info.stderrText;
    for (const char* expected : {"org.Velmora.Tovik", "\"Bass Protect\"", "default 0.666667 (0.00 dB)", "Standard",
                                 "\"1-1\"", "\"2-2\"", "latency:     24 samples", "tail:        0 samples",
                                 "clap.audio-ports-config", "vector path: "})
        EXPECT_NE(info.stdoutText.find(expected), std::string::npos) << expected << "\n" << info.stdoutText;

    // A folder holding driven.wav without the .tovik-demo marker must be refused with exit code 2
    // and left exactly as it was. A folder with the marker counts as an earlier demo's, and its
    // files are overwritten.
    TempDir dir;
    // A file of the demo's names that an earlier demo did not write stops it; its own it replaces.
    std::filesystem::create_directories(dir.path("mine"));
    cli::writeBytesAtomically(dir.path("mine/driven.wav"), {'m', 'i', 'n', 'e'});
    const auto refused = tovik({"demo", dir.path("mine")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.stderrText.find("already holds driven.wav, not from an earlier demo"), std::string::npos)
        << refused.stderrText;
    EXPECT_EQ(cli::readBytes(dir.path("mine/driven.wav")), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
    // One entry left means the refused demo wrote neither its marker nor any partial output.
    EXPECT_EQ(test::TempDir::entriesOf(dir.path("mine")).size(), 1u);
    std::filesystem::create_directories(dir.path("demo"));
    cli::writeBytesAtomically(dir.path("demo/.tovik-demo"), {});
    cli::writeBytesAtomically(dir.path("demo/neutral.wav"), {'o', 'l', 'd'});
    const auto demo = tovik({"demo", dir.path("demo")});
    ASSERT_EQ(demo.exitCode, 0) << demo.stderrText;
    EXPECT_NE(demo.stdoutText.find("driven-high"), std::string::npos) << demo.stdoutText;
    // Neutral settings give the signal back, compensated for the latency.
    EXPECT_EQ(cli::readAudioFile(dir.path("demo/neutral.wav")).audio.channels,
              cli::readAudioFile(dir.path("demo/input.wav")).audio.channels);
}

// Every vector path, and the C library's variants for CPUs without AVX2 and FMA, give the
// same file as the default path: the engine's arithmetic does not depend on the CPU.
TEST(HostTovik, EveryVectorPathAndCpuVariantRendersTheSameFile) {
    // Quality switches at frame 9000, which is on a 300-frame block boundary (30 × 300), and at
    // frame 17000, which falls inside a block (56.67 × 300). Both kinds of change are covered.
    TempDir dir;
    cli::writeAudioFileAtomically(dir.path("in.wav"), test::noise(2, 24000, 48000, 0.9), cli::SampleFormat::F64,
                                  SF_FORMAT_WAV);
    const std::vector<std::string> render{"render", dir.path("in.wav"), dir.path("default.wav"), "--format", "f64",
                                          "--set", "drive=18", "--set", "warmth=70", "--set", "bite=60",
                                          "--set", "quality=High", "--at", "9000:quality=Standard",
                                          "--at", "17000:quality=High", "--block", "300"};
    auto r = tovik(render);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    const auto expected = fileBytes(dir.path("default.wav"));
    // The sample data alone is 24000 frames × 2 channels × 8 bytes = 384000 bytes, so an empty or
    // truncated read cannot pass the comparison.
    ASSERT_GT(expected.size(), 24000u * 2 * 8);
    // Each variant sets a single variable. The GLIBC_TUNABLES entry hides AVX2, FMA and AVX512F
    // from glibc, so its math routines take their fallback variants.
    const std::vector<std::vector<std::string>> variants{
        {"TOVIK_VECTOR_PATH=scalar"}, {"TOVIK_VECTOR_PATH=sse2"}, {"TOVIK_VECTOR_PATH=avx2"},
        {"TOVIK_VECTOR_PATH=avx512"}, {"GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX512F"}};
    for (const auto& variables : variants) {
        SCOPED_TRACE(variables[0]);
        auto args = render;
        // Only the output path, argument 2 after "render" and the input, changes; every other
        // argument stays identical.
        args[2] = dir.path("variant.wav");
        r = tovikWith(variables, args);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        // Comparing with == inside EXPECT_TRUE keeps a failure from printing two files of several
        // hundred kilobytes.
        EXPECT_TRUE(fileBytes(dir.path("variant.wav")) == expected);
    }
}

TEST(HostTovik, InfoNamesTheVectorPathTheEngineRuns) {
    const auto sse2 = tovikWith({"TOVIK_VECTOR_PATH=sse2"}, {"info"});
    ASSERT_EQ(sse2.exitCode, 0) << sse2.stderrText;
    // The trailing space keeps "sse2" from matching as the prefix of a longer path name.
    EXPECT_NE(sse2.stdoutText.find("vector path: sse2 "), std::string::npos) << sse2.stdoutText;
    const auto scalar = tovikWith({"TOVIK_VECTOR_PATH=scalar"}, {"info"});
    EXPECT_NE(scalar.stdoutText.find("vector path: scalar "), std::string::npos) << scalar.stdoutText;
    // A name the tool does not know leaves the default, as no variable does.
    const auto unknown = tovikWith({"TOVIK_VECTOR_PATH=fastest"}, {"info"});
    const auto unset = tovik({"info"});
    // Extracts the text from "vector path: " to the end of that line, or to the end of the output
    // if no newline follows. It returns empty if the label is missing.
    const auto line = [](const std::string& text) {
        const auto at = text.find("vector path: ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    // The unset line must be non-empty; otherwise two missing lines would compare equal and the
    // check would prove nothing.
    EXPECT_FALSE(line(unset.stdoutText).empty());
    EXPECT_EQ(line(unknown.stdoutText), line(unset.stdoutText));
}

// Two renders of the same input are the same file, even a second apart: nothing in the
// file records when it was written (libsndfile's PEAK chunk would).
TEST(HostTovik, TheSameRenderIsTheSameFileLater) {
    TempDir dir;
    cli::writeAudioFileAtomically(dir.path("in.wav"), test::noise(2, 4800, 48000, 0.9), cli::SampleFormat::F64,
                                  SF_FORMAT_WAV);
    for (const char* name : {"out.wav", "out.aiff"}) {
        SCOPED_TRACE(name);
        for (const char* format : {"f32", "f64"}) {
            // An ASSERT inside this lambda leaves only the lambda, so the test still reaches the
            // byte comparison, which then fails on the missing file.
            const auto render = [&](const std::string& out) {
                const auto r = tovik({"render", dir.path("in.wav"), out, "--format", format, "--set", "drive=6"});
                ASSERT_EQ(r.exitCode, 0) << r.stderrText;
            };
            render(dir.path(std::string("first-") + name));
            // The second render starts in the next second of the clock (bounded wait).
            const std::time_t start = std::time(nullptr);
            // Waits at most 300 × 10 ms = 3 s for the clock's second to turn. The ASSERT below
            // ends the test if it never does.
            for (int i = 0; i < 300 && std::time(nullptr) == start; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_NE(std::time(nullptr), start);
            render(dir.path(std::string("second-") + name));
            EXPECT_TRUE(fileBytes(dir.path(std::string("first-") + name)) ==
                        fileBytes(dir.path(std::string("second-") + name)))
                << format;
        }
    }
}

// A plug-in file cut short (a half-finished copy) is refused before the loader maps it, named
// or found through CLAP_PATH; a folder or a device says what it is.
TEST(HostTovik, ADamagedPluginFileIsRefusedNotLoaded) {
    // HOME points to an empty folder, and the tool runs from a copy in bin, so the search through
    // CLAP_PATH can only reach the cut file in found.
    TempDir dir;
    std::filesystem::create_directories(dir.path("bin"));
    std::filesystem::create_directories(dir.path("home"));
    std::filesystem::create_directories(dir.path("found"));
    // The tool alone in a folder, so that it does not find the build's Tovik.clap beside itself.
    std::filesystem::copy_file(TOVIK_TOOL_PATH, dir.path("bin/tovik"));
    std::filesystem::permissions(dir.path("bin/tovik"), std::filesystem::perms::owner_all);
    std::ifstream in(TOVIK_PLUGIN_PATH, std::ios::binary);
    const std::vector<char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // At more than 200 KiB, the cuts come out distinct and ascending: half the file is at least
    // 100 KiB, above 4096, and size minus 100 KiB is above half.
    ASSERT_GT(whole.size(), 200u * 1024);
    for (const std::size_t cut : {std::size_t{1000}, std::size_t{4096}, whole.size() / 2, whole.size() - 100 * 1024,
                                  whole.size() - 1}) {
        SCOPED_TRACE(cut);
        for (const std::string& path : {dir.path("cut.clap"), dir.path("found/Tovik.clap")})
            std::ofstream(path, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(cut));
        const auto named = test::runProgram(TOVIK_TOOL_PATH, {"--version", "--plugin", dir.path("cut.clap")});
        const auto found = test::runProgram(dir.path("bin/tovik"), {"info"},
                                            {"CLAP_PATH=" + dir.path("found"), "HOME=" + dir.path("home")});
        for (const auto* r : {&named, &found}) {
            EXPECT_EQ(r->exitCode, 2);
            EXPECT_NE(r->stderrText.find("the file is damaged or incomplete"), std::string::npos) << r->stderrText;
        }
    }
    // A folder and a device node must each be refused with exit code 2 and a message naming what
    // the path is.
    const auto folder = test::runProgram(TOVIK_TOOL_PATH, {"info", "--plugin", dir.path("found")});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_NE(folder.stderrText.find("is a folder, not a plug-in file"), std::string::npos) << folder.stderrText;
    const auto device = test::runProgram(TOVIK_TOOL_PATH, {"info", "--plugin", "/dev/null"});
    EXPECT_EQ(device.exitCode, 2);
    EXPECT_NE(device.stderrText.find("is a device"), std::string::npos) << device.stderrText;
}

// A state of the right length whose values are not numbers is refused, not applied.
TEST(HostTovik, AStateWithValuesThatAreNotFiniteIsRefused) {
    TempDir dir;
    cli::writeAudioFileAtomically(dir.path("in.wav"), test::noise(1, 500, 48000, 0.5), cli::SampleFormat::F32,
                                  SF_FORMAT_WAV);
    // A state saved from a real render gives 80 bytes of the right layout; only one field is then
    // spoiled.
    auto r = tovik({"render", dir.path("in.wav"), dir.path("a.wav"), "--save-state", dir.path("s.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    auto bytes = cli::readBytes(dir.path("s.bin"));
    ASSERT_EQ(bytes.size(), 80u);
    const double nan = std::nan("");
    // Bytes 8 to 15 are field 1, overwritten with a NaN so the length stays valid and only the
    // value is wrong.
    std::memcpy(bytes.data() + 8, &nan, sizeof nan);
    cli::writeBytesAtomically(dir.path("nan.bin"), bytes);
    r = tovik({"render", dir.path("in.wav"), dir.path("b.wav"), "--state", dir.path("nan.bin")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.stderrText.find("rejected the --state file"), std::string::npos) << r.stderrText;
    // No b.wav shows that the state was refused before any output file was created.
    EXPECT_FALSE(std::filesystem::exists(dir.path("b.wav")));
}

// What a command prints must arrive: into /dev/full or a closed standard output it fails.
TEST(HostTovik, APrintThatDoesNotArriveFailsTheCommand) {
    // Standard output is either /dev/full, where writes fail, or closed, where writes have no
    // descriptor. Every command must notice, exit with 2 and say so on standard error.
    TempDir dir;
    cli::writeAudioFileAtomically(dir.path("in.wav"), test::noise(2, 4800, 48000, 0.5), cli::SampleFormat::F32,
                                  SF_FORMAT_WAV);
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"--version", "--plugin", TOVIK_PLUGIN_PATH},
        {"info", "--plugin", TOVIK_PLUGIN_PATH},
        {"render", dir.path("in.wav"), dir.path("out.wav"), "--plugin", TOVIK_PLUGIN_PATH},
        {"measure", "--json", "--plugin", TOVIK_PLUGIN_PATH},
    };
    for (const char* redirect : {">/dev/full", ">&-"}) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(redirect) + " " + command.front());
            // With sh -c, the word after the script becomes $0 and the rest become $@. exec
            // replaces the shell, so the exit code is the tool's own.
            std::vector<std::string> args = {"-c", std::string("exec \"$0\" \"$@\" ") + redirect, TOVIK_TOOL_PATH};
            args.insert(args.end(), command.begin(), command.end());
            const auto r = test::runProgram("/bin/sh", args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_NE(r.stderrText.find("tovik: cannot write to the standard output"), std::string::npos)
                << r.stderrText;
        }
    }
    // The render's file itself is whole: nothing printed went into it.
    EXPECT_EQ(cli::readAudioFile(dir.path("out.wav")).audio.frames(), 4800u);
}

}  // namespace
}  // namespace tovik
