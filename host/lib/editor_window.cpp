/*
 * Embeds a plug-in's editor in a top-level X11 window on its own display connection and lets tests
 * drive it with real input. The constructor calls the GUI extension's create, set_scale, get_size,
 * set_parent and show in that order. It also hooks the host's resize and close handlers, so the
 * plug-in's requests reach followSize and closeRequested_. run and runUntil hand the X
 * connection's descriptor to the MainLoop and drain this window's events every round. Pointer,
 * wheel and key input go through the core protocol or XTest, and capture reads the embedded
 * child's pixels back as opaque ARGB words.
 */
#include "host/lib/editor_window.h"
#include "host/lib/editor_size.h"
#include "host/lib/x_test_api.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <string>

namespace tovik::host {
namespace {

// Scales one colour field to 0..255. For a 5-bit red mask 0xf800, shift is 11 and max is 31, so a
// raw 31 gives 31 * 255 / 31 = 255 and a raw 16 gives 131.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // A visual without this channel reads as 0, and the early return also keeps countr_zero from
    // being asked about a zero mask.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// Our X errors (a plug-in window gone while we look at it) are answered, never fatal.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

EditorWindow::EditorWindow(PluginInstance& plugin, EditorWindowOptions options) : plugin_(plugin), loop_(plugin) {
    gui_ = plugin.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui_ == nullptr) throw HostError("the plug-in has no editor (no clap.gui)");
    if (!gui_->is_api_supported(plugin.clap(), CLAP_WINDOW_API_X11, false))
        throw HostError("the plug-in's editor cannot be embedded in an X11 window");

    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw HostError("cannot open the X display (is DISPLAY set?)");
    // The handler is set for the whole process before any plug-in call, so an error about a window
    // that vanished is simply ignored.
    XSetErrorHandler(ignoreErrors);

    // From here on each failure must undo by hand what came before it; at this point only the
    // display is open.
    if (!gui_->create(plugin.clap(), CLAP_WINDOW_API_X11, false)) {
        XCloseDisplay(display_);
        throw HostError("the plug-in could not create its editor");
    }
    created_ = true;
    // set_scale may be absent from the record; its answer is kept for screenScaleTaken.
    if (options.screenScale > 0.0 && gui_->set_scale)
        screenScaleTaken_ = gui_->set_scale(plugin.clap(), options.screenScale);
    // The size the plug-in wants before it has a parent sets the top-level's first size.
    gui_->get_size(plugin.clap(), &width_, &height_);

    const int screen = DefaultScreen(display_);
    Visual* visual = DefaultVisual(display_, screen);
    int depth = DefaultDepth(display_, screen);
    XVisualInfo argb{};
    // A 32-bit TrueColor visual is used only when the options ask for it and the server offers
    // one; otherwise the default visual and depth stay.
    if (options.argbVisual && XMatchVisualInfo(display_, screen, 32, TrueColor, &argb)) {
        visual = argb.visual;
        depth = 32;
    }
    // A window whose visual differs from its parent's needs a colormap of that visual, so one is
    // made here even for the default visual.
    colormap_ = XCreateColormap(display_, RootWindow(display_, screen), visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = colormap_;
    wa.border_pixel = 0;
    wa.background_pixel = 0;
    // StructureNotifyMask brings the ConfigureNotify events that processOwnEvents uses to follow
    // resizes made by others.
    wa.event_mask = StructureNotifyMask;
    // X refuses windows with a zero side, so a plug-in that reports 0 x 0 still gets a 1 x 1
    // window.
    window_ = XCreateWindow(display_, RootWindow(display_, screen), options.x, options.y, std::max(width_, 1u),
                            std::max(height_, 1u), 0, depth, InputOutput, visual,
                            CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &wa);
    XStoreName(display_, window_, plugin.descriptor() && plugin.descriptor()->name ? plugin.descriptor()->name
                                                                                   : "editor");
    // The window manager's close button asks us instead of killing the connection.
    Atom wmDelete = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &wmDelete, 1);
    wmDelete_ = wmDelete;
    // The window must exist on the server before its id is passed to set_parent.
    XSync(display_, False);

    // Returning true tells the plug-in its resize request was granted; Host calls this handler
    // only on the main thread.
    plugin.host().setResizeHandler([this](std::uint32_t w, std::uint32_t h) {
        followSize(w, h);
        return true;
    });
    plugin.host().setCloseHandler([this] { closeRequested_ = true; });
    clap_window_t parent{};
    parent.api = CLAP_WINDOW_API_X11;
    parent.x11 = window_;
    // After set_parent the plug-in's own window sits inside ours, and editorChild finds it there
    // later.
    if (!gui_->set_parent(plugin.clap(), &parent)) {
        // The destructor's cleanup does not run for a constructor that throws.
        plugin.host().setResizeHandler({});
        plugin.host().setCloseHandler({});
        gui_->destroy(plugin.clap());
        XDestroyWindow(display_, window_);
        XFreeColormap(display_, colormap_);
        XCloseDisplay(display_);
        throw HostError("the plug-in could not open its editor in our window");
    }
    gui_->show(plugin.clap());
    // The size is read again after show because embedding may change it; followSize sizes our
    // window to match before it is mapped.
    gui_->get_size(plugin.clap(), &width_, &height_);
    followSize(width_, height_);
    XMapWindow(display_, window_);
    XSync(display_, False);
}

// The handlers are cleared first, so nothing the plug-in calls during hide or destroy reaches this
// window while it is being torn down.
EditorWindow::~EditorWindow() {
    plugin_.host().setResizeHandler({});
    plugin_.host().setCloseHandler({});
    // The gui calls are skipped when the plug-in instance reports it has already been destroyed.
    if (created_ && !plugin_.isDestroyed()) {
        gui_->hide(plugin_.clap());
        gui_->destroy(plugin_.clap());
    }
    XDestroyWindow(display_, window_);
    XFreeColormap(display_, colormap_);
    XCloseDisplay(display_);
}

std::uint32_t EditorWindow::width() const { return width_; }
std::uint32_t EditorWindow::height() const { return height_; }

void EditorWindow::followSize(std::uint32_t width, std::uint32_t height) {
    // A zero side is ignored, so width_ and height_ keep the last real size.
    if (width == 0 || height == 0) return;
    width_ = width;
    height_ = height;
    XResizeWindow(display_, window_, width, height);
    XFlush(display_);
}

std::pair<std::uint32_t, std::uint32_t> EditorWindow::requestSize(std::uint32_t width, std::uint32_t height) {
    // Returns what adjust_size made of the request, while the window follows get_size. For
    // example, a 500 x 300 request adjusted to 500 x 250 has set_size receive 500 x 250.
    const EditorSize size = negotiateEditorSize(*gui_, plugin_.clap(), width, height);
    followSize(size.width, size.height);
    return {size.adjustedWidth, size.adjustedHeight};
}

void EditorWindow::processOwnEvents(bool readConnection) {
    // Without new bytes on the connection only what Xlib already holds can be there: no call
    // to the server for it.
    while ((readConnection ? XPending(display_) : XEventsQueued(display_, QueuedAlready)) > 0) {
        // Only sizes that differ from width_ and height_ start a request, so the ConfigureNotify
        // that echoes our own XResizeWindow starts no loop.
        XEvent e;
        XNextEvent(display_, &e);
        // Someone else (a window manager) resized us: the editor is asked to fit.
        if (e.type == ConfigureNotify && e.xconfigure.window == window_ &&
            (std::uint32_t(e.xconfigure.width) != width_ || std::uint32_t(e.xconfigure.height) != height_))
            requestSize(std::uint32_t(e.xconfigure.width), std::uint32_t(e.xconfigure.height));
        // WM_DELETE_WINDOW arrives as a 32-bit ClientMessage whose first word is the atom.
        if (e.type == ClientMessage && e.xclient.window == window_ && e.xclient.format == 32 &&
            static_cast<unsigned long>(e.xclient.data.l[0]) == wmDelete_)
            closeRequested_ = true;
    }
}

// Each round drains this window's events and then calls work. Its return value is the time of the
// next wanted round, or one second later when there is no work. Passing the connection's
// descriptor lets the loop wake when the server sends something.
void EditorWindow::run(double seconds, const std::function<double(double)>& work) {
    loop_.runUntil(
        MainLoop::now() + seconds,
        [&](double now) {
            // When the loop did not see the connection readable, only the events Xlib already
            // buffered are taken.
            processOwnEvents(loop_.mayBeReadable(ConnectionNumber(display_)));
            return work ? work(now) : now + 1.0;
        },
        {ConnectionNumber(display_)});
    // A last pass after the loop picks up events Xlib still holds.
    processOwnEvents();
}

bool EditorWindow::runUntil(const std::function<bool()>& stop, double seconds,
                            const std::function<double(double)>& work) {
    loop_.runUntil(
        MainLoop::now() + seconds,
        [&](double now) {
            processOwnEvents(loop_.mayBeReadable(ConnectionNumber(display_)));
            return work ? work(now) : now + 1.0;
        },
        {ConnectionNumber(display_)}, stop);
    // stop is asked once more, so a condition that became true in the last round still counts as
    // success.
    return stop();
}

void EditorWindow::geometry(XWindowId window, unsigned& width, unsigned& height, unsigned& depth) const {
    Window root = 0;
    int x = 0, y = 0;
    unsigned border = 0;
    width = height = depth = 0;
    // XSync first, so the answer covers every request sent so far. For a window that is gone,
    // XGetGeometry fails, its error goes to ignoreErrors, and the result is zeros.
    XSync(display_, False);
    if (!XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth)) width = height = depth = 0;
}

XWindowId EditorWindow::editorChild() const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window child = 0;
    // Only the first child counts as the editor. The array comes from Xlib and is released with
    // XFree.
    if (XQueryTree(display_, window_, &root, &parent, &children, &count) && count > 0) child = children[0];
    if (children != nullptr) XFree(children);
    return child;
}

void EditorWindow::screenOrigin(int& x, int& y) const {
    Window child = 0;
    const Window editor = editorChild();
    // Translating point 0,0 of the editor child, or of the top-level when there is no child, into
    // root coordinates gives its corner on the screen.
    XTranslateCoordinates(display_, editor != 0 ? editor : window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
}

// The core protocol moves the pointer, with the same motion and crossing events a hand gives;
// only presses and keys need XTest, which is opened when first used.
void EditorWindow::warpPointer(int rootX, int rootY) {
    // With no source window, the pointer jumps to rootX, rootY on the root window wherever it was
    // before.
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, rootX, rootY);
}

void EditorWindow::movePointer(int x, int y) {
    int ox = 0, oy = 0;
    // Editor pixels become screen pixels by adding the editor's origin: at origin 100,50 the point
    // 10,20 warps to 110,70.
    screenOrigin(ox, oy);
    warpPointer(ox + x, oy + y);
    // XSync returns only after the server has moved the pointer.
    XSync(display_, False);
}

void EditorWindow::pointerButton(int button, bool down) {
    // The press or release lands wherever the pointer is now, so movePointer comes first.
    xTestApi().fakeButton(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XSync(display_, False);
}

void EditorWindow::movePointerAway() {
    int ox = 0, oy = 0;
    screenOrigin(ox, oy);
    const int screenW = DisplayWidth(display_, DefaultScreen(display_));
    const int screenH = DisplayHeight(display_, DefaultScreen(display_));
    // Right of or below the editor when there is room; the far corner otherwise.
    int x = screenW - 1, y = screenH - 1;
    // On a 1920 x 1080 screen, an editor at 100,50 that is 800 wide ends at 900, so the pointer
    // goes to 1919,50, right of its top row. An editor that reaches the right edge leaves the
    // pointer at the corner 1919,1079.
    if (ox + int(width_) < screenW)
        y = oy;
    else if (oy + int(height_) >= screenH)
        x = screenW - 1;
    warpPointer(x, y);
    XSync(display_, False);
}

void EditorWindow::wheel(int notches) {
    // Buttons 4 and 5 are the X wheel up and down. Each notch is a press and a release, so
    // wheel(-3) sends six fake events for button 5.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
        xTestApi().fakeButton(display_, button, True, CurrentTime);
        xTestApi().fakeButton(display_, button, False, CurrentTime);
    }
    XSync(display_, False);
}

void EditorWindow::key(const char* keysymName, bool down) {
    const KeySym sym = XStringToKeysym(keysymName);
    // A name that is not a keysym, or a keysym with no key in the current keyboard map, gives code
    // 0 and an error.
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(display_, sym) : 0;
    if (code == 0) throw HostError(std::string("no key for '") + keysymName + "' on this display");
    xTestApi().fakeKey(display_, code, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void EditorWindow::pressKey(const char* keysymName) {
    key(keysymName, true);
    // The key goes down and then up, with nothing sent between the two.
    key(keysymName, false);
}

XWindowId EditorWindow::inputFocus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

WindowImage EditorWindow::capture() {
    // XSync first, so the child's map state and size include every request sent so far.
    XSync(display_, False);
    const Window editor = editorChild();
    if (editor == 0) throw HostError("the plug-in's editor has no window to capture");
    XWindowAttributes a{};
    // The child must be viewable for its pixels to be read, so this check gives a clear error
    // first.
    if (!XGetWindowAttributes(display_, editor, &a) || a.map_state != IsViewable)
        throw HostError("the plug-in's editor window is not shown");
    const int w = static_cast<int>(width_), h = static_cast<int>(height_);
    // The child must match get_size exactly; a mismatch is an error, not a crop.
    if (a.width != w || a.height != h)
        throw HostError("the editor window is " + std::to_string(a.width) + " x " + std::to_string(a.height) +
                        " but get_size says " + std::to_string(w) + " x " + std::to_string(h));
    int ox = 0, oy = 0;
    screenOrigin(ox, oy);
    const int screenW = DisplayWidth(display_, DefaultScreen(display_));
    const int screenH = DisplayHeight(display_, DefaultScreen(display_));
    // XGetImage on a window needs the whole rectangle on screen, so an editor that sticks out is
    // reported before reading.
    if (ox < 0 || oy < 0 || ox + w > screenW || oy + h > screenH)
        throw HostError("the editor (" + std::to_string(w) + " x " + std::to_string(h) + ") does not fit on the " +
                        std::to_string(screenW) + " x " + std::to_string(screenH) + " screen");
    // ZPixmap yields whole pixel values, which XGetPixel returns and channel splits using the
    // visual's masks.
    XImage* image = XGetImage(display_, editor, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (image == nullptr) throw HostError("cannot read the editor window's pixels");
    WindowImage out;
    out.width = w;
    out.height = h;
    out.argb.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Alpha is forced to 0xff and each channel is rescaled to 8 bits, so a 5-6-5 visual
            // and a 24-bit one give the same words for the same colour.
            out.argb[std::size_t(y) * w + x] = 0xff000000u | std::uint32_t(channel(p, a.visual->red_mask)) << 16 |
                                               std::uint32_t(channel(p, a.visual->green_mask)) << 8 |
                                               channel(p, a.visual->blue_mask);
        }
    }
    XDestroyImage(image);
    return out;
}

}  // namespace tovik::host
