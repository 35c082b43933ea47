// One audio callback of `tovik editor`: the demo signal looped through Tovik (stereo, 48 kHz,
// Quality High and Standard) into the output's float buffers. `rt_share` is the callback's
// time over the block's duration: the part of the audio thread's budget it uses.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/cli/demo_signal.h"
#include "host/cli/live_player.h"
#include "host/cli/render.h"
#include "host/lib/plugin_instance.h"

namespace {

constexpr double kRate = 48000.0;

void BM_LiveCallback(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    const bool high = state.range(1) != 0;
    const tovik::host::PluginModule module(TOVIK_PLUGIN_PATH);
    tovik::host::PluginInstance plugin(module);
    if (!plugin.init()) {
        state.SkipWithError("the plug-in failed to initialise");
        return;
    }
    tovik::cli::applyStartSettings(plugin,
                                   {{"drive", "12"}, {"warmth", "60"}, {"bite", "40"}, {"color", "30"},
                                    {"bass-protect", "50"}, {"quality", high ? "High" : "Standard"}},
                                   std::nullopt);
    if (!plugin.activate(kRate, 1, frames)) {
        state.SkipWithError("the plug-in refused to activate");
        return;
    }
    const tovik::cli::AudioData loop = tovik::cli::synthesizeDemoSignal(static_cast<int>(kRate));
    tovik::cli::LivePlayer player(plugin, loop, frames);
    std::vector<float> left(frames), right(frames);
    float* out[] = {left.data(), right.data()};
    for (int i = 0; i < 64; ++i) player.render(frames, out);  // past the start and the silence
    for (auto _ : state) {
        player.render(frames, out);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    const double blockSeconds = frames / kRate;
    state.counters["rt_share"] = benchmark::Counter(double(state.iterations()) * blockSeconds,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    plugin.stopProcessing();
}

}  // namespace

BENCHMARK(BM_LiveCallback)->ArgsProduct({{256, 1024}, {1, 0}})->ArgNames({"frames", "high"})->Unit(benchmark::kMicrosecond);
