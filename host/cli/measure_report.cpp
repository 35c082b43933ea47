/*
 * Turns a MeasureReport into either an aligned text table or a single JSON object. The table picks
 * its layout by sweep kind: a single tone gets writeTone's block, a level sweep gets one row per
 * point, and a frequency sweep gets one row per point, paired by index with smallSignal. Every
 * layout ends with the latency. Non-finite levels become "-inf", "+inf" or "n/a" in the table
 * through db(), and null in JSON through num(). The table always reads tones.front(), and the JSON
 * does so for a single tone, so tones must not be empty. A frequency sweep needs smallSignal at
 * least as long as tones.
 */
#include "host/cli/measure_report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace tovik::cli {
namespace {

// The printf attribute makes the compiler check each call's arguments against its format string
// (format is parameter 1, arguments start at 2).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    // vsnprintf cuts output at 255 characters and always terminates the buffer, so the returned
    // string is at most one buffer long.
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// A level for the table: "-inf" for nothing, "n/a" for a ratio to nothing.
std::string db(double v, const char* fmt = "%+.2f") {
    if (std::isnan(v)) return "n/a";
    if (std::isinf(v)) return v < 0 ? "-inf" : "+inf";
    return format(fmt, v);
}

std::string settingsText(const MeasureReport& report) {
    std::string text;
    // For example, {gain, "6 dB"} and {mode, "Soft"} give "gain=6 dB, mode=Soft". With state file
    // a.state this becomes "state a.state: gain=6 dB, mode=Soft".
    for (const auto& [name, value] : report.settings) text += (text.empty() ? "" : ", ") + name + "=" + value;
    if (text.empty()) text = "default settings";
    return report.stateFile.empty() ? text : "state " + report.stateFile + ": " + text;
}

std::string latencyText(const LatencyFigure& latency) {
    // An empty optional means the impulse produced no output, and it is shown as text instead of a
    // count.
    const std::string measured = latency.measured ? std::to_string(*latency.measured) + " samples" : "none (silent)";
    return measured + " from an impulse (the plug-in reports " + std::to_string(latency.reported) + ")";
}

void writeTone(const ToneFigures& f, std::ostream& out) {
    // The inner format builds the label, e.g. "gain at 1000 Hz", which the outer one pads to 26
    // columns so the values line up.
    out << format("  %-26s%s dB\n", format("gain at %.0f Hz", f.frequency).c_str(), db(f.gainDb).c_str());
    if (std::isnan(f.thdDb))
        out << format("  %-26s%s\n", "THD (H2-H10)", "n/a (no harmonic below Nyquist)");
    else
        out << format("  %-26s%s dB  (%.4g %%)\n", "THD (H2-H10)", db(f.thdDb).c_str(), f.thdPercent);
    out << format("  %-26s%s dB  (%.4g %%)\n", "THD+N", db(f.thdnDb).c_str(), f.thdnPercent);
    out << "  harmonics, dB re the fundamental:\n";
    for (const auto& h : f.harmonics) {
        // A harmonic at or above Nyquist prints a fixed text in place of its level. The "%8.2f"
        // keeps levels in one column, and db() still turns -inf or NaN into text.
        out << format("    H%-3d%8.0f Hz  %s\n", h.order, h.frequency,
                      h.belowNyquist ? db(h.levelDb, "%8.2f").c_str() : "  above Nyquist");
    }
    if (std::isnan(f.spurDb))
        out << format("  %-26s%s\n", "largest other component", "none");
    else
        out << format("  %-26s%s dB at %.0f Hz (%s dBFS)\n", "largest other component", db(f.spurDb).c_str(),
                      f.spurFrequency, db(f.spurDbfs, "%.1f").c_str());
    if (std::isnan(f.audibleSpurDb))
        out << format("  %-26s%s\n", "... up to 20 kHz", "none");
    else
        out << format("  %-26s%s dB at %.0f Hz\n", "... up to 20 kHz", db(f.audibleSpurDb).c_str(),
                      f.audibleSpurFrequency);
    // The raw mean is shown with a sign, e.g. "+0.00012". A mean of exactly 0 gives dcDbfs -inf,
    // shown as "-inf".
    out << format("  %-26s%+.3g (%s dBFS)\n", "DC offset", f.dc, db(f.dcDbfs, "%.1f").c_str());
    out << format("  %-26s%s dBFS\n", "output peak", db(f.peakDbfs).c_str());
    out << format("  %-26s%s dBFS\n", "output RMS", db(f.rmsDbfs).c_str());
}

// JSON: non-finite numbers become null.
std::string num(double v) { return std::isfinite(v) ? format("%.10g", v) : "null"; }

std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\')
            q += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20)
            q += format("\\u%04x", c);
        else
            q += c;
    }
    return q + "\"";
}

// Writes one JSON object per tone, followed by the plan that produced the signal. Harmonics not
// below Nyquist get a null level regardless of levelDb.
void writeToneJson(const MeasuredTone& m, const MeasuredTone* small, std::ostream& out) {
    const ToneFigures& f = m.figures;
    out << "{\"frequency\": " << num(f.frequency) << ", \"input_dbfs\": " << num(f.inputDbfs)
        << ", \"output_dbfs\": " << num(f.outputDbfs) << ", \"gain_db\": " << num(f.gainDb)
        << ", \"thd_db\": " << num(f.thdDb) << ", \"thd_percent\": " << num(f.thdPercent)
        << ", \"thdn_db\": " << num(f.thdnDb) << ", \"thdn_percent\": " << num(f.thdnPercent)
        << ", \"harmonics\": [";
    for (std::size_t i = 0; i < f.harmonics.size(); ++i) {
        const auto& h = f.harmonics[i];
        // Puts a comma before every element but the first; the same pattern joins settings and
        // sweep points.
        out << (i ? ", " : "") << "{\"order\": " << h.order << ", \"frequency\": " << num(h.frequency)
            << ", \"level_db\": " << (h.belowNyquist ? num(h.levelDb) : "null") << "}";
    }
    out << "], \"largest_spur\": ";
    if (std::isnan(f.spurDb))
        out << "null";
    else
        out << "{\"frequency\": " << num(f.spurFrequency) << ", \"level_db\": " << num(f.spurDb)
            << ", \"level_dbfs\": " << num(f.spurDbfs) << "}";
    out << ", \"largest_spur_to_20k\": ";
    if (std::isnan(f.audibleSpurDb))
        out << "null";
    else
        out << "{\"frequency\": " << num(f.audibleSpurFrequency) << ", \"level_db\": " << num(f.audibleSpurDb) << "}";
    out << ", \"dc\": " << num(f.dc) << ", \"dc_dbfs\": " << num(f.dcDbfs) << ", \"peak_dbfs\": " << num(f.peakDbfs)
        << ", \"rms_dbfs\": " << num(f.rmsDbfs);
    // Only frequency-sweep points receive a small-signal tone, so only they carry this key.
    if (small) out << ", \"small_signal_gain_db\": " << num(small->figures.gainDb);
    out << ", \"signal\": {\"amplitude\": " << num(m.plan.amplitude) << ", \"cycles\": " << m.plan.cycles
        << ", \"analysis_frames\": " << m.plan.analysisFrames << ", \"settle_frames\": " << m.plan.settleFrames
        << ", \"tail_frames\": " << m.plan.tailFrames
        << ", \"start_frame\": " << m.startFrame << "}}";
}

// MeasureSweep::None breaks out to the final return, so an unlisted enum value also yields "none"
// and the function always returns.
const char* sweepName(MeasureSweep sweep) {
    switch (sweep) {
        case MeasureSweep::Level: return "level";
        case MeasureSweep::Freq: return "freq";
        case MeasureSweep::None: break;
    }
    return "none";
}

}  // namespace

void writeMeasureTable(const MeasureReport& report, std::ostream& out) {
    const auto& first = report.tones.front().figures;
    switch (report.sweep) {
        case MeasureSweep::None:
            // A single tone's header gives frequency, input level and rate, then the settings,
            // followed by writeTone's block.
            out << format("tovik measure: %.0f Hz sine at %.1f dBFS peak, %d Hz, ", first.frequency, first.inputDbfs,
                          report.sampleRate)
                << settingsText(report) << "\n";
            writeTone(first, out);
            break;
        case MeasureSweep::Level:
            out << format("tovik measure: level sweep of a %.0f Hz sine, %d Hz, ", first.frequency, report.sampleRate)
                << settingsText(report) << "\n";
            // The two header lines are spaced to match the "%6.1f %8s ..." row format below.
            out << "   input   output     gain      THD    THD+N\n"
                   "    dBFS     dBFS       dB       dB       dB\n";
            for (const auto& t : report.tones) {
                const auto& f = t.figures;
                out << format("  %6.1f %8s %8s %8s %8s\n", f.inputDbfs, db(f.outputDbfs).c_str(),
                              db(f.gainDb).c_str(), db(f.thdDb, "%.1f").c_str(), db(f.thdnDb, "%.1f").c_str());
            }
            break;
        case MeasureSweep::Freq:
            // The response column is the small-signal point's gain; gain, THD and THD+N come from
            // the point at the swept level.
            out << format("tovik measure: frequency sweep, response at %.0f dBFS, distortion at %.1f dBFS, %d Hz, ",
                          kSmallSignalDbfs, first.inputDbfs, report.sampleRate)
                << settingsText(report) << "\n";
            out << "  frequency  response     gain      THD    THD+N   largest other to 20k\n"
                   "         Hz        dB       dB       dB       dB   dB re fund.    at Hz\n";
            for (std::size_t i = 0; i < report.tones.size(); ++i) {
                const auto& f = report.tones[i].figures;
                // Point i of smallSignal is assumed to have the same frequency as point i of
                // tones.
                const auto& s = report.smallSignal[i].figures;
                out << format("  %9.0f %9s %8s %8s %8s %8s %10.0f\n", f.frequency, db(s.gainDb).c_str(),
                              db(f.gainDb).c_str(), db(f.thdDb, "%.1f").c_str(), db(f.thdnDb, "%.1f").c_str(),
                              db(f.audibleSpurDb, "%.1f").c_str(), f.audibleSpurFrequency);
            }
            break;
    }
    // Latency and the method note follow every layout.
    out << "  latency: " << latencyText(report.latency) << "\n";
    out << "  method: sine of a whole number of cycles in the analysed span, rectangular window, one bin\n"
           "  per component; levels are peak dBFS (RMS: 20 log10 of the RMS value).\n";
}

void writeMeasureJson(const MeasureReport& report, std::ostream& out) {
    out << "{\"sample_rate\": " << report.sampleRate
        << ", \"state\": " << (report.stateFile.empty() ? "null" : quoted(report.stateFile)) << ", \"settings\": {";
    for (std::size_t i = 0; i < report.settings.size(); ++i)
        out << (i ? ", " : "") << quoted(report.settings[i].first) << ": " << quoted(report.settings[i].second);
    out << "}, \"latency\": {\"measured\": "
        << (report.latency.measured ? std::to_string(*report.latency.measured) : "null")
        << ", \"reported\": " << report.latency.reported << "}";
    if (report.sweep == MeasureSweep::None) {
        out << ", \"tone\": ";
        writeToneJson(report.tones.front(), nullptr, out);
    } else {
        out << ", \"sweep\": {\"kind\": \"" << sweepName(report.sweep) << "\"";
        if (report.sweep == MeasureSweep::Freq) out << ", \"small_signal_dbfs\": " << num(kSmallSignalDbfs);
        // Each sweep point starts on its own line, so the JSON stays one object that can still be
        // read line by line.
        out << ", \"points\": [\n";
        for (std::size_t i = 0; i < report.tones.size(); ++i) {
            out << (i ? ",\n" : "") << "  ";
            // A level sweep has an empty smallSignal, so its points get nullptr and no
            // small-signal key.
            writeToneJson(report.tones[i], report.smallSignal.empty() ? nullptr : &report.smallSignal[i], out);
        }
        out << "]}";
    }
    out << "}\n";
}

}  // namespace tovik::cli
