#pragma once
// One parameter: its range, step and texts, and its plain value held atomically.
// Values are plain units; the normalised 0..1 form exists only at the host/editor boundary.

#include <atomic>
#include <cstddef>
#include <initializer_list>

namespace tovik {

enum class ParamType { kDouble, kBool, kEnum };

// The leading decimal number of a text, read as parameter texts are: blanks skipped, one '+'
// allowed, then std::from_chars (no hexadecimal, no locale). Returns how many characters of
// `text` it used, 0 when there is no number. A number too large for a double reads as an
// infinity of its sign, one too small as zero.
std::size_t ReadLeadingNumber(const char* text, double& number);

inline constexpr std::size_t kParamTextSize = 32;  // 31 characters and the terminator
inline constexpr int kMaxDisplayTexts = 8;

class Param {
 public:
  void initDouble(const char* name, double defaultValue, double minValue, double maxValue,
                  double step, const char* label, const char* group = "");
  void initBool(const char* name, bool defaultValue, const char* group = "");
  void initEnum(const char* name, int defaultValue, std::initializer_list<const char*> items,
                const char* group = "");

  // Value rules.
  double constrain(double x) const;
  double toNormalised(double x) const;
  double fromNormalised(double n) const;

  double value() const { return value_.load(std::memory_order_relaxed); }
  // Stores constrain(x). A non-finite x is refused (returns false) and the value is kept.
  bool set(double x);

  // Host-facing form: normalised for double parameters, plain for bool and enum.
  double hostValue() const { return toHost(value()); }
  double toHost(double plain) const;
  double fromHost(double hostValue) const;  // constrained plain value
  double hostMin() const;
  double hostMax() const;
  double hostDefault() const;

  // Text of a plain value: a display text, else the number with the display precision.
  // `out` receives at most kParamTextSize characters including the terminator.
  void displayText(double x, char* out, std::size_t capacity) const;
  // Host's value_to_text: display text plus " label" when no display text applies.
  bool hostValueToText(double hostValue, char* out, std::size_t capacity) const;
  // Text to plain value; false when the text holds a non-finite number.
  bool textToPlain(const char* text, double& plain) const;

  ParamType type() const { return type_; }
  bool stepped() const { return type_ != ParamType::kDouble; }
  double minValue() const { return min_; }
  double maxValue() const { return max_; }
  double step() const { return step_; }
  double defaultValue() const { return default_; }
  int precision() const { return precision_; }
  const char* name() const { return name_; }
  const char* label() const { return label_; }
  const char* group() const { return group_; }
  int displayTextCount() const { return textCount_; }

 private:
  struct DisplayText {
    double value = 0.0;
    char text[kParamTextSize] = {};
  };

  void initCommon(ParamType type, const char* name, double defaultValue, double minValue,
                  double maxValue, double step, const char* label, const char* group);
  void addDisplayText(double value, const char* text);
  const char* matchingDisplayText(double constrained) const;

  ParamType type_ = ParamType::kDouble;
  double min_ = 0.0;
  double max_ = 1.0;
  double step_ = 0.001;
  double default_ = 0.0;
  int precision_ = 3;
  char name_[kParamTextSize] = {};
  char label_[kParamTextSize] = {};
  char group_[kParamTextSize] = {};
  DisplayText texts_[kMaxDisplayTexts];
  int textCount_ = 0;
  std::atomic<double> value_{0.0};
};

// Decimals shown for a step: 0.01 → 2, 0.1 → 1, 1 → 0 (at most 6).
int displayPrecision(double step);

}  // namespace tovik
