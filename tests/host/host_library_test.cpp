// The host library against the probe plug-in, which reports what its host
// told it: thread answers, timers, callbacks, track channels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <thread>
#include <vector>

#include "host/lib/plugin_instance.h"
#include "probe_plugin.h"

namespace tovik::host {
namespace {

// Fetches the probe's own report extension through the loaded plug-in and returns the report it
// hands out. Tests call this again after each step rather than holding on to an earlier result.
const ProbeReport& report(const PluginInstance& plugin) {
    const auto* ext = plugin.extension<ProbeReportExtension>(kProbeReportExt);
    EXPECT_NE(ext, nullptr);
    return *ext->get(plugin.clap());
}

// Owns per-channel input and output buffers plus the pointer arrays that process takes. The
// pointers are taken after the vectors are sized, and the vectors are never resized afterwards.
// Input sample i is (i + 1)/1024, which is nonzero, distinct and exact in a float.
struct Block {
    std::vector<std::vector<double>> in, out;
    std::vector<double*> inPtrs, outPtrs;
    Block(std::size_t channels, std::size_t frames)
        : in(channels, std::vector<double>(frames)), out(channels, std::vector<double>(frames)) {
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t i = 0; i < frames; ++i) in[c][i] = static_cast<double>(i + 1) / 1024.0;
            inPtrs.push_back(in[c].data());
            outPtrs.push_back(out[c].data());
        }
    }
};

TEST(HostLibrary, ThreadCheckAnswersTruthfully) {
    PluginModule module(PROBE_PLUGIN_PATH);
    PluginInstance plugin(module);
    ASSERT_TRUE(plugin.init());
    ASSERT_TRUE(plugin.activate(48000, 1, 64));
    // Processing is started after init and activate, before any process call.
    ASSERT_TRUE(plugin.startProcessing());
    Block block(2, 64);
    // The probe counts each call and the thread it ran on, so three calls must all be seen on the
    // audio thread.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plugin.process(64, block.inPtrs, block.outPtrs), CLAP_PROCESS_CONTINUE);
    const auto& r = report(plugin);
    EXPECT_EQ(r.initOnMainThread, 1);
    EXPECT_EQ(r.processCalls, 3);
    EXPECT_EQ(r.processOnAudioThread, 3);
    EXPECT_EQ(r.processOnMainThread, 0);
    // The host itself recorded no thread-rule breaches during these calls.
    EXPECT_TRUE(plugin.host().calls().threadViolations.empty());
}

TEST(HostLibrary, WithoutThreadCheckThePluginLearnsNothing) {
    PluginModule module(PROBE_PLUGIN_PATH);
    // Without thread-check the probe has no way to ask which thread it is on, so both counters
    // stay 0 even though init did run on the main thread.
    PluginInstance plugin(module, HostConfig{}.without("clap.thread-check"));
    ASSERT_TRUE(plugin.init());
    ASSERT_TRUE(plugin.activate(48000, 1, 64));
    Block block(2, 64);
    plugin.process(64, block.inPtrs, block.outPtrs);
    EXPECT_EQ(report(plugin).initOnMainThread, 0);
    EXPECT_EQ(report(plugin).processOnAudioThread, 0);
}

TEST(HostLibrary, RecordsLogCallbacksAndTimers) {
    PluginModule module(PROBE_PLUGIN_PATH);
    PluginInstance plugin(module);
    ASSERT_TRUE(plugin.init());
    // auto takes a copy, so later activity does not change what this test inspects.
    const auto calls = plugin.host().calls();
    ASSERT_EQ(calls.log.size(), 1u);
    EXPECT_EQ(calls.log[0].severity, CLAP_LOG_INFO);
    EXPECT_EQ(calls.log[0].message, "probe initialised");
    EXPECT_EQ(calls.callbackRequests, 1);
    ASSERT_EQ(plugin.host().timers().size(), 1u);
    EXPECT_EQ(plugin.host().timers()[0].periodMs, 20u);

    EXPECT_EQ(report(plugin).mainThreadCallbacks, 0);  // nothing runs until pumped
    EXPECT_TRUE(plugin.pumpCallback());
    // One request_callback allows exactly one pump; the second pump finds nothing to run and
    // returns false.
    EXPECT_FALSE(plugin.pumpCallback());  // one request, one call
    EXPECT_EQ(report(plugin).mainThreadCallbacks, 1);
    // Two pumps in immediate succession both fire the timer, so pumping does not wait out the 20
    // ms period.
    EXPECT_EQ(plugin.pumpTimers(), 1);
    EXPECT_EQ(plugin.pumpTimers(), 1);
    EXPECT_EQ(report(plugin).timerTicks, 2);
}

TEST(HostLibrary, RegisteredFdsReachThePluginWhenReady) {
    PluginModule module(PROBE_PLUGIN_PATH);
    PluginInstance plugin(module);
    ASSERT_TRUE(plugin.init());
    // At init the probe registers one fd and reports the write end of the same pipe.
    ASSERT_EQ(plugin.host().fds().size(), 1u);
    const int writeFd = report(plugin).pipeWriteFd;
    ASSERT_GE(writeFd, 0);
    EXPECT_EQ(plugin.host().pumpFds(), 0);  // nothing to read yet
    // One written byte makes the fd readable. pumpFds returns how many it served, and the probe
    // reads the byte, so the next pump finds nothing.
    ASSERT_EQ(write(writeFd, "x", 1), 1);
    EXPECT_EQ(plugin.host().pumpFds(), 1);
    EXPECT_EQ(report(plugin).fdReads, 1);
    EXPECT_EQ(plugin.host().pumpFds(), 0);  // drained
}

TEST(HostLibrary, DestroyUnregistersTimers) {
    PluginModule module(PROBE_PLUGIN_PATH);
    auto plugin = std::make_unique<PluginInstance>(module);
    ASSERT_TRUE(plugin->init());
    // destroy is called explicitly, so the host can still be inspected afterwards.
    plugin->destroy();
    EXPECT_TRUE(plugin->host().timers().empty());
    EXPECT_EQ(plugin->host().calls().timerUnregistrations, 1);
    // With the plug-in gone and its timer unregistered, pumping has nothing to call.
    EXPECT_EQ(plugin->pumpTimers(), 0);  // no plug-in left to call
    EXPECT_TRUE(plugin->host().fds().empty());
}

// Every case builds its own instance from the one module. without removes a whole extension, while
// withoutFunction keeps the extension but drops one named function. The probe tries to log,
// request a callback and register a timer at init, and each switch suppresses only what it names.
TEST(HostLibrary, SwitchesLeaveOutExtensionsAndFunctions) {
    PluginModule module(PROBE_PLUGIN_PATH);
    const struct {
        const char* what;
        HostConfig config;
        bool logged, callbackRecorded, timerRegistered;
    } cases[] = {
        {"complete", HostConfig{}, true, true, true},
        {"no log", HostConfig{}.without("clap.log"), false, true, true},
        {"log without its function", HostConfig{}.withoutFunction("clap.log", "log"), false, true, true},
        {"no request_callback", HostConfig{}.withoutFunction("host", "request_callback"), true, false, true},
        {"no timer-support", HostConfig{}.without("clap.timer-support"), true, true, false},
        {"no register_timer", HostConfig{}.withoutFunction("clap.timer-support", "register_timer"), true, true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginInstance plugin(module, c.config);
        ASSERT_TRUE(plugin.init());
        const auto calls = plugin.host().calls();
        EXPECT_EQ(!calls.log.empty(), c.logged);
        // Exactly one request is expected when request_callback is present.
        EXPECT_EQ(calls.callbackRequests == 1, c.callbackRecorded);
        EXPECT_EQ(plugin.host().timers().size() == 1, c.timerRegistered);
    }
}

TEST(HostLibrary, MisspeltSwitchesAreRejected) {
    EXPECT_THROW(HostConfig{}.without("clap.lag"), std::invalid_argument);
    EXPECT_THROW(HostConfig{}.withoutFunction("clap.latency", "chnaged"), std::invalid_argument);
    // "host" is accepted as the first argument of withoutFunction but is rejected by without.
    EXPECT_THROW(HostConfig{}.without("host"), std::invalid_argument);
}

// trackChannels reaches the probe only through track-info's get. When that extension or that
// function is removed, the probe reports 2 channels, as the stereo case does.
TEST(HostLibrary, TrackInfoChoosesTheChannelCount) {
    PluginModule module(PROBE_PLUGIN_PATH);
    const struct {
        const char* what;
        HostConfig config;
        std::uint32_t channels;
    } cases[] = {
        {"mono track", [] { HostConfig c; c.trackChannels = 1; return c; }(), 1},
        {"stereo track", HostConfig{}, 2},
        {"mono track, no track-info", [] { HostConfig c; c.trackChannels = 1; return c.without("clap.track-info/1"); }(), 2},
        {"mono track, get missing", [] { HostConfig c; c.trackChannels = 1; return c.withoutFunction("clap.track-info/1", "get"); }(), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PluginInstance plugin(module, c.config);
        ASSERT_TRUE(plugin.init());
        EXPECT_EQ(report(plugin).channels, c.channels);
        ASSERT_EQ(plugin.audioPorts(true).size(), 1u);
        EXPECT_EQ(plugin.audioPorts(true)[0].channelCount, c.channels);
    }
}

// Two instances of the same module take identical input, one through 64-bit buffers and one
// through 32-bit buffers. Their outputs must match sample by sample.
TEST(HostLibrary, SixtyFourAndThirtyTwoBitBuffersCarryTheSameAudio) {
    PluginModule module(PROBE_PLUGIN_PATH);
    PluginInstance p64(module), p32(module);
    for (auto* p : {&p64, &p32}) {
        ASSERT_TRUE(p->init());
        ASSERT_TRUE(p->activate(48000, 1, 256));
    }
    Block block(2, 256);
    std::vector<std::vector<float>> in32(2), out32(2, std::vector<float>(256));
    std::vector<float*> in32p, out32p;
    for (int c = 0; c < 2; ++c) {
        in32[c].assign(block.in[c].begin(), block.in[c].end());  // exact: k/1024 fits a float
        in32p.push_back(in32[c].data());
        out32p.push_back(out32[c].data());
    }
    p64.process(256, block.inPtrs, block.outPtrs);
    p32.process32(256, in32p, out32p);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i) ASSERT_EQ(static_cast<double>(out32[c][i]), block.out[c][i]);
    // Output sample 24 equals input sample 0, so the probe delays its input by 24 frames.
    EXPECT_EQ(block.out[0][24], block.in[0][0]);  // and it really went through the delay
}

TEST(HostLibrary, StateStreamsInPiecesAndReportsErrors) {
    PluginModule module(PROBE_PLUGIN_PATH);
    PluginInstance plugin(module);
    ASSERT_TRUE(plugin.init());
    InputEventList events;
    // The arguments are time 0, parameter 0 and value 0.25, in the same order as the 5, 3, 0.75
    // used further down. flushParams applies them without running process.
    events.addParamValue(0, 0, 0.25);
    OutputEventList out;
    ASSERT_TRUE(plugin.flushParams(events, out));
    // The probe writes its state in one call: a stream taking 3 bytes per
    // write makes its save fail.
    EXPECT_FALSE(plugin.saveState(3).has_value());
    const auto saved = plugin.saveState();
    ASSERT_TRUE(saved.has_value());
    // An unrestricted save gives the probe's full 16-byte state.
    EXPECT_EQ(saved->size(), 16u);

    PluginInstance other(module);
    ASSERT_TRUE(other.init());
    // The probe reads its state in one call: a host handing out less fails it.
    EXPECT_FALSE(other.loadState(*saved, {5, std::nullopt}));
    EXPECT_FALSE(other.loadState(*saved, {0, 8}));
    // Both restricted loads fail, and only the unrestricted load restores the value 0.25.
    EXPECT_TRUE(other.loadState(*saved));
    EXPECT_EQ(other.paramValue(0), 0.25);
}

TEST(HostLibrary, EventListsKeepOrderAndRawRecords) {
    InputEventList list;
    list.addGestureBegin(0, 3);
    list.addParamValue(5, 3, 0.75);
    // A header the list has no helper for, with space id 42. addRaw stores it as it is.
    clap_event_header_t foreign{sizeof(clap_event_header_t), 7, 42, 1, 0};
    list.addRaw(&foreign);
    list.addGestureEnd(9, 3);
    // The original is cleared after copying, so reading through the copy shows the copy holds its
    // own records rather than pointing into the original.
    const InputEventList copy = list;  // a copy must serve its own records
    list.clear();
    const clap_input_events_t* c = copy.clap();
    ASSERT_EQ(c->size(c), 4u);
    EXPECT_EQ(c->get(c, 0)->type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    const auto* value = reinterpret_cast<const clap_event_param_value_t*>(c->get(c, 1));
    EXPECT_EQ(value->header.time, 5u);
    EXPECT_EQ(value->param_id, 3u);
    EXPECT_EQ(value->value, 0.75);
    // addParamValue fills in note_id -1, CLAP's wildcard for an event that applies to no
    // particular note.
    EXPECT_EQ(value->note_id, -1);
    EXPECT_EQ(c->get(c, 2)->space_id, 42);
    EXPECT_EQ(c->get(c, 3)->type, CLAP_EVENT_PARAM_GESTURE_END);
    // An index past the last record returns null.
    EXPECT_EQ(c->get(c, 4), nullptr);

    // The capacity is 2. The third push is refused and counted. Gesture events are kept with their
    // parameter id, and value events are kept with their value.
    OutputEventList out(2);
    const clap_output_events_t* o = out.clap();
    EXPECT_TRUE(o->try_push(o, c->get(c, 0)));
    EXPECT_TRUE(o->try_push(o, c->get(c, 1)));
    EXPECT_FALSE(o->try_push(o, c->get(c, 3)));  // full
    ASSERT_EQ(out.events().size(), 2u);
    EXPECT_EQ(out.events()[0].paramId, 3u);
    EXPECT_EQ(out.events()[1].value, 0.75);
    EXPECT_EQ(out.refused(), 1u);
}

// The plug-in closing its editor (gui closed, or request_hide) reaches the host's window on
// the main thread; from another thread it is only recorded.
TEST(HostLibrary, ThePlugInAskingToCloseReachesTheCloseHandler) {
    // A bare Host with no plug-in loaded; its gui extension is fetched through the clap_host_t,
    // the same way a plug-in would.
    Host host(HostConfig{});
    const clap_host_t* h = host.clap();
    const auto* gui = static_cast<const clap_host_gui_t*>(h->get_extension(h, CLAP_EXT_GUI));
    ASSERT_NE(gui, nullptr);
    int closes = 0;
    // With no close handler set, request_hide returns false, but it still counts as one of the two
    // hide requests checked at the end.
    EXPECT_FALSE(gui->request_hide(h));  // no window to close yet
    host.setCloseHandler([&] { ++closes; });
    gui->closed(h, false);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(gui->request_hide(h));
    EXPECT_EQ(closes, 2);
    // Called from another thread, closed is recorded in guiClosed but the handler is not run.
    std::thread([&] { gui->closed(h, true); }).join();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(host.calls().guiClosed, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.calls().guiHideRequests, 2);
}

TEST(HostLibrary, LoadingFailuresAreOneLineErrors) {
    EXPECT_THROW(PluginModule("/nonexistent/x.clap"), HostError);
    // mkstemp replaces the X's to create a unique file, which is then filled with four bytes that
    // are not a shared library.
    char garbage[] = "/tmp/tovik-not-a-plugin-XXXXXX";
    const int fd = mkstemp(garbage);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "nope", 4), 4);
    close(fd);
    EXPECT_THROW(PluginModule{garbage}, HostError);  // not a shared library
    unlink(garbage);
}

}  // namespace
}  // namespace tovik::host
