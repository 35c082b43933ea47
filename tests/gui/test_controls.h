#pragma once
// Small controls for the toolkit's own tests.

#include <string>
#include <vector>

#include "framework/gui/graphics.h"

namespace tovik::gui::testing {

// Records the events it receives ("down 10 20", "up", "drag", "dbl", "wheel", "over", "out")
// and fills its rectangle when drawn.
class ProbeControl : public IControl {
 public:
  explicit ProbeControl(const IRECT& r, int param = kNoParameter, std::vector<std::string>* log = nullptr,
                        const char* name = "probe")
      : IControl(r, param), log_(log), name_(name) {}
  void OnMouseDown(float x, float y, const IMouseMod& m) override {
    Log("down " + std::to_string(int(x)) + " " + std::to_string(int(y)) + (m.R ? " R" : ""));
  }
  void OnMouseUp(float x, float y, const IMouseMod&) override {
    Log("up " + std::to_string(int(x)) + " " + std::to_string(int(y)));
  }
  void OnMouseDrag(float x, float y, float, float, const IMouseMod&) override {
    Log("drag " + std::to_string(int(x)) + " " + std::to_string(int(y)));
  }
  void OnMouseDblClick(float, float, const IMouseMod&) override { Log("dbl"); }
  void OnMouseWheel(float, float, const IMouseMod&, float d) override {
    Log("wheel " + std::to_string(int(d)));
  }
  void OnMouseOver(float x, float y, const IMouseMod& m) override {
    if (!GetMouseIsOver()) Log("over");
    IControl::OnMouseOver(x, y, m);
  }
  void OnMouseOut() override {
    Log("out");
    IControl::OnMouseOut();
  }
  void Draw(IGraphics& g) override {
    ++draws;
    g.FillRect({255, 10, 20, 30}, GetRECT());
  }
  // Exposes the protected send path for gesture tests.
  void Send(double v) {
    SetValue(v);
    SetDirty(true);
  }
  int draws = 0;

 private:
  void Log(const std::string& s) {
    if (log_) log_->push_back(name_ + " " + s);
  }
  std::vector<std::string>* log_;
  std::string name_;
};

}  // namespace tovik::gui::testing
