/*
 * Implements a parameter's value rules and texts. initCommon sets the range, the precision and the
 * texts. constrain snaps bool and enum values to the step and clamps every value to the range, and
 * the host conversions and text routines all build on it. Double parameters travel to the host
 * normalised, bool and enum parameters as plain snapped values.
 */
#include "framework/param.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace tovik {
namespace {

void copyText(char (&dst)[kParamTextSize], const char* src) {
  std::snprintf(dst, kParamTextSize, "%s", src ? src : "");
}

}  // namespace

int displayPrecision(double step) {
  int p = 0;
  double s = step;
  // Scales the step until it is whole: 0.25 becomes 2.5, then 25, giving 2. A step such as 1.0/3
  // hits the cap and gives 6.
  while (p <= 5 && s != std::floor(s)) {
    ++p;
    s *= 10.0;
  }
  return p;
}

void Param::initCommon(ParamType type, const char* name, double defaultValue, double minValue,
                       double maxValue, double step, const char* label, const char* group) {
  type_ = type;
  min_ = minValue;
  // Max is pushed at least one step above min, so a range of 5..5 with step 1 becomes 5..6, and
  // toNormalised does not divide by zero for a positive step.
  max_ = std::max(maxValue, minValue + step);
  step_ = step;
  default_ = defaultValue;
  precision_ = displayPrecision(step);
  copyText(name_, name);
  copyText(label_, label);
  copyText(group_, group);
  textCount_ = 0;
  value_.store(constrain(defaultValue), std::memory_order_relaxed);
}

void Param::initDouble(const char* name, double defaultValue, double minValue, double maxValue,
                       double step, const char* label, const char* group) {
  initCommon(ParamType::kDouble, name, defaultValue, minValue, maxValue, step, label, group);
}

void Param::initBool(const char* name, bool defaultValue, const char* group) {
  initCommon(ParamType::kBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, "", group);
  addDisplayText(0.0, "off");
  addDisplayText(1.0, "on");
}

void Param::initEnum(const char* name, int defaultValue, std::initializer_list<const char*> items,
                     const char* group) {
  // An empty item list gives a range of 0..0, which initCommon widens to 0..1.
  const double maxValue = items.size() > 0 ? static_cast<double>(items.size() - 1) : 0.0;
  initCommon(ParamType::kEnum, name, defaultValue, 0.0, maxValue, 1.0, "", group);
  double v = 0.0;
  // Item k gets the display text for value k, so items beyond kMaxDisplayTexts have no text.
  for (const char* item : items) addDisplayText(v++, item);
}

void Param::addDisplayText(double value, const char* text) {
  if (textCount_ >= kMaxDisplayTexts) return;
  texts_[textCount_].value = value;
  copyText(texts_[textCount_].text, text);
  ++textCount_;
}

double Param::constrain(double x) const {
  // For example, an enum value of 1.6 becomes 2 and 2.5 becomes 3; double parameters are only
  // clamped.
  if (stepped()) x = std::round(x / step_) * step_;  // halves away from zero
  return std::clamp(x, min_, max_);
}

double Param::toNormalised(double x) const {
  return std::clamp((constrain(x) - min_) / (max_ - min_), 0.0, 1.0);
}

double Param::fromNormalised(double n) const { return min_ + (max_ - min_) * n; }

bool Param::set(double x) {
  // A NaN or infinity here would reach the engine's smoothers and poison the audio.
  if (!std::isfinite(x)) return false;
  value_.store(constrain(x), std::memory_order_relaxed);
  return true;
}

double Param::toHost(double plain) const {
  // Bool and enum values go to the host unscaled but snapped, so 1.4 on an enum becomes 1.
  return type_ == ParamType::kDouble ? toNormalised(plain) : constrain(plain);
}

double Param::fromHost(double hostValue) const {
  return type_ == ParamType::kDouble ? constrain(fromNormalised(hostValue)) : constrain(hostValue);
}

double Param::hostMin() const { return type_ == ParamType::kDouble ? 0.0 : min_; }
double Param::hostMax() const { return type_ == ParamType::kDouble ? 1.0 : max_; }
double Param::hostDefault() const { return toHost(default_); }

const char* Param::matchingDisplayText(double constrained) const {
  for (int i = 0; i < textCount_; ++i) {
    if (texts_[i].value == constrained && texts_[i].text[0] != '\0') return texts_[i].text;
  }
  return nullptr;
}

void Param::displayText(double x, char* out, std::size_t capacity) const {
  if (out == nullptr || capacity == 0) return;
  const std::size_t size = std::min(capacity, kParamTextSize + 1);  // at most 32 characters
  // Display texts are matched on the constrained value, so 0.7 on a bool shows "on".
  if (const char* text = matchingDisplayText(constrain(x))) {
    std::snprintf(out, size, "%s", text);
    return;
  }
  if (x == 0.0) x = 0.0;  // a negative zero prints as zero
  // With no decimals, values that fit an int print as an integer; larger values fall back to
  // "%.0f".
  if (precision_ == 0 && std::fabs(x) < 2.0e9) {
    std::snprintf(out, size, "%d", static_cast<int>(std::round(x)));
  } else {
    std::snprintf(out, size, "%.*f", precision_, x);
  }
}

bool Param::hostValueToText(double hostValue, char* out, std::size_t capacity) const {
  if (out == nullptr || capacity == 0 || !std::isfinite(hostValue)) return false;
  const double x = fromHost(hostValue);
  char text[kParamTextSize + 1];
  displayText(x, text, sizeof text);
  // A label "ms" turns "20" into "20 ms"; text that comes from a display text gets no label.
  const bool labelled = label_[0] != '\0' && matchingDisplayText(x) == nullptr;
  const int length = labelled ? std::snprintf(out, capacity, "%s %s", text, label_)
                              : std::snprintf(out, capacity, "%s", text);
  // Returns false when snprintf truncated: "20 ms" needs 6 bytes, so a capacity of 4 fails.
  return length >= 0 && static_cast<std::size_t>(length) + 1 <= capacity;
}

std::size_t ReadLeadingNumber(const char* text, double& number) {
  // from_chars, unlike strtod, does not depend on the host's locale for the decimal point.
  const char* begin = text;
  while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r' || *begin == '\f' ||
         *begin == '\v')
    ++begin;
  // A single '+' is skipped because from_chars rejects it; "+-5" keeps the '+' and so reads no
  // number.
  if (*begin == '+' && begin[1] != '-') ++begin;
  const char* end = begin + std::strlen(begin);
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc::invalid_argument) return 0;
  if (ec == std::errc::result_out_of_range) {
    const std::string_view match(begin, static_cast<std::size_t>(ptr - begin));
    // from_chars leaves the value unchanged on overflow, so a negative exponent and the sign
    // choose the result: "1e999" gives infinity, "-1e999" negative infinity, and "1e-999" zero.
    const bool tiny = match.find("e-") != std::string_view::npos || match.find("E-") != std::string_view::npos;
    const double infinity = std::numeric_limits<double>::infinity();
    value = tiny ? 0.0 : (match.front() == '-' ? -infinity : infinity);
  }
  number = value;
  // The count includes skipped blanks and the '+', so "  +2x" returns 4.
  return static_cast<std::size_t>(ptr - text);
}

bool Param::textToPlain(const char* text, double& plain) const {
  if (text == nullptr) return false;
  for (int i = 0; i < textCount_; ++i) {
    // Display texts are matched exactly and before any number is read, so "on" reads as 1 on a
    // bool.
    if (std::strcmp(texts_[i].text, text) == 0) {
      plain = texts_[i].value;
      return true;
    }
  }
  if (type_ != ParamType::kDouble) {
    // Bool and enum texts that match no display text read as 0 rather than failing.
    plain = 0.0;
    return true;
  }
  // A leading decimal number, trailing text ignored; no number reads as 0.
  double number = 0.0;
  if (ReadLeadingNumber(text, number) == 0) number = 0.0;
  // "1e999" reads as infinity and is refused, while a finite 1e300 is clamped to max.
  if (!std::isfinite(number)) return false;
  plain = constrain(number);
  return true;
}

}  // namespace tovik
