#include "host/cli/param_values.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "framework/param.h"

namespace tovik::cli {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

struct LeadingNumber {
    double value;
    std::string rest;  // trimmed text after the number
};

// Read as Tovik reads a parameter text, so that nothing the tool accepts means something else
// to the plug-in (strtod would take "0x10" for 16 where the plug-in reads 0).
std::optional<LeadingNumber> leadingNumber(const std::string& text) {
    double v = 0.0;
    const std::size_t used = ReadLeadingNumber(text.c_str(), v);
    if (used == 0 || !std::isfinite(v)) return std::nullopt;
    return LeadingNumber{v, trim(std::string_view(text).substr(used))};
}

// Whole-number test with room for the rounding of a decimal text.
bool isWhole(double v) { return std::abs(v - std::round(v)) < 1e-9; }

}  // namespace

std::string normaliseParamName(std::string_view name) {
    std::string out = lower(trim(name));
    for (char& c : out)
        if (c == ' ' || c == '_') c = '-';
    return out;
}

ParamResolver::ParamResolver(const host::PluginInstance& plugin) : plugin_(plugin), params_(plugin.params()) {}

const host::ParamInfo& ParamResolver::find(const std::string& name) const {
    const std::string wanted = normaliseParamName(name);
    for (const auto& p : params_)
        if (normaliseParamName(p.name) == wanted) return p;
    std::string known;
    for (const auto& p : params_) known += (known.empty() ? "" : ", ") + normaliseParamName(p.name);
    throw UsageError("unknown parameter '" + name + "' (known: " + known + ")");
}

double ParamResolver::hostValue(const host::ParamInfo& param, const std::string& rawText) const {
    const std::string text = trim(rawText);
    const std::string name = param.name;
    const bool stepped = (param.flags & CLAP_PARAM_IS_STEPPED) != 0;

    if (stepped && param.maxValue - param.minValue <= 1000.0) {
        // Stepped parameters carry plain values: offer their display texts
        // (any letter case) and their whole numbers.
        std::vector<std::string> shownTexts;
        for (double v = std::ceil(param.minValue); v <= param.maxValue; v += 1.0) {
            const auto shown = plugin_.valueToText(param.id, v);
            if (!shown) continue;
            if (lower(trim(*shown)) == lower(text)) return v + 0.0;
            shownTexts.push_back(trim(*shown));
        }
        std::string choices;
        for (std::size_t i = 0; i < shownTexts.size(); ++i)
            choices += (i == 0 ? "" : i + 1 == shownTexts.size() ? " or " : ", ") + shownTexts[i];
        const auto number = leadingNumber(text);
        if (number && number->rest.empty() && isWhole(number->value) && number->value >= param.minValue &&
            number->value <= param.maxValue)
            return std::round(number->value) + 0.0;  // "-0" is 0, not a negative zero
        throw UsageError("bad value '" + rawText + "' for " + name + " (use " + choices + ")");
    }

    const auto number = leadingNumber(text);
    if (!number) {
        // A display text of a continuous parameter: accept it only if the
        // plug-in shows its own reading of it the same way.
        const auto value = plugin_.textToValue(param.id, text);
        if (value && std::isfinite(*value)) {
            const auto shown = plugin_.valueToText(param.id, *value);
            if (shown && lower(trim(*shown)) == lower(text)) return *value + 0.0;
        }
        throw UsageError("bad value '" + rawText + "' for " + name + " (expected a number)");
    }

    // The plain range and unit as the plug-in displays its extremes, e.g.
    // "0.00 dB" and "24.00 dB".
    const auto lowText = plugin_.valueToText(param.id, param.minValue);
    const auto highText = plugin_.valueToText(param.id, param.maxValue);
    const auto low = lowText ? leadingNumber(*lowText) : std::nullopt;
    const auto high = highText ? leadingNumber(*highText) : std::nullopt;
    if (!number->rest.empty() && !(low && lower(number->rest) == lower(low->rest)))
        throw UsageError("bad value '" + rawText + "' for " + name);
    if (low && high) {
        const double lo = std::min(low->value, high->value);
        const double hi = std::max(low->value, high->value);
        const double slack = (hi - lo) * 1e-9;
        if (number->value < lo - slack || number->value > hi + slack)
            throw UsageError("value '" + rawText + "' for " + name + " is outside " + trim(*lowText) + " .. " +
                             trim(*highText));
    }
    const auto value = plugin_.textToValue(param.id, text);
    if (!value || !std::isfinite(*value) || *value < param.minValue || *value > param.maxValue)
        throw UsageError("bad value '" + rawText + "' for " + name);
    return *value + 0.0;  // a typed "-0" is stored as 0, not as a negative zero
}

ParamChange ParamResolver::resolve(const ParamAssignment& assignment) const {
    const auto& param = find(assignment.name);
    return {param.id, hostValue(param, assignment.value)};
}

}  // namespace tovik::cli
