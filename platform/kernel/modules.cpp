// The module registry: in-process libraries registered by name with their exports, found by
// LoadLibrary and GetProcAddress as the old loader found DLLs. The handle of a module is
// taken at registration and kept until it is unregistered, so a cached handle stays valid.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>

#include "base/handles.h"
#include "platform/host/host.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;

namespace {

struct Module {
  std::string name;  // upper case, no directory or extension
  std::string fileName;
  std::vector<kernel::ModuleExport> exports;
  uint16_t handle = 0;
  int users = 0;
  bool permanent = false;
};

struct Registry {
  std::list<Module> modules;  // a list: each module's address is its handle's object
  std::string programFile;
};

Registry& registry() {
  static Registry r;
  return r;
}

// "C:\CORVA\CWSECURE.DLL", "cwsecure.dll" and "CWSECURE" all name the module "CWSECURE".
std::string moduleName(std::string_view text) {
  size_t slash = text.find_last_of("\\/:");
  if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
  if (size_t dot = text.rfind('.'); dot != std::string_view::npos) text = text.substr(0, dot);
  std::string name(text);
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

Module* byName(std::string_view text) {
  std::string name = moduleName(text);
  for (Module& m : registry().modules)
    if (m.name == name) return &m;
  return nullptr;
}

Module* byHandle(HINSTANCE h) {
  if (!h) return nullptr;
  for (Module& m : registry().modules)
    if (m.handle == h.value) return &m;
  return nullptr;
}

// Module handles are 32 or more, since LoadLibrary's values below 32 are errors; smaller
// free values are taken aside while looking and given back.
uint16_t allocateModuleHandle(Module* owner) {
  std::vector<uint16_t> small;
  uint16_t value = 0;
  while ((value = base::handleAllocate(base::HandleKind::Instance, owner)) != 0 && value < 32)
    small.push_back(value);
  for (uint16_t v : small) base::handleFree(v);
  return value;
}

BOOL isWinOldApTask(HTASK task) {
  return kernel::isDosTask(task) ? TRUE : FALSE;
}

void switchToThisWindow(HWND hwnd, BOOL) {
  if (!IsWindow(hwnd)) return;
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  SetActiveWindow(hwnd);
  BringWindowToTop(hwnd);
}

void registerBuiltInModules() {
  static bool done = false;
  if (done) return;
  done = true;
  kernel::registerModule("KERNEL", "C:\\WINDOWS\\SYSTEM\\KRNL386.EXE",
                         {{"ISWINOLDAPTASK", 0, reinterpret_cast<FARPROC>(&isWinOldApTask)}});
  kernel::registerModule("USER", "C:\\WINDOWS\\SYSTEM\\USER.EXE",
                         {{"SWITCHTOTHISWINDOW", 0, reinterpret_cast<FARPROC>(&switchToThisWindow)}});
  for (const char* name : {"KERNEL", "USER"}) byName(name)->permanent = true;
}

}  // namespace

namespace kernel {

bool registerModule(const std::string& name, const std::string& dosFileName,
                    std::vector<ModuleExport> exports) {
  Registry& r = registry();
  if (moduleName(name).empty() || byName(name)) return false;
  r.modules.push_back(Module{moduleName(name), dosFileName, std::move(exports)});
  Module& m = r.modules.back();
  m.handle = allocateModuleHandle(&m);
  if (!m.handle) {
    r.modules.pop_back();
    return false;
  }
  return true;
}

void unregisterModule(const std::string& name) {
  Registry& r = registry();
  auto it = std::find_if(r.modules.begin(), r.modules.end(),
                         [&](const Module& m) { return m.name == moduleName(name) && !m.permanent; });
  if (it == r.modules.end()) return;
  base::handleFree(it->handle);
  r.modules.erase(it);
}

void setProgramFileName(const std::string& dosPath) {
  registry().programFile = dosPath;
}

}  // namespace kernel

namespace w16 {

HINSTANCE LoadLibrary(LPCSTR name) {
  registerBuiltInModules();
  Module* m = name ? byName(name) : nullptr;
  if (!m) return HINSTANCE(2);
  ++m->users;
  return HINSTANCE(m->handle);
}

void FreeLibrary(HINSTANCE module) {
  if (Module* m = byHandle(module); m && m->users > 0) --m->users;
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR nameOrOrdinal) {
  registerBuiltInModules();
  Module* m = byHandle(module);
  if (!m || !nameOrOrdinal) return nullptr;
  auto ordinal = reinterpret_cast<uintptr_t>(nameOrOrdinal);
  for (const kernel::ModuleExport& e : m->exports) {
    // Exports without an ordinal (0) are found by name only.
    if (ordinal < 0x10000 ? e.ordinal != 0 && e.ordinal == ordinal
                          : strcasecmp(e.name.c_str(), nameOrOrdinal) == 0)
      return e.function;
  }
  return nullptr;
}

HMODULE GetModuleHandle(LPCSTR name) {
  registerBuiltInModules();
  Module* m = name ? byName(name) : nullptr;
  return m && (m->users > 0 || m->permanent) ? HMODULE(m->handle) : HMODULE();
}

int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size) {
  registerBuiltInModules();
  std::string file;
  if (Module* m = byHandle(module)) {
    file = m->fileName;
  } else if (!module || module == HINSTANCE(1)) {
    file = registry().programFile;
    if (file.empty()) file = std::string(1, host::activeConfig().bootDrive) + ":\\CORVA\\CORVA.EXE";
  } else {
    return 0;
  }
  if (!buffer || size <= 0) return 0;
  size_t n = std::min(file.size(), size_t(size - 1));
  std::memcpy(buffer, file.data(), n);
  buffer[n] = 0;
  return int(n);
}

}  // namespace w16
