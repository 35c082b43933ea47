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
    std::optional<SampleFormat> format;  // empty: the input's
    std::string stateIn;
    std::string stateOut;
    std::string pluginPath;
};

struct DemoCommand {
    std::string outDir = "tovik-demo";
    std::string pluginPath;
};

using Command = std::variant<HelpCommand, InfoCommand, RenderCommand, DemoCommand>;

// A bad command line; the message is one line meant for the user.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kMaxBlockSize = 1u << 16;

// args excludes the program name.
Command parseArgs(std::span<const std::string> args);

std::optional<SampleFormat> sampleFormatFromName(std::string_view name);
const char* sampleFormatName(SampleFormat format);

const char* usageText();

}  // namespace tovik::cli
