// XTest's functions, opened at run time: only the tool's scripted pointer and keys use them
// (snapshot --pointer/--press), so the tool links no copy of the library and runs where it is
// not installed.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tovik::host {

struct XTestApi {
    decltype(&::XTestFakeMotionEvent) fakeMotion = nullptr;
    decltype(&::XTestFakeButtonEvent) fakeButton = nullptr;
    decltype(&::XTestFakeKeyEvent) fakeKey = nullptr;
};

inline constexpr char kXTestLibrary[] = "libXtst.so.6";

// XTest's functions, opened once per process; throws HostError naming what is missing.
const XTestApi& xTestApi();

}  // namespace tovik::host
