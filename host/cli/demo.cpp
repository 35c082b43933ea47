/*
 * Runs the demo: checks the output folder, writes a marker file there, writes the synthesised
 * input, then renders that input through the plug-in once per entry of demoSettings() and prints
 * one table row of peak, RMS and latency per file. Each setting renders the same unchanged input
 * with its own RenderSetup, so the rows compare settings side by side rather than a chain of them.
 * The setting names serve both as table labels and as .wav file names, which is why the collision
 * check in runDemo walks the same list.
 */
#include "host/cli/demo.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "host/cli/demo_signal.h"
#include "host/cli/render.h"

namespace tovik::cli {
namespace {

struct Level {
    double peakDb;
    double rmsDb;
};

// Zero, that is digital silence, maps to minus infinity, which printf shows as -inf; any positive
// v gives 20·log10(v), so 0.5 gives about -6.02.
double toDb(double v) { return v > 0.0 ? 20.0 * std::log10(v) : -INFINITY; }

// Peak is taken over every sample of every channel, and RMS pools all samples of all channels into
// one mean square. With no channels or only empty ones, n stays 0 and both levels come out -inf.
Level measure(const AudioData& audio) {
    double peak = 0.0;
    double sum = 0.0;
    std::size_t n = 0;
    for (const auto& ch : audio.channels) {
        for (double v : ch) {
            peak = std::max(peak, std::abs(v));
            sum += v * v;
        }
        n += ch.size();
    }
    return {toDb(peak), toDb(n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0)};
}

void printRow(std::ostream& out, const char* name, const Level& level, const std::string& latency,
              const std::string& file) {
    char line[256];
    std::snprintf(line, sizeof(line), "%-12s %9.2f %9.2f %8s  %s\n", name, level.peakDb, level.rmsDb, latency.c_str(),
                  file.c_str());
    out << line;
}

// Left in the folder, so that a later demo knows the files there are an earlier demo's.
constexpr char kMarkName[] = ".tovik-demo";

}  // namespace

const std::vector<DemoSetting>& demoSettings() {
    // Built once on the first call and kept for the rest of the program, so the const char* names
    // and the references callers hold stay valid.
    static const std::vector<DemoSetting> settings{
        {"neutral", {}},
        {"gentle", {{"drive", "6"}, {"warmth", "30"}, {"bite", "10"}}},
        {"driven", {{"drive", "18"}, {"warmth", "70"}, {"bite", "45"}, {"color", "25"}, {"bass-protect", "40"}}},
        {"driven-high", {{"drive", "18"}, {"warmth", "70"}, {"bite", "45"}, {"color", "25"}, {"bass-protect", "40"},
                         {"quality", "High"}}},
        {"auto-comp", {{"drive", "24"}, {"warmth", "60"}, {"bite", "30"}, {"auto", "on"}}},
        {"parallel", {{"drive", "20"}, {"warmth", "80"}, {"bite", "60"}, {"mix", "35"}, {"output", "-1.5"}}},
        {"bypassed", {{"drive", "18"}, {"warmth", "70"}, {"active", "off"}}},
    };
    return settings;
}

void runDemo(const DemoCommand& cmd, const std::string& pluginPath, std::ostream& out) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The demo replaces its own files of an earlier run only: a file of the same name that
    // another hand put there stops it before anything is written.
    if (!fs::exists(fs::path(cmd.outDir) / kMarkName, ec)) {
        std::string taken;
        std::vector<std::string> names{"input"};
        // input.wav is not one of the settings, so it is put at the front of the names checked by
        // hand.
        for (const auto& setting : demoSettings()) names.emplace_back(setting.name);
        // symlink_status rather than status, so a link counts as taken even when it points
        // nowhere, instead of being followed.
        for (const auto& name : names)
            if (fs::exists(fs::symlink_status(fs::path(cmd.outDir) / (name + ".wav"), ec)))
                taken += (taken.empty() ? "" : ", ") + name + ".wav";
        if (!taken.empty())
            throw UsageError("'" + cmd.outDir + "' already holds " + taken +
                             ", not from an earlier demo: give the demo an empty or new folder");
    }
    fs::create_directories(cmd.outDir, ec);
    if (ec) throw AudioFileError("cannot create folder '" + cmd.outDir + "': " + ec.message());
    // The marker goes in before any audio is written, so a run that fails midway still marks the
    // folder, and the next run may overwrite its partial files.
    writeBytesAtomically((fs::path(cmd.outDir) / kMarkName).string(),
                         {'t', 'o', 'v', 'i', 'k', ' ', 'd', 'e', 'm', 'o', '\n'});

    const AudioData input = synthesizeDemoSignal(48000);
    const host::PluginModule module(pluginPath);

    const std::string inputFile = (fs::path(cmd.outDir) / "input.wav").string();
    writeAudioFileAtomically(inputFile, input, SampleFormat::F32, containerForPath(inputFile, 0));
    out << "demo signal: " << static_cast<double>(input.frames()) / input.sampleRate << " s stereo at "
        << input.sampleRate
        << " Hz; offline render after a second of silence, latency-compensated, 512-frame blocks\n\n";
    char header[128];
    std::snprintf(header, sizeof(header), "%-12s %9s %9s %8s  %s\n", "setting", "peak dBFS", "RMS dBFS", "latency",
                  "file");
    out << header;
    printRow(out, "input", measure(input), "-", inputFile);

    for (const auto& setting : demoSettings()) {
        RenderSetup setup;
        setup.sets = setting.sets;
        AudioData output;
        // Each setting gets a fresh RenderSetup and a fresh output buffer; result.latency is
        // printed as the render reported it for this setting.
        const RenderResult result = renderWithPlugin(module, input, output, setup);
        const std::string file = (fs::path(cmd.outDir) / (std::string(setting.name) + ".wav")).string();
        writeAudioFileAtomically(file, output, SampleFormat::F32, containerForPath(file, 0));
        printRow(out, setting.name, measure(output), std::to_string(result.latency), file);
    }
}

}  // namespace tovik::cli
