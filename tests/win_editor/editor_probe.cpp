// Windows side of the Wine editor test: our host opens Tovik's editor in its own top-level window
// and runs its message loop, while the driver on the Linux side moves the real (X) pointer.
// Commands come one per line on standard input and are answered one line each:
//
//   param <id>   ->  param <id> <value>                    the host's view of a parameter
//   size         ->  size <get_size w> <h> <window w> <h> <editor w> <h>
//                    get_size, our window's client area and the editor's own window
//   dpi <n> [top] ->  dpi <n>   WM_DPICHANGED for <n> DPI sent to the editor's window (or, with
//                    "top", to ours, as the system sends it to a top-level window)
//   delta        ->  delta <output rms / input rms>        a sine through the plug-in, now
//   reopen       ->  reopen <0|1> <editor window or 0>     gui hide then show, as hosts do
//   quit
//
// At start it prints "ready <x> <y> <w> <h>": the editor's screen origin and size. With
// --set-scale S the probe is a host that calls gui set_scale(S) before showing the editor.
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "host/lib/plugin_instance.h"
#include "host/lib/plugin_module.h"
#include "host/lib/win32_editor_window.h"
#include "tests/support/line_queue.h"

namespace {

using namespace tovik::host;
using tovik::test::LineQueue;

constexpr double kSampleRate = 48000.0;
constexpr std::uint32_t kBlock = 512;

// A 440 Hz sine at half scale through the plug-in, 16 blocks; the rms ratio of the last block.
// DELTA held leaves only the difference from the aligned input, far below the input.
class SineProbe {
public:
    explicit SineProbe(PluginInstance& plugin) : plugin_(plugin), in_(2, std::vector<double>(kBlock)), out_(in_) {}

    double ratio() {
        double inSum = 0.0, outSum = 0.0;
        for (int block = 0; block < 16; ++block) {
            for (std::uint32_t i = 0; i < kBlock; ++i, ++n_)
                in_[0][i] = in_[1][i] = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(n_) / kSampleRate);
            double* in[] = {in_[0].data(), in_[1].data()};
            double* out[] = {out_[0].data(), out_[1].data()};
            plugin_.process(kBlock, in, out);
            if (block < 15) continue;
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                inSum += in_[0][i] * in_[0][i];
                outSum += out_[0][i] * out_[0][i];
            }
        }
        return std::sqrt(outSum / inSum);
    }

private:
    PluginInstance& plugin_;
    std::vector<std::vector<double>> in_, out_;
    std::uint64_t n_ = 0;
};

int run(const std::string& pluginPath, double setScale) {
    PluginModule module(pluginPath);
    PluginInstance plugin(module);
    if (!plugin.init()) throw HostError("the plug-in failed to initialise");
    if (!plugin.activate(kSampleRate, 1, kBlock)) throw HostError("the plug-in refused to activate");
    if (!plugin.startProcessing()) throw HostError("the plug-in refused to start processing");
    SineProbe sine(plugin);

    EditorWindowOptions options;
    options.screenScale = setScale;
    Win32EditorWindow window(plugin, options);
    window.run(0.3);  // first frames presented
    int x = 0, y = 0;
    window.screenOrigin(x, y);
    std::cout << "ready " << x << ' ' << y << ' ' << window.width() << ' ' << window.height() << std::endl;

    LineQueue commands;
    for (;;) {
        window.run(0.01);
        std::string line;
        while (commands.pop(line)) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            if (command == "quit") {
                plugin.stopProcessing();
                return 0;
            }
            if (command == "param") {
                clap_id id = 0;
                words >> id;
                const auto value = plugin.paramValue(id);
                std::cout << "param " << id << ' ' << (value ? *value : NAN) << std::endl;
            } else if (command == "size") {
                std::uint32_t w = 0, h = 0;
                window.gui().get_size(plugin.clap(), &w, &h);
                RECT r{}, e{};
                GetClientRect(window.topLevel(), &r);
                if (window.editorChild() != nullptr) GetClientRect(window.editorChild(), &e);
                std::cout << "size " << w << ' ' << h << ' ' << r.right << ' ' << r.bottom << ' ' << e.right << ' '
                          << e.bottom << std::endl;
            } else if (command == "dpi") {
                unsigned dpi = 0;
                std::string where;
                words >> dpi >> where;
                const HWND target = where == "top" ? window.topLevel() : window.editorChild();
                // The suggested rectangle is our window as it is: the editor's size decides ours.
                RECT r{};
                GetWindowRect(window.topLevel(), &r);
                SendMessageW(target, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&r));
                std::cout << "dpi " << dpi << std::endl;
            } else if (command == "reopen") {
                window.gui().hide(plugin.clap());
                const bool shown = window.gui().show(plugin.clap());
                window.run(0.1);
                std::cout << "reopen " << shown << ' ' << (window.editorChild() != nullptr) << std::endl;
            } else if (command == "delta") {
                std::cout << "delta " << sine.ratio() << std::endl;
            } else {
                std::cout << "error unknown command '" << line << "'" << std::endl;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    double setScale = 0.0;
    if (argc == 4 && std::string(argv[2]) == "--set-scale") setScale = std::atof(argv[3]);
    if ((argc != 2 && argc != 4) || (argc == 4 && !(setScale > 0.0))) {
        std::fprintf(stderr, "usage: %s <Tovik.clap> [--set-scale S]\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1], setScale);
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
}
