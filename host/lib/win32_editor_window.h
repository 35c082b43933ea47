// Windows: a plug-in's editor in a top-level window of our own, driven through the plug-in's
// GUI extension ("win32") as a host does it: create, set_scale, get_size, set_parent, show; the
// window follows the plug-in's resize requests; hide and destroy at the end. A host that gave the
// scale gives the new one when its window is moved to a monitor of another DPI. While it runs, the
// thread's messages are dispatched (the plug-in's window-less idle timer and its editor's frame
// timer arrive that way) and the plug-in's callback requests are served.
//
// The counterpart of EditorWindow (X11), with the same calls for the tools and tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "host/lib/editor_window.h"  // EditorWindowOptions, WindowImage
#include "host/lib/plugin_instance.h"

namespace tovik::host {

class Win32EditorWindow {
public:
    // Opens the editor. Throws HostError.
    explicit Win32EditorWindow(PluginInstance& plugin, EditorWindowOptions options = {});
    // gui hide and destroy, then our window.
    ~Win32EditorWindow();
    Win32EditorWindow(const Win32EditorWindow&) = delete;
    Win32EditorWindow& operator=(const Win32EditorWindow&) = delete;

    // The editor's size as get_size reports it.
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const clap_plugin_gui_t& gui() const { return *gui_; }

    // adjust_size, then set_size of the answer; the window follows get_size. Returns the
    // adjusted size.
    std::pair<std::uint32_t, std::uint32_t> requestSize(std::uint32_t width, std::uint32_t height);
    // Whether the plug-in took the options' screen scale (set_scale answered true).
    bool screenScaleTaken() const { return screenScaleTaken_; }

    // Dispatches messages and serves the plug-in for `seconds`; `work` runs on every pass and
    // returns when it wants the next one (steady seconds).
    void run(double seconds, const std::function<double(double)>& work = {});
    // Until stop() is true or `seconds` passed; false on time-out.
    bool runUntil(const std::function<bool()>& stop, double seconds);

    HWND topLevel() const { return window_; }
    // The plug-in's window inside ours (null if it has none).
    HWND editorChild() const;
    // The editor's top-left corner on the screen.
    void screenOrigin(int& x, int& y) const;

    // The pointer, through the system's input queue (SendInput), in editor pixels.
    void movePointer(int x, int y);
    void pointerButton(int button, bool down);
    // Somewhere on the screen outside the editor.
    void movePointerAway();

    // The editor window's pixels, exactly get_size. Throws HostError.
    WindowImage capture();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void followSize(std::uint32_t width, std::uint32_t height);
    void onDpiChanged(unsigned dpi);
    void pointerTo(int screenX, int screenY);

    PluginInstance& plugin_;
    const clap_plugin_gui_t* gui_ = nullptr;
    HWND window_ = nullptr;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool created_ = false;
    bool givesScale_ = false;  // we called set_scale, so a new DPI is ours to pass on
    bool screenScaleTaken_ = false;
};

}  // namespace tovik::host
