// `tovik measure`: objective figures of the plug-in at given settings, from test tones rendered
// offline through the same path as `tovik render` (fresh instance, settings, pre-roll).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/measure_analysis.h"
#include "host/lib/plugin_module.h"

namespace tovik::cli {

// One steady tone: it settles for settleFrames, then analysisFrames (whole cycles) are analysed,
// then it goes on for tailFrames, so that no analysed frame sees what follows the tone.
struct TonePlan {
    double frequency = 1000.0;  // Hz, a whole number
    double amplitude = 0.25;    // peak
    std::size_t cycles = 0;     // in the analysed frames
    std::size_t settleFrames = 0;
    std::size_t analysisFrames = 0;
    std::size_t tailFrames = 0;
};

// The plan for `frequency` rounded to a whole Hz: the shortest whole number of tone periods
// of at least a tenth of a second, after at least `settleSeconds` of settling.
TonePlan planTone(double frequency, double levelDbfs, int sampleRate, double settleSeconds);

struct MeasuredTone {
    TonePlan plan;
    std::uint64_t startFrame = 0;  // first analysed frame in the rendered input
    ToneFigures figures;
};

struct LatencyFigure {
    std::optional<std::uint64_t> measured;  // where an impulse's response peaks; none if silent
    std::uint32_t reported = 0;             // what the plug-in tells its host
};

struct MeasureSettings {
    std::vector<ParamAssignment> sets;
    std::optional<std::vector<std::uint8_t>> state;
    int sampleRate = 48000;
};

// The tones one after another in one render, each analysed after its settling time.
std::vector<MeasuredTone> measureTones(const host::PluginModule& module, const MeasureSettings& settings,
                                       const std::vector<TonePlan>& tones);

// An impulse of the given peak rendered without latency compensation.
LatencyFigure measureLatency(const host::PluginModule& module, const MeasureSettings& settings, double amplitude);

// The levels of the level sweep and the frequencies of the frequency sweep (those below
// Nyquist at the rate).
std::vector<double> sweepLevels();
std::vector<double> sweepFrequencies(int sampleRate);
inline constexpr double kSmallSignalDbfs = -60.0;

void runMeasureCommand(const MeasureCommand& cmd, const std::string& pluginPath, std::ostream& out);

}  // namespace tovik::cli
