// Windows side of the Wine test of Tovik.vst3's editor: our VST3 test host attaches the view to
// a top-level window of its own (HWND) and runs a plain message loop, as Windows hosts do (no
// run loop), while the driver on the Linux side moves the real (X) pointer. The host's frame
// resizes the window when the view asks, then tells the view (on_size). Commands, one per line
// on standard input, answered one line each:
//
//   drive            ->  drive <begins> <performs> <ends> <last performed value or nan>
//                        what the component handler heard for DRIVE (no call into the plug-in:
//                        the edits must arrive by themselves)
//   size             ->  size <get_size w> <h> <window w> <h> <editor w> <h> <resize requests>
//   scale <f>        ->  scale <result>              IPlugViewContentScaleSupport
//   host <w> <h>     ->  host <result> <w> <h>       the host's resize: check_size_constraint,
//                                                    the window takes the answer, on_size
//   quit
//
// At start it prints "ready <x> <y> <w> <h>": the editor's screen origin and size.
#include <windows.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "host_objects.h"
#include "tests/support/line_queue.h"
#include "travesty/view.h"
#include "vst3_host.h"

namespace {

using namespace tovik::vst3test;

constexpr const wchar_t* kClassName = L"TovikVst3ProbeHost";

// The host's window and its IPlugFrame.
class HostWindow final : public RefCounted {
 public:
  HostWindow() : frameSlot_{frameTable(), this} {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
  }
  ~HostWindow() override {
    if (window_) DestroyWindow(window_);
  }

  v3_result query(const v3_tuid iid, void** obj) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_frame_iid))
      return giveSlot(frameSlot_, *this, obj);
    return noInterface(obj);
  }
  v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frameSlot_); }

  // A frameless pop-up, so that its client area is the window and sits where we put it.
  HWND open(int width, int height) {
    window_ = CreateWindowExW(0, kClassName, L"Tovik.vst3", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, width,
                              height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    return window_;
  }
  HWND window() const { return window_; }
  void resize(int width, int height) {
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  }
  int resizeRequests = 0;

 private:
  static const v3_plugin_frame_cpp* frameTable() {
    static const v3_plugin_frame_cpp table = {
        unknownOf<HostWindow>(), {[](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
          auto& w = objectOf<HostWindow>(self);
          if (view == nullptr || rect == nullptr) return V3_INVALID_ARG;
          ++w.resizeRequests;
          // As hosts do: the window takes the size, then the view is told.
          w.resize(rect->right - rect->left, rect->bottom - rect->top);
          return v3_cpp_obj(view)->on_size(view, rect);
        }}};
    return &table;
  }

  Slot frameSlot_;
  HWND window_ = nullptr;
};

void pumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
}

void runFor(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) pumpMessages();
}

int run(const std::string& bundle) {
  const Module module(bundle);
  Plugin plugin(module);
  HostWindow* host = new HostWindow();
  v3_plugin_view** view = plugin.ctrl()->create_view(plugin.controller(), "editor");
  if (view == nullptr) throw std::runtime_error("no editor view");
  v3_plugin_view* v = v3_cpp_obj(view);
  if (v->is_platform_type_supported(view, "HWND") != V3_TRUE) throw std::runtime_error("HWND not supported");
  v3_plugin_view_content_scale** scaling = nullptr;
  if (v3_cpp_obj_query_interface(view, v3_plugin_view_content_scale_iid, &scaling) != V3_OK || scaling == nullptr)
    throw std::runtime_error("no content scale support");
  const uint32_t drive = plugin.paramId("drive");  // asked now: every controller call serves the plug-in
  v->set_frame(view, host->frame());
  v3_view_rect size{};
  if (v->get_size(view, &size) != V3_OK) throw std::runtime_error("get_size refused");
  const HWND parent = host->open(size.right - size.left, size.bottom - size.top);
  if (parent == nullptr) throw std::runtime_error("cannot create the host's window");
  if (v->attached(view, parent, "HWND") != V3_OK) throw std::runtime_error("attached refused");
  SetForegroundWindow(parent);
  runFor(300);  // first frames presented
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  std::cout << "ready " << origin.x << ' ' << origin.y << ' ' << size.right << ' ' << size.bottom << std::endl;

  tovik::test::LineQueue commands;
  for (;;) {
    pumpMessages();
    std::string line;
    while (commands.pop(line)) {
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "quit") {
        const v3_result removed = v->removed(view);
        v3_cpp_obj_unref(scaling);
        v3_cpp_obj_unref(view);
        host->unref();
        return removed == V3_OK ? 0 : 1;
      }
      if (command == "drive") {
        int begins = 0, performs = 0, ends = 0;
        double last = NAN;
        for (const HandlerCall& c : plugin.handler().calls) {
          if (c.id != drive) continue;
          if (c.kind == HandlerCall::kBegin) ++begins;
          if (c.kind == HandlerCall::kEnd) ++ends;
          if (c.kind == HandlerCall::kPerform) {
            ++performs;
            last = c.value;
          }
        }
        std::cout << "drive " << begins << ' ' << performs << ' ' << ends << ' ' << last << std::endl;
      } else if (command == "size") {
        v3_view_rect r{};
        v->get_size(view, &r);
        RECT client{}, editor{};
        GetClientRect(parent, &client);
        if (const HWND child = GetWindow(parent, GW_CHILD)) GetClientRect(child, &editor);
        std::cout << "size " << r.right - r.left << ' ' << r.bottom - r.top << ' ' << client.right << ' '
                  << client.bottom << ' ' << editor.right << ' ' << editor.bottom << ' ' << host->resizeRequests
                  << std::endl;
      } else if (command == "scale") {
        float factor = 0.f;
        words >> factor;
        std::cout << "scale " << v3_cpp_obj(scaling)->set_content_scale_factor(scaling, factor) << std::endl;
      } else if (command == "host") {
        v3_view_rect r{0, 0, 0, 0};
        words >> r.right >> r.bottom;
        v3_result result = v->check_size_constraint(view, &r);
        if (result == V3_OK) {
          host->resize(r.right, r.bottom);
          result = v->on_size(view, &r);
        }
        std::cout << "host " << result << ' ' << r.right << ' ' << r.bottom << std::endl;
      } else {
        std::cout << "error unknown command '" << line << "'" << std::endl;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <Tovik.vst3>\n";
    return 2;
  }
  try {
    return run(argv[1]);
  } catch (const std::exception& e) {
    std::cout << "error " << e.what() << std::endl;
    return 1;
  }
}
