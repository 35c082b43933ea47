/*
 * Tests the measure command's argument parsing: every option in spaced and '=' forms, the
 * defaults, the two sweep modes, and the exact one-line UsageError message for each refused input.
 * A helper splits a command line into words before handing them to parseArgs.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/cli/args.h"

namespace tovik::cli {
namespace {

// Splits on whitespace only, with no quoting, so "--level=-6" stays one word while "--level -20"
// passes the value as a word of its own.
Command parse(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string w; in >> w;) args.push_back(w);
    return parseArgs(args);
}

TEST(MeasureArgs, EveryOption) {
    // std::get throws if parseArgs returned some other command, which fails the test.
    const auto cmd = std::get<MeasureCommand>(parse(
        "measure --set drive=12 --set=quality=High --state s.bin --freq 9000 --level=-6 --rate 96000 --json "
        "--plugin /x/Tovik.clap"));
    // The spaced and '=' forms of --set both land in sets, in order; the second entry comes from
    // "--set=quality=High", split at its first '='.
    ASSERT_EQ(cmd.sets.size(), 2u);
    EXPECT_EQ(cmd.sets[1].name, "quality");
    EXPECT_EQ(cmd.sets[1].value, "High");
    EXPECT_EQ(cmd.stateIn, "s.bin");
    EXPECT_EQ(cmd.frequency, 9000.0);
    EXPECT_EQ(cmd.level, -6.0);
    EXPECT_EQ(cmd.sampleRate, 96000);
    EXPECT_TRUE(cmd.json);
    EXPECT_EQ(cmd.sweep, MeasureSweep::None);
    EXPECT_EQ(cmd.pluginPath, "/x/Tovik.clap");
}

TEST(MeasureArgs, DefaultsAndSweeps) {
    const auto plain = std::get<MeasureCommand>(parse("measure"));
    // Frequency and level test false when not given, while the rate falls back to 48000.
    EXPECT_FALSE(plain.frequency);
    EXPECT_FALSE(plain.level);
    EXPECT_EQ(plain.sampleRate, 48000);
    EXPECT_FALSE(plain.json);
    // A sweep still takes a fixed value for the other axis: a level sweep with --freq, a frequency
    // sweep with --level.
    EXPECT_EQ(std::get<MeasureCommand>(parse("measure --sweep level --freq 440")).sweep, MeasureSweep::Level);
    EXPECT_EQ(std::get<MeasureCommand>(parse("measure --sweep=freq --level -20")).sweep, MeasureSweep::Freq);
}

TEST(MeasureArgs, RefusesWithOneLine) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"measure out.txt", "'measure' takes no file argument ('out.txt')"},
        {"measure --freq 24000", "--freq must be at least 1 Hz and below half the rate (24000 Hz)"},
        {"measure --rate 44100 --freq 22050", "--freq must be at least 1 Hz and below half the rate (22050 Hz)"},
        {"measure --freq 0.4", "--freq must be at least 1 Hz and below half the rate (24000 Hz)"},
        {"measure --freq abc", "--freq must be a number, not 'abc'"},
        {"measure --level 30", "--level must be between -140 and 24 dBFS"},
        {"measure --rate 1000", "--rate must be between 8000 and 384000 Hz"},
        {"measure --rate 48000.5", "--rate must be a whole number, not '48000.5'"},
        {"measure --sweep time", "--sweep must be level or freq, not 'time'"},
        {"measure --sweep level --level -6", "--sweep level runs its own levels (-60 to +12 dBFS); leave out --level"},
        {"measure --sweep freq --freq 100", "--sweep freq runs its own frequencies (20 Hz to 20 kHz); leave out --freq"},
        {"measure --json=yes", "option --json takes no value"},
        {"measure --set drive", "--set expects NAME=VALUE, not 'drive'"},
        {"measure --blocks 3", "unknown option --blocks for 'measure'"},
    };
    for (const auto& c : cases) {
        try {
            // A normal return fails the case; an exception other than UsageError escapes the loop
            // and fails the test.
            parse(c.line);
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.line;
        }
    }
}

}  // namespace
}  // namespace tovik::cli
