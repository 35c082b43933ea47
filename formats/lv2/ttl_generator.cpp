// Build-time tool: writes the LV2 bundle's manifest.ttl and tovik.ttl from the plug-in's own
// descriptor and parameter table, so names, ranges, defaults, units and texts have one source.
//   tovik_lv2_ttl BUNDLE_DIR BINARY_NAME
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "formats/lv2/port_layout.h"
#include "framework/param.h"
#include "framework/temp_file.h"
#include "plugin/descriptor.h"
#include "plugin/param_table.h"
#include "tovik_version.h"

namespace tovik::lv2 {
namespace {

// Both files begin with these prefixes, so every prefixed name either file uses resolves; the
// manifest needs only lv2:, ui: and rdfs:.
const char kPrefixes[] =
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// A Turtle string literal.
std::string quoted(const char* text) {
  // Escapes only the double quote and the backslash, each by a preceding backslash; every other
  // byte is copied unchanged, so `say "hi"` becomes "say \"hi\"".
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + '"';
}

// "Bass Protect" -> "bass_protect": LV2 symbols are C identifiers.
std::string symbolOf(const char* name) {
  // Each byte maps to one output byte, so the symbol has the name's length.
  std::string out;
  for (const char* c = name; *c; ++c) {
    const char ch = *c;
    // ASCII upper case is lowered by offset; lower case and digits are kept; spaces, punctuation
    // and every non-ASCII byte become '_'.
    if (ch >= 'A' && ch <= 'Z') out += static_cast<char>(ch - 'A' + 'a');
    else if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) out += ch;
    else out += '_';
  }
  return out;
}

// A number as Turtle reads it back exactly (a decimal point makes it a decimal, not an integer).
std::string number(double v) {
  char text[64];
  // 17 significant digits are enough for any double to read back as the same value.
  std::snprintf(text, sizeof text, "%.17g", v);
  std::string s = text;
  // "%.17g" prints 1.0 as "1", which becomes "1.0"; 0.5 and 1e+20 already hold '.' or 'e' and stay
  // as they are.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// The unit for a parameter's label; false for a label LV2 has no unit for and that is not empty.
bool unitFor(const char* label, std::string& unit) {
  if (std::strcmp(label, "dB") == 0) unit = "units:db";
  else if (std::strcmp(label, "%") == 0) unit = "units:pc";
  else if (label[0] == '\0') unit.clear();
  else return false;
  return true;
}

// `index` is both the LV2 port index and the parameter id. The common fields are streamed before
// the type check, so a false return leaves a half-written port in `out`; main then writes no file.
bool writeParamPort(std::ostream& out, int index, const Param& p) {
  out << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << index
      << " ;\n    lv2:symbol " << quoted(symbolOf(p.name()).c_str()) << " ;\n    lv2:name "
      << quoted(p.name()) << " ;\n    lv2:default " << number(p.defaultValue())
      << " ;\n    lv2:minimum " << number(p.minValue()) << " ;\n    lv2:maximum "
      << number(p.maxValue()) << " ;\n";
  // Only a double parameter can fail, through a label without an LV2 unit; bool and enum ports
  // carry no unit.
  switch (p.type()) {
    case ParamType::kDouble: {
      std::string unit;
      if (!unitFor(p.label(), unit)) {
        std::fprintf(stderr, "tovik_lv2_ttl: no LV2 unit for label \"%s\" of %s\n", p.label(),
                     p.name());
        return false;
      }
      if (!unit.empty()) out << "    units:unit " << unit << " ;\n";
      break;
    }
    case ParamType::kBool:
      out << "    lv2:portProperty lv2:toggled , lv2:integer ;\n";
      // Only the kActive switch is designated lv2:enabled, the port hosts use to bypass the
      // plug-in.
      if (index == kActive) out << "    lv2:designation lv2:enabled ;\n";
      break;
    case ParamType::kEnum: {
      out << "    lv2:portProperty lv2:integer , lv2:enumeration ;\n";
      char text[kParamTextSize];
      // One scale point per integer from min to max inclusive; min 0 and max 2 give points 0.0,
      // 1.0 and 2.0, each labelled by the parameter's own display text.
      for (int v = static_cast<int>(p.minValue()); v <= static_cast<int>(p.maxValue()); ++v) {
        p.displayText(v, text, sizeof text);
        out << "    lv2:scalePoint [ rdfs:label " << quoted(text) << " ; rdf:value " << v
            << ".0 ] ;\n";
      }
      break;
    }
  }
  out << "  ] ;\n";
  return true;
}

void writeAudioPort(std::ostream& out, std::uint32_t index, bool input, std::uint32_t channel,
                    std::uint32_t channels) {
  static const char* const kSide[] = {"l", "r"};
  static const char* const kSideName[] = {"L", "R"};
  std::string symbol = input ? "in" : "out";
  std::string name = input ? "In" : "Out";
  // Stereo ports get a side suffix ("in_l", "In L"); mono keeps the bare "in" and "In". `channel`
  // must be 0 or 1 here to index kSide.
  if (channels == 2) {
    symbol += std::string("_") + kSide[channel];
    name += std::string(" ") + kSideName[channel];
  }
  out << "  lv2:port [\n    a lv2:" << (input ? "InputPort" : "OutputPort")
      << " , lv2:AudioPort ;\n    lv2:index " << index << " ;\n    lv2:symbol "
      << quoted(symbol.c_str()) << " ;\n    lv2:name " << quoted(name.c_str()) << " ;\n  ] ;\n";
}

// Writes one plugin subject per variant. Port indexes come from port_layout.h, in the order the
// adapter expects: parameters, delta, latency, audio inputs, audio outputs.
bool writePlugin(std::ostream& out, const Variant& v, const clap_plugin_descriptor_t& d,
                 const Param* params) {
  out << "<" << v.uri << ">\n  a lv2:Plugin , lv2:DistortionPlugin , doap:Project ;\n  doap:name "
      << quoted(v.name) << " ;\n  doap:maintainer [ foaf:name " << quoted(d.vendor)
      << " ] ;\n  rdfs:comment " << quoted(d.description) << " ;\n"
      // LV2 versions have two numbers, odd ones and a zero minor marking development
      // releases: the major version moves into the minor number's thousands.
      << "  lv2:minorVersion " << kVersionMajor * 1000 + kVersionMinor
      << " ;\n  lv2:microVersion " << kVersionPatch << " ;\n"
      << "  lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , "
         "bufsz:boundedBlockLength ;\n"
      << "  opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
      << "  lv2:extensionData state:interface ;\n"
      << "  ui:ui <" << kUiUri << "> ;\n";
  // Stops at the first parameter that fails; the ports after it are not written.
  for (int i = 0; i < kNumParams; ++i)
    if (!writeParamPort(out, i, params[i])) return false;
  // Delta is a toggle that hosts must not automate; it always sits at index kNumParams.
  out << "  lv2:port [\n    a lv2:InputPort , lv2:ControlPort ;\n    lv2:index " << kDeltaPort
      << " ;\n    lv2:symbol \"delta\" ;\n    lv2:name \"Delta\" ;\n"
      << "    rdfs:comment \"Held on: only what Tovik adds, aligned with the dry signal\" ;\n"
      << "    lv2:default 0.0 ;\n    lv2:minimum 0.0 ;\n    lv2:maximum 1.0 ;\n"
      << "    lv2:portProperty lv2:toggled , lv2:integer , pprop:notAutomatic ;\n  ] ;\n";
  // Latency is an output the plug-in reports, in frames, capped at 8192 and hidden from generic
  // host GUIs.
  out << "  lv2:port [\n    a lv2:OutputPort , lv2:ControlPort ;\n    lv2:index " << kLatencyPort
      << " ;\n    lv2:symbol \"latency\" ;\n    lv2:name \"Latency\" ;\n"
      << "    lv2:minimum 0.0 ;\n    lv2:maximum 8192.0 ;\n    units:unit units:frame ;\n"
      << "    lv2:designation lv2:latency ;\n"
      << "    lv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n  ] ;\n";
  // With N parameters in stereo, the inputs are N+2 and N+3 and the outputs are N+4 and N+5.
  for (std::uint32_t c = 0; c < v.channels; ++c)
    writeAudioPort(out, audioInputPort(c), true, c, v.channels);
  for (std::uint32_t c = 0; c < v.channels; ++c)
    writeAudioPort(out, audioOutputPort(v.channels, c), false, c, v.channels);
  // The " ." ends the plugin subject that began with its URI.
  out << "  .\n\n";
  return true;
}

// Tovik's own editor, embedded in the host's window; it runs from the host's idle calls.
void writeUi(std::ostream& out, const char* binary) {
  // The binary name is written as a URI relative to the bundle, exactly as passed on the command
  // line.
  out << "<" << kUiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << binary << "> ;\n"
      << "  lv2:requiredFeature ui:parent , ui:idleInterface ;\n"
      << "  lv2:optionalFeature ui:resize , ui:touch , "
         "<http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "  lv2:extensionData ui:idleInterface , ui:resize .\n";
}

// Writes to a temporary file beside `path` and then moves it over `path`, so a failed run leaves
// the old file in place rather than a partial one.
bool writeFile(const std::string& path, const std::string& text) {
  std::string temp = TempPathBeside(path);
  const int fd = OpenTempFile(temp);
  if (fd < 0) {
    std::perror(path.c_str());
    return false;
  }
  FILE* f = fdopen(fd, "wb");
  // A failed fdopen counts as not written and not closed, so it goes down the same error path.
  const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = f && std::fclose(f) == 0;
  // On any failure the error is printed against the final path and the temporary file is removed.
  if (!written || !closed || !MoveFileOver(temp, path)) {
    std::perror(path.c_str());
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace
}  // namespace tovik::lv2

// Exit codes: 2 for wrong arguments, 1 for any failure, 0 once both files are written.
int main(int argc, char** argv) {
  using namespace tovik::lv2;
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovik_lv2_ttl BUNDLE_DIR BINARY_NAME\n");
    return 2;
  }
  const std::string dir = argv[1];
  const char* binary = argv[2];
  // The parameter table is filled by the plug-in's own initialiser, so ranges, defaults and texts
  // match the running plug-in.
  static tovik::Param params[tovik::kNumParams];
  tovik::initTovikParams(params);
  // A null descriptor ends the run before anything is written.
  const clap_plugin_descriptor_t* d = tovik::makeDescriptor();
  if (d == nullptr) return 1;

  std::ostringstream manifest;
  manifest << kPrefixes;
  for (const Variant& v : kVariants)
    manifest << "<" << v.uri << ">\n  a lv2:Plugin ;\n  lv2:binary <" << binary
             << "> ;\n  rdfs:seeAlso <tovik.ttl> .\n\n";
  manifest << "<" << kUiUri << ">\n  a ui:X11UI ;\n  ui:binary <" << binary
           << "> ;\n  rdfs:seeAlso <tovik.ttl> .\n";

  std::ostringstream plugins;
  plugins << kPrefixes;
  bool ok = true;
  // The && short-circuits, so after one variant fails no further plugin subjects are written.
  for (const Variant& v : kVariants) ok = ok && writePlugin(plugins, v, *d, params);
  writeUi(plugins, binary);
  // The descriptor is freed before `ok` is checked, so the failure path frees it too.
  tovik::freeDescriptor(d);
  if (!ok) return 1;
  // The manifest is written first; if it fails, tovik.ttl is not attempted, and if tovik.ttl
  // fails, the manifest has already been replaced.
  return writeFile(dir + "/manifest.ttl", manifest.str()) &&
                 writeFile(dir + "/tovik.ttl", plugins.str())
             ? 0
             : 1;
}
