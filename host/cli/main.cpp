// tovik: renders audio files through a CLAP plug-in and shows what it offers.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/cli/args.h"
#include "host/cli/audio_file.h"
#include "host/cli/demo.h"
#include "host/cli/editor.h"
#include "host/cli/info.h"
#include "host/cli/measure.h"
#include "host/cli/render.h"
#include "host/cli/self_path.h"
#include "host/cli/snapshot.h"
#include "host/cli/standard_output.h"
#include "host/lib/plugin_module.h"
#include "host/lib/plugin_search.h"
#include "host/lib/signal_cleanup.h"
#include "tovik_version.h"

namespace {

// Returned for any exception caught in main or a failed write to standard output; success is 0.
constexpr int kExitError = 2;

// The Tovik.clap that --plugin names, else the first found where CLAP hosts look.
std::string pluginOrDefault(const std::string& path) {
    // A given path is used as it stands, without searching.
    if (!path.empty()) return path;
    const auto folders =
        tovik::host::pluginSearchFolders(tovik::host::currentSearchEnvironment(tovik::cli::executableFolder()));
    // The first folder in search order that holds Tovik.clap wins.
    if (const auto found = tovik::host::findInFolders(folders, "Tovik.clap")) return found->string();
    // main catches this, prints it after "tovik: " and exits with kExitError.
    throw tovik::host::HostError("no Tovik.clap in " + tovik::host::describeSearch(folders) +
                                 " (give --plugin PATH)");
}

int run(const std::vector<std::string>& args) {
    using namespace tovik::cli;
    const Command command = parseArgs(args);
    // Commands are tested in turn; whatever is left must be a DemoCommand, and std::get throws
    // otherwise, which main reports as an error.
    if (std::holds_alternative<HelpCommand>(command)) {
        std::cout << usageText();
        return 0;
    }
    if (const auto* version = std::get_if<VersionCommand>(&command)) {
        std::cout << "tovik " << tovik::kVersionText << "\n";
        // The tool's version line is already written when loading the plug-in fails.
        const tovik::host::PluginModule module(pluginOrDefault(version->pluginPath));
        printPluginVersion(module, std::cout);
        return 0;
    }
    if (const auto* info = std::get_if<InfoCommand>(&command)) {
        const tovik::host::PluginModule module(pluginOrDefault(info->pluginPath));
        printInfo(module, std::cout);
        return 0;
    }
    if (const auto* render = std::get_if<RenderCommand>(&command)) {
        runRenderCommand(*render, pluginOrDefault(render->pluginPath), std::cout, std::cerr);
        return 0;
    }
    if (const auto* snapshot = std::get_if<SnapshotCommand>(&command)) {
        runSnapshotCommand(*snapshot, pluginOrDefault(snapshot->pluginPath), std::cout);
        return 0;
    }
    if (const auto* editor = std::get_if<EditorCommand>(&command)) {
        runEditorCommand(*editor, pluginOrDefault(editor->pluginPath), std::cout, std::cerr);
        return 0;
    }
    if (const auto* measure = std::get_if<MeasureCommand>(&command)) {
        runMeasureCommand(*measure, pluginOrDefault(measure->pluginPath), std::cout);
        return 0;
    }
    const auto& demo = std::get<DemoCommand>(command);
    runDemo(demo, pluginOrDefault(demo.pluginPath), std::cout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Done before anything is written to the streams.
    tovik::cli::guardStandardStreams();
    tovik::host::installSignalCleanup();  // no temporary file or helper outlives an interrupted run
    // Stays 2 if run throws.
    int status = kExitError;
    try {
        status = run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tovik: %s\n", e.what());
    }
    // Checked after run returns or throws, so an unwritable standard output turns even a success
    // into status 2.
    if (std::string why; !tovik::cli::flushStandardOutput(why)) {
        std::fprintf(stderr, "tovik: cannot write to the standard output: %s\n", why.c_str());
        status = kExitError;
    }
    return status;
}
