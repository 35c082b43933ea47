#pragma once
// The plug-in library's module handle, for finding its embedded images and font.
//
// Windows: the HMODULE recorded by the library's load notification (DllMain). Linux has no
// such handle and needs none: the resources are compiled into the library.

namespace tovik {

#ifdef _WIN32
const void* moduleHandle();
#else
inline const void* moduleHandle() { return nullptr; }
#endif

}  // namespace tovik
