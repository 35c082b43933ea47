// tovik.exe tells Windows that it is per-monitor DPI aware (version 2, falling back to per-monitor
// and to the older "true/pm" form): its application manifest, read through the system's own
// activation-context parser as the loader reads it when the process starts. (Wine treats every
// program as per-monitor aware, so a window's size under Wine cannot show it.) Runs under Wine:
//
//   dpi_awareness_check.exe <program.exe>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The setting `name` of the manifest's windowsSettings in namespace `ns`, or "" when absent.
std::wstring setting(HANDLE context, const wchar_t* ns, const wchar_t* name) {
  wchar_t value[256] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, ns, name, value, std::size(value), &written)) return L"";
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program.exe>\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::wstring widePath(path.begin(), path.end());
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = widePath.c_str();
  request.lpResourceName = MAKEINTRESOURCEW(1);  // the manifest the loader takes for a program
  HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    std::printf("FAILED: %s has no application manifest the system can read (error %lu)\n", path.c_str(),
                GetLastError());
    return 1;
  }
  const std::wstring awareness =
      setting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
  const std::wstring aware = setting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
  ReleaseActCtx(context);
  int failures = 0;
  // The first entry the system knows wins: PerMonitorV2 must come first.
  const bool v2 = awareness.rfind(L"PerMonitorV2", 0) == 0;
  std::printf("%s: dpiAwareness is \"%ls\"\n", v2 ? "ok" : "FAILED", awareness.c_str());
  failures += !v2;
  const bool pm = aware == L"true/pm";
  std::printf("%s: dpiAware is \"%ls\" (systems before Windows 10 1607)\n", pm ? "ok" : "FAILED", aware.c_str());
  failures += !pm;
  return failures == 0 ? 0 : 1;
}
