/*
 * Turns the command-line words after the program name into one typed command. parseArgs picks the
 * sub-command from the first word, and that command's parser pulls options and positionals through
 * an OptionReader, which walks the remaining words in order. Each parser fills its command's
 * fields as options appear, so a repeated single-valued option keeps its last value, while --set
 * and --at accumulate. Checks that involve several options run after the loop. Malformed input
 * throws UsageError with a message naming the offending text.
 */
#include "host/cli/args.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "framework/param.h"

namespace tovik::cli {
namespace {

// Options of one sub-command, read in order: "--name VALUE", "--name=VALUE" or
// a flag; "--" ends the options so file names may start with '-'.
class OptionReader {
public:
    explicit OptionReader(std::span<const std::string> args) : args_(args) {}

    bool done() const { return index_ >= args_.size(); }

    // Returns the next positional argument, or the option name (with leading
    // dashes) for an option; inlineValue_ holds a value given with '='.
    std::string_view next(bool& isOption) {
        // The word is consumed first, so index_ always points at the next unread word, which
        // value() may then take as this option's argument.
        std::string_view arg = args_[index_++];
        inlineValue_.reset();
        // Only the first "--" ends the options; a later one comes back as a positional. When "--"
        // is the last word, an empty positional is returned, which reaches the parser like any
        // file name and is refused where an empty name is.
        if (!optionsEnded_ && arg == "--") {
            optionsEnded_ = true;
            if (done()) {
                isOption = false;
                return {};
            }
            arg = args_[index_++];
        }
        // A lone "-" is a positional, not an option, and after "--" nothing is an option: "--"
        // followed by "-x" gives the file name "-x".
        isOption = !optionsEnded_ && arg.size() > 1 && arg[0] == '-';
        if (isOption) {
            // Only options are split, at their first '=': "--set=drive=12" gives the name "--set"
            // and the inline value "drive=12".
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                inlineValue_ = std::string(arg.substr(eq + 1));
                arg = arg.substr(0, eq);
            }
        }
        return arg;
    }

    // An inline value wins. Otherwise the following word is taken whatever it looks like, so
    // "--state --plugin" reads "--plugin" as the state file name.
    std::string value(std::string_view option) {
        if (inlineValue_) return *inlineValue_;
        if (done()) throw UsageError("option " + std::string(option) + " needs a value");
        return args_[index_++];
    }

    // Flags refuse "--raw=1" but leave the next word alone.
    void noValue(std::string_view option) const {
        if (inlineValue_) throw UsageError("option " + std::string(option) + " takes no value");
    }

private:
    std::span<const std::string> args_;
    std::size_t index_ = 0;
    bool optionsEnded_ = false;
    std::optional<std::string> inlineValue_;
};

// from_chars takes no '+' and, for this unsigned type, no '-', and it must consume the whole text:
// "12" passes, "12k" and "-3" fail, as does a value beyond the 64-bit range.
std::uint64_t parseUnsigned(std::string_view text, std::string_view what) {
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw UsageError(std::string(what) + " must be a whole number, not '" + std::string(text) + "'");
    return value;
}

// The first '=' splits, so the value may contain '=': "a=b=c" gives the name "a" and the value
// "b=c". Both parts must be non-empty.
ParamAssignment parseAssignment(std::string_view text, std::string_view option) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size())
        throw UsageError(std::string(option) + " expects NAME=VALUE, not '" + std::string(text) + "'");
    return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

// The first ':' splits off the frame: "480:drive=12" sets drive to 12 at input frame 480.
TimedAssignment parseTimedAssignment(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        throw UsageError("--at expects FRAME:NAME=VALUE, not '" + std::string(text) + "'");
    TimedAssignment timed;
    timed.frame = parseUnsigned(text.substr(0, colon), "--at FRAME");
    timed.assignment = parseAssignment(text.substr(colon + 1), "--at");
    return timed;
}

// An empty --plugin would silently mean the default one; say so instead.
std::string pluginPath(OptionReader& reader, std::string_view option) {
    std::string path = reader.value(option);
    if (path.empty()) throw UsageError("--plugin needs a path (leave the option out for the Tovik.clap the tool finds itself)");
    return path;
}

// An empty --state or --save-state would silently mean none.
std::string statePath(OptionReader& reader, std::string_view option) {
    std::string path = reader.value(option);
    if (path.empty()) throw UsageError(std::string(option) + " needs a file name (leave the option out for none)");
    return path;
}

[[noreturn]] void unknownOption(std::string_view command, std::string_view option) {
    throw UsageError("unknown option " + std::string(option) + " for '" + std::string(command) + "'");
}

InfoCommand parseInfo(OptionReader& reader) {
    InfoCommand cmd;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        // Even the empty word after a trailing "--" counts as a file argument here and is refused.
        if (!isOption) throw UsageError("'info' takes no file argument ('" + std::string(arg) + "')");
        if (arg == "--plugin")
            cmd.pluginPath = pluginPath(reader, arg);
        else
            unknownOption("info", arg);
    }
    return cmd;
}

// `tovik --version [--plugin PATH]`: nothing else may come with it.
VersionCommand parseVersion(OptionReader& reader) {
    VersionCommand cmd;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        // Any positional, and any option other than --plugin, is refused with the same message.
        if (isOption && arg == "--plugin")
            cmd.pluginPath = pluginPath(reader, arg);
        else
            throw UsageError("--version takes only --plugin PATH, not '" + std::string(arg) + "'");
    }
    return cmd;
}

RenderCommand parseRender(OptionReader& reader) {
    RenderCommand cmd;
    std::vector<std::string> files;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        // Positionals are only collected here and counted after every option is read, so IN and
        // OUT may sit anywhere among the options.
        if (!isOption) {
            files.emplace_back(arg);
        } else if (arg == "--set") {
            cmd.sets.push_back(parseAssignment(reader.value(arg), arg));
        } else if (arg == "--at") {
            cmd.ats.push_back(parseTimedAssignment(reader.value(arg)));
        } else if (arg == "--block") {
            const auto n = parseUnsigned(reader.value(arg), "--block");
            // The range is checked on the 64-bit value before narrowing to uint32_t, so a huge
            // number is refused rather than wrapped.
            if (n < 1 || n > kMaxBlockSize)
                throw UsageError("--block must be between 1 and " + std::to_string(kMaxBlockSize));
            cmd.blockSize = static_cast<std::uint32_t>(n);
        } else if (arg == "--realtime") {
            reader.noValue(arg);
            cmd.realtime = true;
        } else if (arg == "--raw") {
            reader.noValue(arg);
            cmd.raw = true;
        } else if (arg == "--no-preroll") {
            reader.noValue(arg);
            cmd.preroll = false;
        } else if (arg == "--format") {
            const std::string name = reader.value(arg);
            // The name match is exact and case-sensitive, so "F32" is refused.
            cmd.format = sampleFormatFromName(name);
            if (!cmd.format) throw UsageError("--format must be f32, f64, s16 or s24, not '" + name + "'");
        } else if (arg == "--state") {
            cmd.stateIn = statePath(reader, arg);
        } else if (arg == "--save-state") {
            cmd.stateOut = statePath(reader, arg);
        } else if (arg == "--plugin") {
            cmd.pluginPath = pluginPath(reader, arg);
        } else {
            unknownOption("render", arg);
        }
    }
    // Exactly two names are required; an extra empty word from a trailing "--" also counts toward
    // the total.
    if (files.size() != 2) throw UsageError("'render' needs an input and an output file (tovik render IN OUT)");
    if (files[0].empty() || files[1].empty()) throw UsageError("file names must not be empty");
    cmd.input = files[0];
    cmd.output = files[1];
    return cmd;
}

// Read as parameter values are (--set drive=12), so every option takes the same numbers:
// decimal, with an optional exponent; not hexadecimal, not "inf".
double parseNumber(std::string_view text, std::string_view what) {
    // The copy gives ReadLeadingNumber a terminated string. The number must use every character,
    // so "12dB" is refused, and a NaN or infinite result is refused too.
    const std::string s(text);
    double v = 0.0;
    if (s.empty() || ReadLeadingNumber(s.c_str(), v) != s.size() || !std::isfinite(v))
        throw UsageError(std::string(what) + " must be a number, not '" + s + "'");
    return v;
}

double parsePositive(std::string_view text, std::string_view what, double max) {
    const double v = parseNumber(text, what);
    // Zero and negatives fail, and the upper bound is inclusive: with max 10, "10" passes and
    // "10.5" fails. The message prints max truncated to an integer.
    if (!(v > 0.0) || v > max)
        throw UsageError(std::string(what) + " must be above 0 and at most " + std::to_string(int(max)) +
                         ", not '" + std::string(text) + "'");
    return v;
}

EditorPoint parsePoint(std::string_view text, std::string_view option) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        throw UsageError(std::string(option) + " expects X,Y in editor units, not '" + std::string(text) + "'");
    const EditorPoint p{parseNumber(text.substr(0, comma), std::string(option) + " X"),
                        parseNumber(text.substr(comma + 1), std::string(option) + " Y")};
    // The editor area is half-open: "0,0" is accepted, while "1400,0" and "0,700" are not.
    if (p.x < 0.0 || p.x >= 1400.0 || p.y < 0.0 || p.y >= 700.0)
        throw UsageError(std::string(option) + " must lie inside the editor's 1400 x 700 units, not '" +
                         std::string(text) + "'");
    return p;
}

SnapshotCommand parseSnapshot(OptionReader& reader) {
    SnapshotCommand cmd;
    std::vector<std::string> files;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        if (!isOption) {
            files.emplace_back(arg);
        } else if (arg == "--scale") {
            cmd.scale = parsePositive(reader.value(arg), "--scale", 10.0);
        } else if (arg == "--screen-scale") {
            cmd.screenScale = parsePositive(reader.value(arg), "--screen-scale", kMaxScreenScale);
        } else if (arg == "--set") {
            cmd.sets.push_back(parseAssignment(reader.value(arg), arg));
        } else if (arg == "--state") {
            cmd.stateIn = statePath(reader, arg);
        } else if (arg == "--input") {
            cmd.input = reader.value(arg);
        } else if (arg == "--seconds") {
            cmd.seconds = parsePositive(reader.value(arg), "--seconds", kMaxSnapshotSeconds);
        } else if (arg == "--pointer") {
            cmd.pointer = parsePoint(reader.value(arg), arg);
        } else if (arg == "--press") {
            cmd.press = parsePoint(reader.value(arg), arg);
        } else if (arg == "--plugin") {
            cmd.pluginPath = pluginPath(reader, arg);
        } else {
            unknownOption("snapshot", arg);
        }
    }
    // A snapshot writes one image, so exactly one non-empty name is required.
    if (files.size() != 1 || files[0].empty())
        throw UsageError("'snapshot' needs one output file (tovik snapshot OUT.png)");
    cmd.output = files[0];
    // Requires a non-empty --input exactly when seconds is non-zero. parsePositive never returns
    // 0, so a given --seconds always counts as non-zero; an empty --input with --seconds is
    // refused.
    if (cmd.input.empty() != (cmd.seconds == 0.0))
        throw UsageError("--input and --seconds go together (play T seconds of FILE)");
    if (cmd.pointer && cmd.press) throw UsageError("--pointer and --press exclude each other");
    return cmd;
}

EditorCommand parseEditor(OptionReader& reader) {
    EditorCommand cmd;
    std::vector<std::string> files;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        if (!isOption) {
            files.emplace_back(arg);
        } else if (arg == "--set") {
            cmd.sets.push_back(parseAssignment(reader.value(arg), arg));
        } else if (arg == "--state") {
            cmd.stateIn = statePath(reader, arg);
        } else if (arg == "--save-state") {
            cmd.stateOut = statePath(reader, arg);
        } else if (arg == "--scale") {
            cmd.scale = parsePositive(reader.value(arg), "--scale", 10.0);
        } else if (arg == "--no-audio") {
            reader.noValue(arg);
            cmd.audio = false;
        } else if (arg == "--plugin") {
            cmd.pluginPath = pluginPath(reader, arg);
        } else {
            unknownOption("editor", arg);
        }
    }
    // At most one file, never an empty name, and never a file together with --no-audio, since that
    // file would not be played.
    if (files.size() > 1) throw UsageError("'editor' plays at most one file (tovik editor [FILE])");
    if (!files.empty() && files[0].empty()) throw UsageError("file names must not be empty");
    if (!files.empty() && !cmd.audio) throw UsageError("--no-audio plays nothing: give FILE or --no-audio, not both");
    if (!files.empty()) cmd.input = files[0];
    return cmd;
}

MeasureCommand parseMeasure(OptionReader& reader) {
    MeasureCommand cmd;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        // Any positional is refused, including the empty one a trailing "--" gives.
        if (!isOption) {
            throw UsageError("'measure' takes no file argument ('" + std::string(arg) + "')");
        } else if (arg == "--set") {
            cmd.sets.push_back(parseAssignment(reader.value(arg), arg));
        } else if (arg == "--state") {
            cmd.stateIn = statePath(reader, arg);
        } else if (arg == "--freq") {
            // --freq is only parsed as a number here. Its range depends on --rate, which may come
            // later, so it is checked after the loop.
            cmd.frequency = parseNumber(reader.value(arg), "--freq");
        } else if (arg == "--level") {
            const double level = parseNumber(reader.value(arg), "--level");
            // Both bounds are inclusive.
            if (level < kMinMeasureLevel || level > kMaxMeasureLevel)
                throw UsageError("--level must be between " + std::to_string(int(kMinMeasureLevel)) + " and " +
                                 std::to_string(int(kMaxMeasureLevel)) + " dBFS");
            cmd.level = level;
        } else if (arg == "--rate") {
            // The range is checked on the 64-bit value before narrowing to int.
            const auto rate = parseUnsigned(reader.value(arg), "--rate");
            if (rate < kMinMeasureRate || rate > kMaxMeasureRate)
                throw UsageError("--rate must be between " + std::to_string(kMinMeasureRate) + " and " +
                                 std::to_string(kMaxMeasureRate) + " Hz");
            cmd.sampleRate = static_cast<int>(rate);
        } else if (arg == "--sweep") {
            const std::string kind = reader.value(arg);
            if (kind == "level")
                cmd.sweep = MeasureSweep::Level;
            else if (kind == "freq")
                cmd.sweep = MeasureSweep::Freq;
            else
                throw UsageError("--sweep must be level or freq, not '" + kind + "'");
        } else if (arg == "--json") {
            reader.noValue(arg);
            cmd.json = true;
        } else if (arg == "--plugin") {
            cmd.pluginPath = pluginPath(reader, arg);
        } else {
            unknownOption("measure", arg);
        }
    }
    // The frequency is rounded first, then compared with half the rate. At 48000 Hz, 23999.6
    // rounds to 24000 and is refused, 0.6 rounds to 1 and passes, and 0.4 rounds to 0 and fails.
    // The default frequency is checked the same way when --freq is absent.
    const double hz = std::round(cmd.frequency.value_or(kDefaultMeasureFrequency));
    if (!(hz >= 1.0) || hz >= 0.5 * cmd.sampleRate)
        throw UsageError("--freq must be at least 1 Hz and below half the rate (" +
                         std::to_string(cmd.sampleRate / 2) + " Hz)");
    // A sweep supplies its own values for the swept quantity, so giving that quantity too is
    // refused. The other quantity may still be set, for example --freq with --sweep level.
    if (cmd.sweep == MeasureSweep::Level && cmd.level)
        throw UsageError("--sweep level runs its own levels (-60 to +12 dBFS); leave out --level");
    if (cmd.sweep == MeasureSweep::Freq && cmd.frequency)
        throw UsageError("--sweep freq runs its own frequencies (20 Hz to 20 kHz); leave out --freq");
    return cmd;
}

DemoCommand parseDemo(OptionReader& reader) {
    DemoCommand cmd;
    bool haveDir = false;
    while (!reader.done()) {
        bool isOption = false;
        const std::string_view arg = reader.next(isOption);
        if (!isOption) {
            // A second folder, or an empty one, is refused. haveDir records that a folder was
            // given, independent of outDir's contents.
            if (haveDir || arg.empty()) throw UsageError("'demo' takes at most one output folder");
            cmd.outDir = std::string(arg);
            haveDir = true;
        } else if (arg == "--plugin") {
            cmd.pluginPath = pluginPath(reader, arg);
        } else {
            unknownOption("demo", arg);
        }
    }
    return cmd;
}

}  // namespace

Command parseArgs(std::span<const std::string> args) {
    if (args.empty()) throw UsageError("missing command (info, render, demo, snapshot, editor or measure); try 'tovik --help'");
    // Help wins over everything: -h or --help anywhere before the first "--" returns help without
    // checking the rest, so "tovik render --help" shows usage even with no files. After "--" these
    // words are file names.
    for (const auto& arg : args) {
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") return HelpCommand{};
    }
    // The first word names the command, and the reader sees only the words after it. "--version"
    // is recognised only as that first word; anywhere later it is an unknown option.
    const std::string_view command = args[0];
    OptionReader reader(args.subspan(1));
    if (command == "help") return HelpCommand{};
    if (command == "--version") return parseVersion(reader);
    if (command == "info") return parseInfo(reader);
    if (command == "render") return parseRender(reader);
    if (command == "demo") return parseDemo(reader);
    if (command == "snapshot") return parseSnapshot(reader);
    if (command == "editor") return parseEditor(reader);
    if (command == "measure") return parseMeasure(reader);
    throw UsageError("unknown command '" + std::string(command) +
                     "' (info, render, demo, snapshot, editor or measure)");
}

// Accepts exact lower-case names only; sampleFormatName maps back the other way.
std::optional<SampleFormat> sampleFormatFromName(std::string_view name) {
    if (name == "f32") return SampleFormat::F32;
    if (name == "f64") return SampleFormat::F64;
    if (name == "s16") return SampleFormat::S16;
    if (name == "s24") return SampleFormat::S24;
    return std::nullopt;
}

// The switch covers every enumerator, so "?" comes back only for a value outside them, such as one
// cast from an integer.
const char* sampleFormatName(SampleFormat format) {
    switch (format) {
        case SampleFormat::F32: return "f32";
        case SampleFormat::F64: return "f64";
        case SampleFormat::S16: return "s16";
        case SampleFormat::S24: return "s24";
    }
    return "?";
}

// Returns one string literal joined at compile time. The preprocessor picks the search-path
// paragraph, so the printed CLAP locations and path separator are those of the platform the tool
// was built for.
const char* usageText() {
    return "usage:\n"
           "  tovik --version [--plugin PATH]\n"
           "  tovik info [--plugin PATH]\n"
           "  tovik render IN OUT [--set NAME=VALUE]... [--at FRAME:NAME=VALUE]...\n"
           "               [--block N] [--realtime] [--raw] [--no-preroll] [--format f32|f64|s16|s24]\n"
           "               [--state FILE] [--save-state FILE] [--plugin PATH]\n"
           "  tovik demo [OUTDIR] [--plugin PATH]\n"
           "  tovik snapshot OUT.png [--scale S] [--screen-scale S] [--set NAME=VALUE]...\n"
           "               [--state FILE] [--input FILE --seconds T] [--pointer X,Y | --press X,Y]\n"
           "               [--plugin PATH]\n"
           "  tovik editor [FILE] [--set NAME=VALUE]... [--state FILE] [--save-state FILE]\n"
           "               [--scale S] [--no-audio] [--plugin PATH]\n"
           "  tovik measure [--set NAME=VALUE]... [--state FILE] [--freq HZ] [--level DBFS]\n"
           "               [--rate HZ] [--sweep level|freq] [--json] [--plugin PATH]\n"
           "\n"
           "NAME is a parameter name, case-insensitive, with '-' for a blank (bass-protect).\n"
           "VALUE is in plain units (drive=12) or a display text (quality=High, auto=on).\n"
           "--at changes a parameter at an input frame; a new block starts exactly there.\n"
           "The plug-in first runs on about a second of silence, as in a DAW before the\n"
           "music starts; --no-preroll starts on the file at once.\n"
           "The output is latency-compensated unless --raw; its sample format is the\n"
           "input's unless --format. Without --plugin, Tovik.clap is looked for where CLAP\n"
#ifdef _WIN32
           "hosts look: beside this tool, in each folder of CLAP_PATH (';' between them),\n"
           "then in %LOCALAPPDATA%\\Programs\\Common\\CLAP and %COMMONPROGRAMFILES%\\CLAP.\n"
#else
           "hosts look: beside this tool, in each folder of CLAP_PATH (':' between them),\n"
           "then in ~/.clap and /usr/lib/clap.\n"
#endif
           "snapshot opens the editor on DISPLAY (or a private Xvfb when DISPLAY is unset) and\n"
           "writes its window's pixels; X,Y are editor units (0..1400, 0..700).\n"
           "editor opens the editor on DISPLAY and loops FILE (or the demo signal) through the\n"
           "plug-in live, to JACK, else ALSA, else silently; closing the window ends it.\n"
           "measure renders sine tones (default 1000 Hz, rounded to a whole Hz, at -12 dBFS peak,\n"
           "48000 Hz) and prints gain, THD, THD+N, harmonics, spurs, DC, peak, RMS and the latency\n"
           "found from an impulse; --sweep level steps -60..+12 dBFS, --sweep freq 20 Hz..20 kHz.\n";
}

}  // namespace tovik::cli
