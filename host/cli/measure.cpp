#include "host/cli/measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "host/cli/audio_file.h"
#include "host/cli/measure_report.h"
#include "host/cli/param_values.h"
#include "host/cli/render.h"
#include "host/lib/plugin_instance.h"

namespace tovik::cli {
namespace {

// A single tone settles for a full second: the plug-in's 5 Hz DC blocker (time constant 32 ms)
// then holds less than 1e-13 of any start-up offset. In a sweep each step follows a close
// neighbour, so half a second is enough there.
constexpr double kToneSettleSeconds = 1.0;
constexpr double kSweepSettleSeconds = 0.5;
constexpr std::size_t kImpulseFrames = 4096;
// A latency-compensated output frame depends on the input up to 24 frames later (the
// oversampling filters' half length); the tone goes on well past that.
constexpr std::uint64_t kTailFrames = 64;

// The first tone of a render starts from silence and settles fully.
double settleFor(const std::vector<TonePlan>& before) {
    return before.empty() ? kToneSettleSeconds : kSweepSettleSeconds;
}

MeasureSettings settingsOf(const MeasureCommand& cmd) {
    MeasureSettings s;
    s.sets = cmd.sets;
    if (!cmd.stateIn.empty()) s.state = readBytes(cmd.stateIn);
    s.sampleRate = cmd.sampleRate;
    return s;
}

RenderSetup renderSetup(const MeasureSettings& settings, bool raw) {
    RenderSetup setup;
    setup.sets = settings.sets;
    setup.state = settings.state;
    setup.raw = raw;
    return setup;
}

// What the state and the --set values leave away from the defaults, as the plug-in shows it.
std::vector<std::pair<std::string, std::string>> settingsInForce(const host::PluginModule& module,
                                                                 const MeasureSettings& settings) {
    host::PluginInstance plugin(module, host::HostConfig{});
    if (!plugin.init()) throw host::HostError("the plug-in failed to initialise");
    applyStartSettings(plugin, settings.sets, settings.state);
    std::vector<std::pair<std::string, std::string>> inForce;
    for (const auto& param : plugin.params()) {
        const auto value = plugin.paramValue(param.id);
        if (!value || *value == param.defaultValue) continue;
        auto text = plugin.valueToText(param.id, *value).value_or(std::to_string(*value));
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        inForce.emplace_back(normaliseParamName(param.name), text);
    }
    return inForce;
}

// Figures computed from NaN or infinity would read as a result.
void requireFinite(std::span<const double> analysed, const TonePlan& plan) {
    if (std::all_of(analysed.begin(), analysed.end(), [](double v) { return std::isfinite(v); })) return;
    throw host::HostError("the plug-in's output is not finite (NaN or infinity) where the " +
                          std::to_string(static_cast<long long>(plan.frequency)) + " Hz tone at " +
                          std::to_string(static_cast<int>(std::lround(20.0 * std::log10(plan.amplitude)))) +
                          " dBFS is analysed: no figures");
}

// Whether the rate is made of the factors 2, 3, 5 and 7 alone, as every usual rate is
// (44100 = 2^2 3^2 5^2 7^2, 48000 = 2^7 3 5^3): whole-Hz tones then share enough with it.
bool usualRate(std::uint64_t rate) {
    for (const std::uint64_t p : {2u, 3u, 5u, 7u})
        while (rate % p == 0) rate /= p;
    return rate == 1;
}

}  // namespace

TonePlan planTone(double frequency, double levelDbfs, int sampleRate, double settleSeconds) {
    TonePlan plan;
    const auto f = static_cast<std::uint64_t>(std::max(1.0, std::round(frequency)));
    const auto rate = static_cast<std::uint64_t>(sampleRate);
    const std::uint64_t g = std::gcd(f, rate);
    const std::uint64_t period = rate / g;  // frames that hold f / g whole cycles
    const std::uint64_t minimum = (rate + 9) / 10;
    const std::uint64_t periods = (minimum + period - 1) / period;
    plan.frequency = static_cast<double>(f);
    plan.amplitude = std::pow(10.0, levelDbfs / 20.0);
    plan.analysisFrames = periods * period;
    plan.cycles = periods * (f / g);
    if (plan.analysisFrames > 2 * minimum && !usualRate(rate)) {
        // At a rate with a large prime factor (383999 = 7 11 4987) whole cycles of a whole-Hz
        // tone mostly take a full second: a second more to render and a long DFT, per tone. The
        // span is then the length from 0.1 to 0.2 s whose whole cycles come nearest to f (the
        // tone moves by at most 0.05 Hz; the report gives the frequency measured).
        std::uint64_t best = minimum, bestMiss = rate;
        for (std::uint64_t n = minimum; n <= 2 * minimum; ++n) {
            const std::uint64_t r = f * n % rate, miss = std::min(r, rate - r);
            if (miss < bestMiss && (f * n + rate / 2) / rate >= 1) best = n, bestMiss = miss;
        }
        plan.analysisFrames = best;
        plan.cycles = (f * best + rate / 2) / rate;
        plan.frequency = static_cast<double>(plan.cycles) * static_cast<double>(rate) / static_cast<double>(best);
    }
    // Settling and tail need not hold whole periods (a second each at a rate that shares no factor
    // with the tone): measureTones carries the phase from one tone into the next.
    plan.settleFrames = static_cast<std::size_t>(std::ceil(settleSeconds * static_cast<double>(rate)));
    plan.tailFrames = kTailFrames;
    return plan;
}

std::vector<MeasuredTone> measureTones(const host::PluginModule& module, const MeasureSettings& settings,
                                       const std::vector<TonePlan>& tones) {
    AudioData input;
    input.sampleRate = settings.sampleRate;
    input.channels.resize(1);
    auto& x = input.channels[0];
    std::vector<MeasuredTone> measured;
    double phase = 0.0;  // in cycles: each tone starts where the one before ended, without a jump
    for (const auto& tone : tones) {
        const std::size_t frames = tone.settleFrames + tone.analysisFrames + tone.tailFrames;
        const std::size_t start = x.size();
        x.resize(start + frames);
        // The phase from whole numbers, so every analysed frame sees an exactly periodic tone.
        const auto n = static_cast<std::uint64_t>(tone.analysisFrames);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint64_t step = (static_cast<std::uint64_t>(tone.cycles) * i) % n;
            x[start + i] = tone.amplitude * std::sin(2.0 * std::numbers::pi *
                                                     (static_cast<double>(step) / static_cast<double>(n) + phase));
        }
        const std::uint64_t endStep = (static_cast<std::uint64_t>(tone.cycles) * frames) % n;
        phase = std::fmod(phase + static_cast<double>(endStep) / static_cast<double>(n), 1.0);
        measured.push_back({tone, start + tone.settleFrames, {}});
    }
    AudioData output;
    renderWithPlugin(module, input, output, renderSetup(settings, false));
    const auto& y = output.channels[0];
    for (auto& m : measured) {
        const std::span<const double> analysed(y.data() + m.startFrame, m.plan.analysisFrames);
        requireFinite(analysed, m.plan);
        m.figures = analyseTone(analysed, settings.sampleRate, m.plan.cycles, m.plan.amplitude);
    }
    return measured;
}

LatencyFigure measureLatency(const host::PluginModule& module, const MeasureSettings& settings, double amplitude) {
    AudioData input;
    input.sampleRate = settings.sampleRate;
    input.channels.assign(1, std::vector<double>(kImpulseFrames, 0.0));
    input.channels[0][0] = amplitude;
    AudioData output;
    const RenderResult result = renderWithPlugin(module, input, output, renderSetup(settings, true));
    LatencyFigure latency;
    latency.reported = result.latency;
    const auto& y = output.channels[0];
    const auto peak = std::max_element(y.begin(), y.end(),
                                       [](double a, double b) { return std::abs(a) < std::abs(b); });
    if (peak != y.end() && *peak != 0.0) latency.measured = static_cast<std::uint64_t>(peak - y.begin());
    return latency;
}

std::vector<double> sweepLevels() {
    std::vector<double> levels;
    for (int db = -60; db <= 12; ++db) levels.push_back(db);
    return levels;
}

std::vector<double> sweepFrequencies(int sampleRate) {
    // Sixth-octave steps from 20 Hz to 20 kHz, rounded to two significant digits as a musician
    // would name them (22, 25, 28 ... 1100, 1300 ... 18000, 20000).
    std::vector<double> out;
    for (int k = 0; k <= 60; ++k) {
        const double f = 20.0 * std::pow(2.0, k / 6.0);
        const double unit = std::pow(10.0, std::floor(std::log10(f)) - 1.0);
        const double named = std::round(f / unit) * unit;
        if (named < 0.5 * sampleRate && (out.empty() || named > out.back())) out.push_back(named);
    }
    return out;
}

void runMeasureCommand(const MeasureCommand& cmd, const std::string& pluginPath, std::ostream& out) {
    const MeasureSettings settings = settingsOf(cmd);
    const host::PluginModule module(pluginPath);
    MeasureReport report;
    report.sampleRate = cmd.sampleRate;
    report.stateFile = cmd.stateIn;
    report.settings = settingsInForce(module, settings);
    report.sweep = cmd.sweep;
    const double level = cmd.level.value_or(kDefaultMeasureLevel);
    const double frequency = cmd.frequency.value_or(kDefaultMeasureFrequency);
    report.latency = measureLatency(module, settings, std::pow(10.0, level / 20.0));

    std::vector<TonePlan> plans;
    switch (cmd.sweep) {
        case MeasureSweep::None:
            plans.push_back(planTone(frequency, level, cmd.sampleRate, kToneSettleSeconds));
            report.tones = measureTones(module, settings, plans);
            break;
        case MeasureSweep::Level:
            for (const double l : sweepLevels())
                plans.push_back(planTone(frequency, l, cmd.sampleRate, settleFor(plans)));
            report.tones = measureTones(module, settings, plans);
            break;
        case MeasureSweep::Freq: {
            std::vector<TonePlan> small;
            for (const double f : sweepFrequencies(cmd.sampleRate)) {
                plans.push_back(planTone(f, level, cmd.sampleRate, settleFor(plans)));
                small.push_back(planTone(f, kSmallSignalDbfs, cmd.sampleRate, settleFor(small)));
            }
            report.tones = measureTones(module, settings, plans);
            report.smallSignal = measureTones(module, settings, small);
            break;
        }
    }
    if (cmd.json)
        writeMeasureJson(report, out);
    else
        writeMeasureTable(report, out);
    // As a host compensates what the plug-in reports, a latency that is not where the impulse
    // comes out misaligns every track it is on.
    const auto& latency = report.latency;
    if (latency.measured && *latency.measured != latency.reported)
        throw host::HostError("the plug-in reports a latency of " + std::to_string(latency.reported) +
                              " samples, but an impulse comes out after " + std::to_string(*latency.measured));
}

}  // namespace tovik::cli
