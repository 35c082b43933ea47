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

struct InfoCommand {
    std::string pluginPath;  // empty: the Tovik.clap beside the tool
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

struct DemoCommand {
    std::string outDir = "tovik-demo";
    std::string pluginPath;
};

using Command = std::variant<HelpCommand, InfoCommand, RenderCommand, DemoCommand, SnapshotCommand, EditorCommand>;

// A bad command line; the message is one line meant for the user.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kMaxBlockSize = 1u << 16;
inline constexpr double kMaxSnapshotSeconds = 600.0;
inline constexpr double kMaxScreenScale = 4.0;

// args excludes the program name.
Command parseArgs(std::span<const std::string> args);

std::optional<SampleFormat> sampleFormatFromName(std::string_view name);
const char* sampleFormatName(SampleFormat format);

const char* usageText();

}  // namespace tovik::cli
