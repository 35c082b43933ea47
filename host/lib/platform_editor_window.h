// The host's editor window on this platform: EditorWindow (X11) on Linux, Win32EditorWindow on
// Windows. Both take the plug-in and EditorWindowOptions and offer the same calls.
#pragma once

#ifdef _WIN32
#include "host/lib/win32_editor_window.h"
#else
#include "host/lib/editor_window.h"
#endif

namespace tovik::host {

#ifdef _WIN32
using PlatformEditorWindow = Win32EditorWindow;
#else
using PlatformEditorWindow = EditorWindow;
#endif

}  // namespace tovik::host
