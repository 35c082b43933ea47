// What `tovik measure` prints: a table for people, or JSON for tools.
#pragma once

#include <ostream>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/measure.h"

namespace tovik::cli {

struct MeasureReport {
    int sampleRate = 48000;
    std::vector<ParamAssignment> sets;
    MeasureSweep sweep = MeasureSweep::None;
    LatencyFigure latency;
    std::vector<MeasuredTone> tones;        // one, or the sweep's points
    std::vector<MeasuredTone> smallSignal;  // frequency sweep: the same frequencies at -60 dBFS
};

void writeMeasureTable(const MeasureReport& report, std::ostream& out);
void writeMeasureJson(const MeasureReport& report, std::ostream& out);

}  // namespace tovik::cli
