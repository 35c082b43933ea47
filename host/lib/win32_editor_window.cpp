/*
 * Hosts a plug-in's CLAP editor inside a frameless top-level pop-up on Windows. The constructor
 * follows a fixed order: gui create, then set_scale when a screen scale is given, get_size, our
 * window, the back-pointer in GWLP_USERDATA, the resize handler, set_parent, show, and a final
 * size read. followSize is the only place where width_, height_ and the window's size change. It
 * is reached from the plug-in's resize requests, DPI changes and requestSize. run and runUntil
 * pump this thread's messages and the plug-in's callbacks. The pointer helpers send system input
 * at screen positions measured from the editor's child window, and capture reads that child's
 * pixels through GDI.
 */
#include "host/lib/win32_editor_window.h"
#include "host/lib/editor_size.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tovik::host {
namespace {

constexpr wchar_t kClassName[] = L"TovikHostEditorWindow";

HINSTANCE thisModule() { return GetModuleHandleW(nullptr); }

}  // namespace

LRESULT CALLBACK Win32EditorWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ERASEBKGND) return 1;  // the editor covers all of it
    if (msg == WM_DPICHANGED) {
        // Moved to a monitor of another scale. Our size is the editor's: the suggested rectangle
        // is not taken. A host that gives the scale gives the new one; otherwise the editor
        // learns of it from its own window and asks us to follow.
        auto* self = reinterpret_cast<Win32EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // LOWORD of wParam is the new horizontal DPI. self is null before the constructor stores
        // it and after the destructor clears it, so messages in those gaps are ignored.
        if (self != nullptr) self->onDpiChanged(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

Win32EditorWindow::Win32EditorWindow(PluginInstance& plugin, EditorWindowOptions options) : plugin_(plugin) {
    gui_ = plugin.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    // These checks throw before anything is created, so there is nothing to undo yet.
    if (gui_ == nullptr) throw HostError("the plug-in has no editor (no clap.gui)");
    if (!gui_->is_api_supported(plugin.clap(), CLAP_WINDOW_API_WIN32, false))
        throw HostError("the plug-in's editor cannot be embedded in a Win32 window");

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Win32EditorWindow::WindowProc;
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.lpszClassName = kClassName;
    // A second window in the same process gets ERROR_CLASS_ALREADY_EXISTS, which is accepted
    // because the class is never unregistered.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw HostError("cannot register our window class");

    if (!gui_->create(plugin.clap(), CLAP_WINDOW_API_WIN32, false))
        throw HostError("the plug-in could not create its editor");
    // created_ gates the hide and destroy calls in the destructor.
    created_ = true;
    if (options.screenScale > 0.0 && gui_->set_scale) {
        screenScaleTaken_ = gui_->set_scale(plugin.clap(), options.screenScale);
        // This is set even when set_scale answers false, so later DPI changes are still passed on
        // to the plug-in.
        givesScale_ = true;
    }
    // The return value is ignored. If get_size fails, width_ and height_ stay 0, and the max calls
    // below still make the window at least 1 x 1.
    gui_->get_size(plugin.clap(), &width_, &height_);

    // A plain pop-up: no frame, so the client area is the window and sits where we put it.
    const std::string title =
        plugin.descriptor() && plugin.descriptor()->name ? plugin.descriptor()->name : "editor";
    // Each byte of the name becomes one wide character.
    const std::wstring wideTitle(title.begin(), title.end());
    // WS_CLIPCHILDREN keeps our window from painting over the editor's child window.
    window_ = CreateWindowExW(0, kClassName, wideTitle.c_str(), WS_POPUP | WS_CLIPCHILDREN, options.x, options.y,
                              int(std::max(width_, 1u)), int(std::max(height_, 1u)), nullptr, nullptr,
                              thisModule(), nullptr);
    if (window_ == nullptr) {
        // Only gui destroy is needed here, because the resize handler is not installed yet.
        gui_->destroy(plugin.clap());
        throw HostError("cannot create our editor window");
    }
    // This is stored before set_parent so that a WM_DPICHANGED arriving from then on reaches this
    // object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // The lambda captures this, so both the failure path and the destructor clear the handler. It
    // always answers true to the plug-in's resize request.
    plugin.host().setResizeHandler([this](std::uint32_t w, std::uint32_t h) {
        followSize(w, h);
        return true;
    });
    clap_window_t parent{};
    parent.api = CLAP_WINDOW_API_WIN32;
    parent.win32 = window_;
    if (!gui_->set_parent(plugin.clap(), &parent)) {
        // The destructor's cleanup does not run for a constructor that throws.
        plugin.host().setResizeHandler({});
        gui_->destroy(plugin.clap());
        DestroyWindow(window_);
        throw HostError("the plug-in could not open its editor in our window");
    }
    gui_->show(plugin.clap());
    // The size is read again once the editor is parented and shown, and applied. A zero answer
    // leaves the window at its creation size.
    gui_->get_size(plugin.clap(), &width_, &height_);
    followSize(width_, height_);
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    UpdateWindow(window_);
}

Win32EditorWindow::~Win32EditorWindow() {
    // The back-pointer and the resize handler are cleared first, so no message or plug-in request
    // reaches a dying object. The gui calls are skipped once the plug-in is gone, and our window
    // is destroyed last.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    plugin_.host().setResizeHandler({});
    if (created_ && !plugin_.isDestroyed()) {
        gui_->hide(plugin_.clap());
        gui_->destroy(plugin_.clap());
    }
    DestroyWindow(window_);
}

void Win32EditorWindow::followSize(std::uint32_t width, std::uint32_t height) {
    // A zero dimension is ignored, so the window never collapses to nothing.
    if (width == 0 || height == 0) return;
    width_ = width;
    height_ = height;
    // Only the size changes: the position, the Z order and the focus stay as they are.
    SetWindowPos(window_, nullptr, 0, 0, int(width), int(height), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void Win32EditorWindow::onDpiChanged(unsigned dpi) {
    // This only runs when we set the scale at construction. For example, 144 DPI gives 144 / 96 =
    // 1.5.
    if (!givesScale_ || dpi == 0 || plugin_.isDestroyed()) return;
    gui_->set_scale(plugin_.clap(), double(dpi) / 96.0);
    std::uint32_t w = 0, h = 0;
    // The window follows only when get_size succeeds.
    if (gui_->get_size(plugin_.clap(), &w, &h)) followSize(w, h);
}

std::pair<std::uint32_t, std::uint32_t> Win32EditorWindow::requestSize(std::uint32_t width, std::uint32_t height) {
    // The window follows the negotiated size, while the caller gets the adjusted size.
    const EditorSize size = negotiateEditorSize(*gui_, plugin_.clap(), width, height);
    followSize(size.width, size.height);
    return {size.adjustedWidth, size.adjustedHeight};
}

void Win32EditorWindow::run(double seconds, const std::function<double(double)>& work) {
    const double until = MainLoop::now() + seconds;
    for (;;) {
        double t = MainLoop::now();
        if (t >= until) break;
        double next = until;
        // work gets the current time and returns when it next wants a pass. If that time has
        // already passed, the wait below becomes 0.
        if (work) next = std::min(next, work(t));
        // This serves the plug-in's callback requests on this thread.
        plugin_.pumpCallback();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        t = MainLoop::now();
        // The wait is capped at 10 ms, so timers and callbacks are served often. For example, a
        // next pass 3.4 ms away waits ceil(3.4) = 4 ms.
        const double wait = std::clamp(next - t, 0.0, 0.01);
        // With no handles, this only sleeps until input arrives or the time-out ends.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::ceil(wait * 1000.0)), QS_ALLINPUT);
    }
}

bool Win32EditorWindow::runUntil(const std::function<bool()>& stop, double seconds) {
    const double until = MainLoop::now() + seconds;
    while (!stop() && MainLoop::now() < until) run(0.005);
    return stop();
}

HWND Win32EditorWindow::editorChild() const { return GetWindow(window_, GW_CHILD); }

void Win32EditorWindow::screenOrigin(int& x, int& y) const {
    const HWND editor = editorChild();
    POINT p{0, 0};
    // Without an editor child, our own window's origin is used instead.
    ClientToScreen(editor != nullptr ? editor : window_, &p);
    x = p.x;
    y = p.y;
}

void Win32EditorWindow::pointerTo(int screenX, int screenY) {
    // Absolute input is in 0..65535 over the primary screen.
    const int sw = std::max(GetSystemMetrics(SM_CXSCREEN) - 1, 1), sh = std::max(GetSystemMetrics(SM_CYSCREEN) - 1, 1);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = LONG(std::lround(screenX * 65535.0 / sw));
    input.mi.dy = LONG(std::lround(screenY * 65535.0 / sh));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

void Win32EditorWindow::movePointer(int x, int y) {
    int ox = 0, oy = 0;
    screenOrigin(ox, oy);
    pointerTo(ox + x, oy + y);
}

void Win32EditorWindow::pointerButton(int button, bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Button 3 is the right button. Every other number presses the left one.
    if (button == 3)
        input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    else
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
}

void Win32EditorWindow::movePointerAway() {
    int ox = 0, oy = 0;
    screenOrigin(ox, oy);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Right of or below the editor when there is room; the far corner otherwise.
    if (ox + int(width_) < sw)
        pointerTo(sw - 1, oy);
    else
        pointerTo(sw - 1, sh - 1);
}

WindowImage Win32EditorWindow::capture() {
    const HWND editor = editorChild();
    if (editor == nullptr) throw HostError("the plug-in's editor has no window to capture");
    if (!IsWindowVisible(editor)) throw HostError("the plug-in's editor window is not shown");
    RECT r{};
    GetClientRect(editor, &r);
    const int w = int(width_), h = int(height_);
    // The capture must match width_ and height_ exactly. A mismatch throws instead of cropping or
    // padding.
    if (r.right - r.left != w || r.bottom - r.top != h)
        throw HostError("the editor window is " + std::to_string(r.right - r.left) + " x " +
                        std::to_string(r.bottom - r.top) + " but get_size says " + std::to_string(w) + " x " +
                        std::to_string(h));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height gives top-down rows, so row 0 of argb is the top of the editor.
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    // 32 bits with BI_RGB give one uint32 per pixel in the 0x00RRGGBB layout. The top byte is
    // undefined, hence the OR below.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC source = GetDC(editor);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    // If either allocation fails, copied stays false, the cleanup below still runs, and the call
    // throws.
    if (memory != nullptr && bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY) != FALSE;
        // The flush ensures the BitBlt has finished before the bits are read.
        GdiFlush();
        // The old bitmap is selected back because a bitmap still selected into a DC cannot be
        // deleted.
        SelectObject(memory, old);
    }
    WindowImage out;
    if (copied) {
        out.width = w;
        out.height = h;
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        // The pixel count is computed in size_t before the copy.
        out.argb.assign(pixels, pixels + std::size_t(w) * h);
        for (std::uint32_t& p : out.argb) p |= 0xff000000u;  // the screen is opaque
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (memory != nullptr) DeleteDC(memory);
    // The cleanup runs on both paths before the possible throw.
    ReleaseDC(editor, source);
    if (!copied) throw HostError("cannot read the editor window's pixels");
    return out;
}

}  // namespace tovik::host
