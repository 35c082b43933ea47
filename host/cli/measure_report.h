// What `tovik measure` prints: a table for people, or JSON for tools.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/measure.h"

namespace tovik::cli {

struct MeasureReport {
    int sampleRate = 48000;
    std::string stateFile;  // --state, when given
    // The parameters away from their defaults once the state and the --set values are applied:
    // canonical name and the plug-in's own text of the value.
    std::vector<std::pair<std::string, std::string>> settings;
    MeasureSweep sweep = MeasureSweep::None;
    LatencyFigure latency;
    std::vector<MeasuredTone> tones;        // one, or the sweep's points
    std::vector<MeasuredTone> smallSignal;  // frequency sweep: the same frequencies at -60 dBFS
};

void writeMeasureTable(const MeasureReport& report, std::ostream& out);
void writeMeasureJson(const MeasureReport& report, std::ostream& out);

}  // namespace tovik::cli
