// Delay-load hook that binds the addon's Node-API imports to its host.
//
// The addons import Node-API from "node.exe", delay-loaded. Before the loader
// would look for a file of that name, this hook hands it the module of the
// running executable instead, so the imports resolve against whatever process
// loaded the addon: node.exe, a renamed copy of it, or an application that
// embeds Node and exports Node-API under another name.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <delayimp.h>

#include <string.h>

namespace {

FARPROC WINAPI BindNodeToHost(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
    return nullptr;  // let the helper do its default work
  }
  if (_stricmp(info->szDll, "node.exe") != 0) {
    return nullptr;
  }
  // The executable's handle, not a LoadLibrary of "node.exe": the latter would
  // find no file under a renamed host, or a second copy of Node beside it.
  return reinterpret_cast<FARPROC>(GetModuleHandleA(nullptr));
}

}  // namespace

// The delay-load helper reads this variable by name. MSVC's delayimp.h
// declares it const (writable only with DELAYIMP_INSECURE_WRITABLE_HOOKS);
// mingw's declares it writable, and this definition replaces libmingwex's
// default null hook. Either definition takes its C linkage from that
// declaration.
extern "C" {
#if defined(_MSC_VER) && !defined(DELAYIMP_INSECURE_WRITABLE_HOOKS)
const PfnDliHook __pfnDliNotifyHook2 = BindNodeToHost;
#else
PfnDliHook __pfnDliNotifyHook2 = BindNodeToHost;
#endif
}
