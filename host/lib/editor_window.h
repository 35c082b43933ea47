// A plug-in's editor in a top-level X11 window of our own, driven through the plug-in's GUI
// extension as a host does it: create, set_scale, get_size, set_parent, show; the window follows
// the plug-in's resize requests; hide and destroy at the end. The plug-in's timers and watched
// descriptors are serviced on the main thread while the window runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/lib/main_loop.h"
#include "host/lib/plugin_instance.h"

struct _XDisplay;  // Xlib's Display, kept out of this header (its macros clash with other code)

namespace tovik::host {

using XWindowId = unsigned long;

struct EditorWindowOptions {
    double screenScale = 0.0;  // passed to gui set_scale when above 0
    bool argbVisual = false;   // a 32-bit ARGB top-level, as some hosts make
    int x = 0, y = 0;          // the top-level's place on the screen (several editors side by side)
};

// Pixels of a window: opaque 0xAARRGGBB words (premultiplied ARGB32), rows top to bottom.
struct WindowImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

class EditorWindow {
public:
    // Opens the editor on DISPLAY. Throws HostError.
    EditorWindow(PluginInstance& plugin, EditorWindowOptions options = {});
    // gui hide and destroy, then our window and connection.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // The editor's size as get_size reports it.
    std::uint32_t width() const;
    std::uint32_t height() const;
    const clap_plugin_gui_t& gui() const { return *gui_; }

    // Asks the plug-in for a size the host's way: adjust_size, then set_size of the answer; the
    // window follows get_size. Returns the adjusted size.
    std::pair<std::uint32_t, std::uint32_t> requestSize(std::uint32_t width, std::uint32_t height);
    // Whether the plug-in took the options' screen scale (set_scale answered true).
    bool screenScaleTaken() const { return screenScaleTaken_; }

    // Services the plug-in and this window for `seconds`; see MainLoop::runUntil for work.
    void run(double seconds, const std::function<double(double)>& work = {});
    // Until stop() is true or `seconds` passed; false on time-out. `work` as for run.
    bool runUntil(const std::function<bool()>& stop, double seconds,
                  const std::function<double(double)>& work = {});
    MainLoop& loop() { return loop_; }
    // The user closed the window (WM_DELETE_WINDOW) or the plug-in asked to close its editor.
    bool closeRequested() const { return closeRequested_; }

    _XDisplay* display() const { return display_; }
    XWindowId topLevel() const { return window_; }
    // The plug-in's window inside ours (0 if it has none).
    XWindowId editorChild() const;
    // Width, height and depth of one of our windows (zeros when it is gone).
    void geometry(XWindowId window, unsigned& width, unsigned& height, unsigned& depth) const;
    // The editor's top-left corner on the screen.
    void screenOrigin(int& x, int& y) const;

    // The real pointer (XTest), in editor pixels; release happens where the pointer is.
    void movePointer(int x, int y);
    void pointerButton(int button, bool down);
    // Somewhere on the screen outside the editor.
    void movePointerAway();
    // Wheel notches at the pointer: positive away from the user (up), negative towards.
    void wheel(int notches);
    // The real keyboard (XTest), by keysym name ("Shift_L", "Return", "Escape", "6"); the key
    // goes to the window with the input focus.
    void key(const char* keysymName, bool down);
    void pressKey(const char* keysymName);
    // The window that has the keyboard focus now.
    XWindowId inputFocus() const;

    // The editor window's pixels, exactly get_size. Throws HostError.
    WindowImage capture();

private:
    // Our window's events; readConnection: also what the server sent since (a round of reads).
    void processOwnEvents(bool readConnection = true);
    void followSize(std::uint32_t width, std::uint32_t height);
    void warpPointer(int rootX, int rootY);

    PluginInstance& plugin_;
    const clap_plugin_gui_t* gui_ = nullptr;
    MainLoop loop_;
    _XDisplay* display_ = nullptr;
    XWindowId window_ = 0;
    XWindowId colormap_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool created_ = false;
    bool screenScaleTaken_ = false;
    unsigned long wmDelete_ = 0;  // the WM_DELETE_WINDOW atom
    bool closeRequested_ = false;
};

}  // namespace tovik::host
