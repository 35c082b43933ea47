/*
 * Tests parseArgs on command lines split at whitespace. Each valid line must yield the right
 * alternative of the Command variant with the expected fields, covering render, info, demo and
 * editor. Each bad line must throw UsageError with a one-line message that contains a given
 * phrase.
 */
#include "host/cli/args.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tovik::cli {
namespace {

// Splits at runs of whitespace with no quoting, so no argument can contain a space. An empty line
// gives an empty vector, which is what the "missing command" case relies on.
std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

Command parse(const std::string& line) {
    const auto args = split(line);
    // Command is a std::variant, so a std::get on the wrong alternative throws
    // std::bad_variant_access and fails the test.
    return parseArgs(args);
}

// The line mixes both spellings, "--at 48000:..." and "--at=96000:...", along with bare flags and
// "--plugin=PATH".
TEST(HostArgs, RenderWithEveryOption) {
    const auto cmd = std::get<RenderCommand>(
        parse("render in.wav out.wav --set drive=12 --set bass-protect=40 --at 48000:quality=High "
              "--at=96000:drive=0 --block 64 --realtime --raw --no-preroll --format s24 --state a.bin "
              "--save-state b.bin --plugin=/x/Tovik.clap"));
    EXPECT_EQ(cmd.input, "in.wav");
    EXPECT_EQ(cmd.output, "out.wav");
    ASSERT_EQ(cmd.sets.size(), 2u);
    EXPECT_EQ(cmd.sets[1].name, "bass-protect");
    EXPECT_EQ(cmd.sets[1].value, "40");
    ASSERT_EQ(cmd.ats.size(), 2u);
    // The frame is the whole number written before the first colon.
    EXPECT_EQ(cmd.ats[0].frame, 48000u);
    EXPECT_EQ(cmd.ats[0].assignment.name, "quality");
    EXPECT_EQ(cmd.ats[0].assignment.value, "High");
    EXPECT_EQ(cmd.ats[1].frame, 96000u);
    EXPECT_EQ(cmd.blockSize, 64u);
    EXPECT_TRUE(cmd.realtime);
    EXPECT_TRUE(cmd.raw);
    EXPECT_FALSE(cmd.preroll);
    EXPECT_EQ(cmd.format, SampleFormat::S24);
    EXPECT_EQ(cmd.stateIn, "a.bin");
    EXPECT_EQ(cmd.stateOut, "b.bin");
    EXPECT_EQ(cmd.pluginPath, "/x/Tovik.clap");
}

// With no options, the block size is 512, preroll is on, the output format is left unset and no
// plug-in path is given.
TEST(HostArgs, RenderDefaults) {
    const auto cmd = std::get<RenderCommand>(parse("render a.wav b.wav"));
    EXPECT_EQ(cmd.blockSize, 512u);
    EXPECT_FALSE(cmd.realtime);
    EXPECT_FALSE(cmd.raw);
    EXPECT_TRUE(cmd.preroll);
    EXPECT_FALSE(cmd.format.has_value());
    EXPECT_TRUE(cmd.pluginPath.empty());
}

// --set splits at the first '=' only. --at splits at the first ':' and then at the first '=', so
// "5:x=1:2" gives frame 5, name "x" and value "1:2".
TEST(HostArgs, ValueMayContainEqualsAndColon) {
    const auto cmd = std::get<RenderCommand>(parse("render a.wav b.wav --set name=a=b --at 5:x=1:2"));
    EXPECT_EQ(cmd.sets[0].value, "a=b");
    EXPECT_EQ(cmd.ats[0].assignment.name, "x");
    EXPECT_EQ(cmd.ats[0].assignment.value, "1:2");
}

// "--" ends option parsing: later words are positional even when they start with a dash, while
// options before it still apply.
TEST(HostArgs, DoubleDashAllowsFileNamesStartingWithDash) {
    const auto cmd = std::get<RenderCommand>(parse("render --block 8 -- -in.wav -out.wav"));
    EXPECT_EQ(cmd.input, "-in.wav");
    EXPECT_EQ(cmd.output, "-out.wav");
    EXPECT_EQ(cmd.blockSize, 8u);
}

TEST(HostArgs, InfoAndDemo) {
    EXPECT_EQ(std::get<InfoCommand>(parse("info --plugin p.clap")).pluginPath, "p.clap");
    EXPECT_EQ(std::get<DemoCommand>(parse("demo")).outDir, "tovik-demo");
    EXPECT_EQ(std::get<DemoCommand>(parse("demo out/d")).outDir, "out/d");
    // --help gives HelpCommand even after an otherwise valid render line.
    EXPECT_TRUE(std::holds_alternative<HelpCommand>(parse("render a b --help")));
}

// By default, editor has no input file, audio is on and no scale is set.
TEST(HostArgs, Editor) {
    const auto plain = std::get<EditorCommand>(parse("editor"));
    EXPECT_TRUE(plain.input.empty());
    EXPECT_TRUE(plain.audio);
    EXPECT_FALSE(plain.scale);
    const auto full = std::get<EditorCommand>(
        parse("editor mix.wav --set drive=12 --state a.bin --save-state=b.bin --scale 0.65 --plugin p.clap"));
    EXPECT_EQ(full.input, "mix.wav");
    ASSERT_EQ(full.sets.size(), 1u);
    EXPECT_EQ(full.sets[0].name, "drive");
    EXPECT_EQ(full.stateIn, "a.bin");
    EXPECT_EQ(full.stateOut, "b.bin");
    EXPECT_EQ(full.scale, 0.65);
    EXPECT_EQ(full.pluginPath, "p.clap");
    EXPECT_FALSE(std::get<EditorCommand>(parse("editor --no-audio")).audio);
}

// Each line must throw. Parsing rejects negative, fractional and hex frames and sizes, a block
// size of 0 or 65537, "-inf" as a number, empty "=" values, and options that the given command
// does not take.
TEST(HostArgs, BadCommandLinesAreRejectedWithAMessage) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"", "missing command"},
        {"play a.wav", "unknown command"},
        {"render a.wav", "needs an input and an output"},
        {"render a.wav b.wav c.wav", "needs an input and an output"},
        {"render a.wav b.wav --set drive", "NAME=VALUE"},
        {"render a.wav b.wav --set =3", "NAME=VALUE"},
        {"render a.wav b.wav --set drive=", "NAME=VALUE"},
        {"render a.wav b.wav --at drive=3", "FRAME:NAME=VALUE"},
        {"render a.wav b.wav --at -5:drive=3", "whole number"},
        {"render a.wav b.wav --at 1.5:drive=3", "whole number"},
        {"render a.wav b.wav --block 0", "between 1 and"},
        {"render a.wav b.wav --block 65537", "between 1 and"},
        {"render a.wav b.wav --block 12x", "whole number"},
        {"render a.wav b.wav --block", "needs a value"},
        {"render a.wav b.wav --format s32", "f32, f64, s16 or s24"},
        {"render a.wav b.wav --raw=yes", "takes no value"},
        {"render a.wav b.wav --fast", "unknown option --fast"},
        {"info extra", "takes no file"},
        {"info --plugin=", "--plugin needs a path"},
        {"render a.wav b.wav --plugin=", "--plugin needs a path"},
        {"info --block 4", "unknown option"},
        {"demo a b", "at most one"},
        {"editor a.wav b.wav", "at most one file"},
        {"editor a.wav --no-audio", "--no-audio plays nothing"},
        {"editor --scale 0", "above 0"},
        {"editor --scale big", "must be a number"},
        {"editor --scale 0x1", "must be a number"},
        {"measure --freq 0x10", "must be a number"},
        {"measure --level -inf", "must be a number"},
        {"render a.wav b.wav --state=", "--state needs a file name"},
        {"editor --save-state=", "--save-state needs a file name"},
        {"measure --state=", "--state needs a file name"},
        {"editor --no-audio=yes", "takes no value"},
        {"editor --seconds 3", "unknown option --seconds for 'editor'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // If parse returns normally, ADD_FAILURE records the case and the loop goes on. Any
        // exception other than UsageError escapes and ends the whole test.
        try {
            parse(c.line);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Messages must be a single line, with no newline in them.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace tovik::cli
