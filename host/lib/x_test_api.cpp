/*
 * Opens the XTest library at run time and binds its motion, button and key functions once per
 * process. The first call's outcome is kept: a failed load is not retried, and every later call
 * throws the same message.
 */
#include "host/lib/x_test_api.h"

#include <memory>
#include <string>

#include "host/lib/audio_output/runtime_library.h"
#include "host/lib/plugin_module.h"

namespace tovik::host {
namespace {

struct LoadedXTest {
    RuntimeLibrary library;
    XTestApi api;
};

const XTestApi* loadXTest(std::string& why) {
    // On failure, the unique_ptr frees the library object again.
    auto loaded = std::make_unique<LoadedXTest>(LoadedXTest{RuntimeLibrary("XTest", kXTestLibrary), {}});
    auto& lib = loaded->library;
    lib.bind(loaded->api.fakeMotion, "XTestFakeMotionEvent");
    lib.bind(loaded->api.fakeButton, "XTestFakeButtonEvent");
    lib.bind(loaded->api.fakeKey, "XTestFakeKeyEvent");
    // why() is checked once, after all three binds.
    if (!lib.why().empty()) {
        why = lib.why();
        return nullptr;
    }
    // The allocation is released so the library and its bound pointers stay valid for the rest of
    // the process.
    return &loaded.release()->api;  // never freed: see RuntimeLibrary
}

}  // namespace

const XTestApi& xTestApi() {
    static std::string failure;
    // Function-local statics are initialised once, even across threads. failure keeps the first
    // error for every later call.
    static const XTestApi* const api = loadXTest(failure);
    if (api == nullptr) throw HostError("moving the pointer or pressing keys needs XTest: " + failure);
    return *api;
}

}  // namespace tovik::host
