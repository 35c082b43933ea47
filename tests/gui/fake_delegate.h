#pragma once
// An editor delegate for tests: parameters set up by the test, every gesture call and resize
// recorded in order.

#include <string>
#include <vector>

#include "framework/gui/editor_delegate.h"
#include "framework/param.h"

namespace tovik::gui::testing {

struct DelegateCall {
  enum Kind { Begin, Value, End, Resize } kind;
  int param = -1;       // Begin, Value, End
  double value = 0.0;   // Value
  int width = 0, height = 0;  // Resize
  bool askHost = false;       // Resize
  bool operator==(const DelegateCall&) const = default;
};

inline DelegateCall MakeCall(DelegateCall::Kind kind, int param, double value = 0.0, int width = 0,
                             int height = 0, bool askHost = false) {
  DelegateCall c{kind};
  c.param = param;
  c.value = value;
  c.width = width;
  c.height = height;
  c.askHost = askHost;
  return c;
}

inline std::string ToString(const DelegateCall& c) {
  switch (c.kind) {
    case DelegateCall::Begin: return "begin " + std::to_string(c.param);
    case DelegateCall::Value: return "value " + std::to_string(c.param) + " " + std::to_string(c.value);
    case DelegateCall::End: return "end " + std::to_string(c.param);
    case DelegateCall::Resize:
      return "resize " + std::to_string(c.width) + "x" + std::to_string(c.height) +
             (c.askHost ? " ask" : "");
  }
  return "?";
}

class FakeDelegate : public IEditorDelegate {
 public:
  // `count` parameters, each a double 0..100 (step 0.1, default 0, label "%") until the test
  // sets it up otherwise through Param(i).
  explicit FakeDelegate(int count = 4) : params_(std::size_t(count)) {
    for (auto& p : params_) p.initDouble("Param", 0.0, 0.0, 100.0, 0.1, "%");
  }

  tovik::Param& Param(int i) { return params_[std::size_t(i)]; }
  const tovik::Param* GetParam(int i) const override {
    return i >= 0 && i < int(params_.size()) ? &params_[std::size_t(i)] : nullptr;
  }

  void BeginInformHostOfParamChangeFromUI(int i) override { calls.push_back(MakeCall(DelegateCall::Begin, i)); }
  void SendParameterValueFromUI(int i, double v) override {
    calls.push_back(MakeCall(DelegateCall::Value, i, v));
    // What the binding does: the parameter follows the editor.
    if (const tovik::Param* p = GetParam(i)) params_[std::size_t(i)].set(p->fromNormalised(v));
  }
  void EndInformHostOfParamChangeFromUI(int i) override { calls.push_back(MakeCall(DelegateCall::End, i)); }
  void EditorResizeFromUI(int w, int h, bool askHost) override {
    calls.push_back(MakeCall(DelegateCall::Resize, -1, 0.0, w, h, askHost));
  }

  // The calls as text, one per entry ("begin 0", "value 0 0.500000", "end 0", "resize 910x455 ask").
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(ToString(c));
    return out;
  }
  std::vector<DelegateCall> calls;

 private:
  std::vector<tovik::Param> params_;
};

}  // namespace tovik::gui::testing
