/*
 * Prints, for `tovik info`, what a host learns of a plug-in without playing it: the module's CLAP
 * version and descriptor, then, after init, parameters with their shown texts, audio-port
 * configurations and ports, latency, tail, the vector path, editor facts, the extensions it
 * answers to and spectrum diagnostics. printInfo makes one pass over a single PluginInstance, and
 * the helpers above it only format values or query the editor. Activation and the editor are each
 * opened and closed within their own step, so every later step sees the plug-in initialised,
 * inactive and without an editor. If init fails, only the descriptor is printed.
 */
#include "host/cli/info.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dsp/vector_path_choice.h"
#include "host/cli/diagnostics_info.h"
#include "host/lib/plugin_instance.h"
#include "host/lib/spectrum_diagnostics.h"

namespace tovik::cli {
namespace {

// Used only for the one activation that reads the latency once active, with 1 and this block size
// passed alongside.
constexpr double kInfoSampleRate = 48000.0;
constexpr std::uint32_t kInfoBlock = 512;

// Every descriptor string may be null, and streaming a null char pointer is undefined, so such
// fields read "(null)".
std::string orNone(const char* text) { return text == nullptr ? "(null)" : text; }

// Up to six significant digits: 0.5 prints "0.5", 20000 prints "20000", 1234567 prints
// "1.23457e+06".
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.6g", v);
    return buf;
}

// Joins the names of the set bits in table order, so stepped plus automatable gives
// "stepped,automatable"; bits not in the table are ignored, and no known bit set gives "-".
std::string paramFlags(clap_param_info_flags flags) {
    static const std::pair<clap_param_info_flags, const char*> names[] = {
        {CLAP_PARAM_IS_STEPPED, "stepped"},       {CLAP_PARAM_IS_PERIODIC, "periodic"},
        {CLAP_PARAM_IS_HIDDEN, "hidden"},         {CLAP_PARAM_IS_READONLY, "read-only"},
        {CLAP_PARAM_IS_BYPASS, "bypass"},         {CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
        {CLAP_PARAM_IS_MODULATABLE, "modulatable"}, {CLAP_PARAM_REQUIRES_PROCESS, "requires-process"},
        {CLAP_PARAM_IS_ENUM, "enum"},
    };
    std::string out;
    for (const auto& [bit, name] : names) {
        if ((flags & bit) == 0) continue;
        if (!out.empty()) out += ',';
        out += name;
    }
    return out.empty() ? "-" : out;
}

// One line per port, such as `id 0 "main", 2 channels (stereo), flags 0x1, not in place`; only a
// count of exactly 1 drops the plural, and an empty port type leaves out the parentheses.
std::string portLine(const host::AudioPortInfo& p) {
    return "id " + std::to_string(p.id) + " \"" + p.name + "\", " + std::to_string(p.channelCount) + " channel" +
           (p.channelCount == 1 ? "" : "s") + (p.portType.empty() ? "" : " (" + p.portType + ")") + ", flags 0x" +
           [&] {
               // Hex without leading zeros; 16 bytes hold the eight digits of any 32-bit value
               // plus the terminator.
               char buf[16];
               std::snprintf(buf, sizeof(buf), "%x", p.flags);
               return std::string(buf);
           }() +
           (p.inPlacePair == CLAP_INVALID_ID ? ", not in place" : ", in place with " + std::to_string(p.inPlacePair));
}

// The editor as a host sees it before opening it: no window is needed for any of this.
void printGui(const host::PluginInstance& plugin, std::ostream& out) {
    // A null extension means the plug-in has no editor, and nothing further is asked.
    const auto* gui = plugin.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    out << "gui:         ";
    if (gui == nullptr) {
        out << "none\n";
        return;
    }
    std::string apis;
    const char* embedded = nullptr;  // the sizes are asked of an editor created for this one
    // Each API is asked embedded, then floating, so the list shows that order and `embedded` keeps
    // the first API that supports embedding, the only one an editor is created for below.
    for (const char* api : {CLAP_WINDOW_API_X11, CLAP_WINDOW_API_WAYLAND, CLAP_WINDOW_API_WIN32, CLAP_WINDOW_API_COCOA})
        for (bool floating : {false, true})
            if (gui->is_api_supported(plugin.clap(), api, floating)) {
                apis += std::string(apis.empty() ? "" : ", ") + api + (floating ? " (floating)" : " (embedded)");
                if (!floating && embedded == nullptr) embedded = api;
            }
    out << (apis.empty() ? "no window API" : apis) << "\n";
    // A failed create prints no sizes and needs no destroy.
    if (embedded == nullptr || !gui->create(plugin.clap(), embedded, false)) return;
    std::uint32_t w = 0, h = 0;
    if (gui->get_size(plugin.clap(), &w, &h)) out << "  size        " << w << " x " << h << " (default)\n";
    if (gui->can_resize(plugin.clap())) {
        // Asking the editor to adjust 1 x 1 and 2^20 x 2^20 yields the nearest sizes it accepts,
        // read as its minimum and maximum; both calls must succeed for the limits to print.
        std::uint32_t minW = 1, minH = 1, maxW = 1u << 20, maxH = 1u << 20;
        if (gui->adjust_size(plugin.clap(), &minW, &minH) && gui->adjust_size(plugin.clap(), &maxW, &maxH))
            out << "  limits      " << minW << " x " << minH << " to " << maxW << " x " << maxH << "\n";
        // Zeroed so that unset fields read as false; printed only if the call succeeds, and a hint
        // with neither direction leaves the line blank after its label.
        clap_gui_resize_hints_t hints{};
        if (gui->get_resize_hints(plugin.clap(), &hints))
            out << "  resizing    " << (hints.can_resize_horizontally ? "horizontal" : "")
                << (hints.can_resize_horizontally && hints.can_resize_vertically ? " and " : "")
                << (hints.can_resize_vertically ? "vertical" : "")
                << (hints.preserve_aspect_ratio ? ", aspect " + std::to_string(hints.aspect_ratio_width) + ":" +
                                                      std::to_string(hints.aspect_ratio_height)
                                                : std::string())
                << "\n";
    } else {
        out << "  not resizable\n";
    }
    // Reached after every successful create, whichever size queries failed.
    gui->destroy(plugin.clap());
}

}  // namespace

// Built once on first call; the order here is the order `info` lists the ones the plug-in answers
// to.
const std::vector<const char*>& probedExtensionIds() {
    static const std::vector<const char*> ids{
        "org.Velmora.Tovik.spectrum-diagnostics/1",
        CLAP_EXT_STATE,
        "clap.state-context/2",
        "clap.preset-load/2",
        CLAP_EXT_RENDER,
        CLAP_EXT_TRACK_INFO,
        CLAP_EXT_LATENCY,
        CLAP_EXT_AUDIO_PORTS,
        "clap.audio-ports-activation/2",
        CLAP_EXT_AUDIO_PORTS_CONFIG,
        "clap.surround/4",
        "clap.configurable-audio-ports/1",
        CLAP_EXT_PARAMS,
        "clap.param-indication/4",
        "clap.remote-controls/2",
        "clap.note-ports",
        "clap.note-name",
        "clap.thread-pool",
        CLAP_EXT_TIMER_SUPPORT,
        CLAP_EXT_POSIX_FD_SUPPORT,
        CLAP_EXT_GUI,
        "clap.voice-info",
        CLAP_EXT_TAIL,
        "clap.context-menu/1",
    };
    return ids;
}

void printPluginVersion(const host::PluginModule& module, std::ostream& out) {
    // A module with no descriptors prints only the file line.
    for (const auto* d : module.descriptors())
        out << "plug-in " << orNone(d->name) << " " << orNone(d->version) << " (" << orNone(d->id) << ")\n";
    out << "file " << module.path() << "\n";
}

void printInfo(const host::PluginModule& module, std::ostream& out) {
    // The version is the module's own, read before any instance exists.
    const auto& entry = module.entry();
    out << "file:        " << module.path() << "\n";
    out << "CLAP:        " << entry.clap_version.major << "." << entry.clap_version.minor << "."
        << entry.clap_version.revision << "\n";

    // The one instance every step below uses.
    host::PluginInstance plugin(module);
    const auto* d = plugin.descriptor();
    // A null descriptor skips these lines, but init is still tried.
    if (d != nullptr) {
        out << "id:          " << orNone(d->id) << "\n";
        out << "name:        " << orNone(d->name) << "\n";
        out << "vendor:      " << orNone(d->vendor) << "\n";
        out << "version:     " << orNone(d->version) << "\n";
        out << "description: " << orNone(d->description) << "\n";
        out << "url:         \"" << orNone(d->url) << "\"  manual \"" << orNone(d->manual_url) << "\"  support \""
            << orNone(d->support_url) << "\"\n";
        out << "features:   ";
        // The features array ends at a null entry; a null array leaves the label with nothing
        // after it.
        if (d->features != nullptr)
            for (const char* const* f = d->features; *f != nullptr; ++f) out << " " << *f;
        out << "\n";
    }
    // Everything below needs an initialised plug-in.
    if (!plugin.init()) {
        out << "init:        failed\n";
        return;
    }

    const auto params = plugin.params();
    out << "\nparameters (" << params.size() << "):\n";
    for (const auto& p : params) {
        // A parameter without a text for a value shows "?" there.
        const auto shownDefault = plugin.valueToText(p.id, p.defaultValue);
        const auto shownMin = plugin.valueToText(p.id, p.minValue);
        const auto shownMax = plugin.valueToText(p.id, p.maxValue);
        // %-14s pads the quoted name to 14 columns; snprintf cuts any line longer than 511
        // characters.
        char line[512];
        std::snprintf(line, sizeof(line), "  %3u  %-14s range %s..%s (%s .. %s)  default %s (%s)  [%s]\n", p.id,
                      ("\"" + p.name + "\"").c_str(), number(p.minValue).c_str(), number(p.maxValue).c_str(),
                      shownMin.value_or("?").c_str(), shownMax.value_or("?").c_str(), number(p.defaultValue).c_str(),
                      shownDefault.value_or("?").c_str(), paramFlags(p.flags).c_str());
        out << line;
    }

    out << "\naudio-port configurations:\n";
    // Main input and output details appear only for configurations that have them.
    for (const auto& c : plugin.portsConfigs()) {
        out << "  " << c.id << "  \"" << c.name << "\"  in " << c.inputPortCount << " port(s)";
        if (c.hasMainInput) out << ", main " << c.mainInputChannels << " ch " << c.mainInputType;
        out << "; out " << c.outputPortCount << " port(s)";
        if (c.hasMainOutput) out << ", main " << c.mainOutputChannels << " ch " << c.mainOutputType;
        out << "\n";
    }
    out << "audio ports on a stereo track:\n";
    // The true call is printed as inputs, the false one as outputs.
    for (const auto& p : plugin.audioPorts(true)) out << "  in   " << portLine(p) << "\n";
    for (const auto& p : plugin.audioPorts(false)) out << "  out  " << portLine(p) << "\n";

    // Read before activation and again while active; the second appears only when it differs.
    const auto latencyBefore = plugin.latency();
    out << "\nlatency:     " << (latencyBefore ? std::to_string(*latencyBefore) + " samples" : "no latency extension");
    if (plugin.activate(kInfoSampleRate, 1, kInfoBlock)) {
        const auto latencyActive = plugin.latency();
        // Comparing the optionals themselves means a latency that exists only once active also
        // counts as a difference.
        if (latencyActive && latencyActive != latencyBefore)
            out << " (" << *latencyActive << " once active at " << number(kInfoSampleRate) << " Hz)";
        // Only a successful activation is undone.
        plugin.deactivate();
    }
    out << "\n";
    const auto tail = plugin.tail();
    out << "tail:        "
        << (!tail ? std::string("no tail extension")
                  : *tail >= 0x7fffffffu ? std::string("endless") : std::to_string(*tail) + " samples")
        << "\n";
    // The path in use and the highest this CPU supports can differ when the environment variable
    // asks for less.
    out << "vector path: " << vectorPathName(chosenVectorPath()) << " (this CPU runs up to "
        << vectorPathName(supportedVectorPath()) << "; TOVIK_VECTOR_PATH=scalar|sse2|avx2|avx512 chooses)\n";

    out << "\n";
    printGui(plugin, out);

    out << "\nextensions offered:\n";
    // Only listed ids are probed, so an extension not in probedExtensionIds never appears here.
    for (const char* id : probedExtensionIds())
        if (plugin.getExtension(id) != nullptr) out << "  " << id << "\n";
    // Printed only when readSpectrumDiagnostics yields a value.
    if (const auto diagnostics = host::readSpectrumDiagnostics(plugin))
        printSpectrumDiagnostics(*diagnostics, out);
    // Called once, after every query above and before the instance is destroyed at scope end.
    plugin.pumpCallback();
}

}  // namespace tovik::cli
