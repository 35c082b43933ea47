// Command-line parsing for the tovik tool: turns argv into one plain command record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tovik::cli {

enum class SampleFormat { F32, F64, S16, S24 };

// NAME=VALUE exactly as typed; resolved against the plug-in's parameters later.
struct ParamAssignment {
    std::string name;
    std::string value;
};

struct TimedAssignment {
    std::uint64_t frame = 0;
    ParamAssignment assignment;
};

struct HelpCommand {};

// The tool's version, and the version and file of the plug-in it finds.
struct VersionCommand {
    std::string pluginPath;  // empty: searched as CLAP hosts do
};

struct InfoCommand {
    std::string pluginPath;  // empty: searched as CLAP hosts do
};

struct RenderCommand {
    std::string input;
    std::string output;
    std::vector<ParamAssignment> sets;
    std::vector<TimedAssignment> ats;
    std::uint32_t blockSize = 512;
    bool realtime = false;
    bool raw = false;
    bool preroll = true;  // settle the plug-in on silence before the input
    std::optional<SampleFormat> format;  // empty: the input's
    std::string stateIn;
    std::string stateOut;
    std::string pluginPath;
};

struct EditorPoint {
    double x = 0.0;  // editor units (the logical 1400 x 700 space)
    double y = 0.0;
};

struct SnapshotCommand {
    std::string output;
    std::optional<double> scale;        // draw scale asked through adjust_size/set_size
    std::optional<double> screenScale;  // passed to gui set_scale
    std::vector<ParamAssignment> sets;
    std::string stateIn;
    std::string input;  // played in real time for `seconds` with the editor open
    double seconds = 0.0;
    std::optional<EditorPoint> pointer;  // the pointer rests there (tooltips show)
    std::optional<EditorPoint> press;    // the left button is held down there
    std::string pluginPath;
};

struct EditorCommand {
    std::string input;  // looped; empty: the demo signal
    std::vector<ParamAssignment> sets;
    std::string stateIn;
    std::string stateOut;  // written when the window closes
    std::optional<double> scale;  // draw scale asked through adjust_size/set_size
    bool audio = true;            // false: no audio thread at all
    std::string pluginPath;
};

enum class MeasureSweep { None, Level, Freq };

inline constexpr double kDefaultMeasureLevel = -12.0;  // dBFS, the tone's peak
inline constexpr double kDefaultMeasureFrequency = 1000.0;  // Hz

struct MeasureCommand {
    std::vector<ParamAssignment> sets;
    std::string stateIn;
    std::optional<double> frequency;  // Hz, rounded to a whole Hz; kDefaultMeasureFrequency when not given
    std::optional<double> level;      // dBFS; kDefaultMeasureLevel when not given
    int sampleRate = 48000;
    bool json = false;
    MeasureSweep sweep = MeasureSweep::None;
    std::string pluginPath;
};

struct DemoCommand {
    std::string outDir = "tovik-demo";
    std::string pluginPath;
};

using Command = std::variant<HelpCommand, VersionCommand, InfoCommand, RenderCommand, DemoCommand, SnapshotCommand,
                             EditorCommand, MeasureCommand>;

// A bad command line; the message is one line meant for the user.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kMaxBlockSize = 1u << 16;
inline constexpr double kMaxSnapshotSeconds = 600.0;
inline constexpr double kMaxScreenScale = 4.0;
inline constexpr int kMinMeasureRate = 8000;
inline constexpr int kMaxMeasureRate = 384000;
inline constexpr double kMinMeasureLevel = -140.0;
inline constexpr double kMaxMeasureLevel = 24.0;

// args excludes the program name.
Command parseArgs(std::span<const std::string> args);

std::optional<SampleFormat> sampleFormatFromName(std::string_view name);
const char* sampleFormatName(SampleFormat format);

const char* usageText();

}  // namespace tovik::cli
