// Global memory blocks in the shared handle space, system facts, the Windows directories
// and the DOS environment (host defaults; CORVA_DEBUG and CWSECURE pass through from the
// Linux environment).
#include "win16/kernel.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/handles.h"
#include "platform/host/host.h"

using namespace w16;

namespace {

struct Block {
  std::vector<uint8_t> bytes;
  UINT flags = 0;
  int locks = 0;
};

struct KernelState {
  std::string windowsDir;  // empty: the host configuration's
  std::string systemDir;
  std::vector<std::pair<std::string, std::string>> env;
  bool envSet = false;
  std::string envBlock;
  DWORD winFlags = WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87;
  size_t live = 0;
  size_t misuses = 0;
};

KernelState& ks() {
  static KernelState s;
  return s;
}

Block* block(HGLOBAL h) {
  auto* b = static_cast<Block*>(base::handleLookup(h.value, base::HandleKind::Global));
  if (!b) ++ks().misuses;
  return b;
}

constexpr DWORD kFreeSpace = 16u * 1024u * 1024u;
constexpr DWORD kMaxBlock = 16u * 1024u * 1024u;

const std::vector<std::pair<std::string, std::string>>& environment() {
  KernelState& s = ks();
  if (!s.envSet) {
    const host::HostConfig& h = host::activeConfig();
    s.env = {{"PATH", h.dosPath}, {"COMSPEC", h.comspec}, {"TEMP", std::string(1, h.bootDrive) + ":\\TEMP"}};
    s.envSet = true;
  }
  return s.env;
}

UINT copyOut(const std::string& value, LPSTR buffer, UINT size) {
  if (!buffer || size < value.size() + 1) return UINT(value.size() + 1);
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return UINT(value.size());
}

}  // namespace

namespace w16 {

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (bytes > kMaxBlock) return HGLOBAL();
  auto* b = new Block;
  b->bytes.assign(std::max<DWORD>(bytes, 1), 0);  // always zeroed: uninitialised reads stay defined
  b->flags = flags;
  uint16_t v = base::handleAllocate(base::HandleKind::Global, b);
  if (!v) {
    delete b;
    return HGLOBAL();
  }
  ++ks().live;
  return HGLOBAL(v);
}

void* GlobalLock(HGLOBAL mem) {
  Block* b = block(mem);
  if (!b) return nullptr;
  ++b->locks;
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block* b = block(mem);
  if (!b) return FALSE;
  if (b->locks > 0) --b->locks;
  return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Block* b = block(mem);
  if (!b) return mem;
  base::handleFree(mem.value);
  delete b;
  --ks().live;
  return HGLOBAL();
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  Block* b = block(mem);
  if (!b || bytes > kMaxBlock) return HGLOBAL();
  size_t want = std::max<DWORD>(bytes, 1);
  if (b->locks > 0 && want > b->bytes.capacity() && !(flags & GMEM_MOVEABLE)) return HGLOBAL();
  b->bytes.resize(want, 0);
  return mem;
}

DWORD GlobalSize(HGLOBAL mem) {
  auto* b = static_cast<Block*>(base::handleLookup(mem.value, base::HandleKind::Global));
  return b ? DWORD(b->bytes.size()) : 0;
}

UINT GlobalPageLock(HGLOBAL mem) {
  return block(mem) ? 1 : 0;
}
UINT GlobalPageUnlock(HGLOBAL) {
  return 0;  // pages are never locked here, so none is left locked
}
DWORD GlobalCompact(DWORD) {
  return kFreeSpace;
}
UINT LocalCompact(UINT) {
  return 0x8000;
}
DWORD GetFreeSpace(UINT) {
  return kFreeSpace;
}

DWORD GetVersion() {
  const host::HostConfig& h = host::activeConfig();  // the DOS version the host file gives
  return DWORD(MAKELONG(0x0A03, WORD((h.dosMajor & 0xFF) << 8 | (h.dosMinor & 0xFF))));
}
DWORD GetWinFlags() {
  return ks().winFlags;
}
int SetHandleCount(int count) {
  return std::clamp(count, 0, 255);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  const std::string& d = ks().windowsDir;
  return copyOut(d.empty() ? host::activeConfig().windowsDirectory : d, buffer, size);
}

UINT GetSystemDirectory(LPSTR buffer, UINT size) {
  const std::string& d = ks().systemDir;
  if (!d.empty()) return copyOut(d, buffer, size);
  const host::HostConfig& h = host::activeConfig();
  return copyOut(h.systemDirectory.empty() ? h.windowsDirectory + "\\SYSTEM" : h.systemDirectory, buffer,
                 size);
}

LPCSTR GetDOSEnvironment() {
  KernelState& s = ks();
  if (!s.envBlock.empty()) return s.envBlock.c_str();
  for (const auto& [name, value] : environment()) {
    s.envBlock += name + "=" + value;
    s.envBlock.push_back('\0');
  }
  for (const char* pass : {"CORVA_DEBUG", "CWSECURE"})
    if (const char* v = std::getenv(pass)) {
      bool shadowed = std::any_of(environment().begin(), environment().end(),
                                  [&](const auto& e) { return strcasecmp(e.first.c_str(), pass) == 0; });
      if (!shadowed) {
        s.envBlock += std::string(pass) + "=" + v;
        s.envBlock.push_back('\0');
      }
    }
  s.envBlock.push_back('\0');
  return s.envBlock.c_str();
}

}  // namespace w16

namespace w16x {

const char* DosGetEnv(const char* name) {
  if (!name) return nullptr;
  for (const auto& [key, value] : environment())
    if (strcasecmp(key.c_str(), name) == 0) return value.c_str();
  for (const char* pass : {"CORVA_DEBUG", "CWSECURE"})
    if (strcasecmp(pass, name) == 0) return std::getenv(pass);
  return nullptr;
}

}  // namespace w16x

namespace kernel {

void setWindowsDirectory(const std::string& dosPath) {
  ks().windowsDir = dosPath;
}
void setSystemDirectory(const std::string& dosPath) {
  ks().systemDir = dosPath;
}
void setDosEnvironment(const std::vector<std::pair<std::string, std::string>>& vars) {
  ks().env = vars;
  ks().envSet = true;
  ks().envBlock.clear();
}
void setWinFlags(w16::DWORD flags) {
  ks().winFlags = flags;
}
size_t liveGlobalBlocks() {
  return ks().live;
}
size_t globalMisuses() {
  return ks().misuses;
}
void resetForTests() {
  KernelState& s = ks();
  size_t live = s.live;
  s = KernelState{};
  s.live = live;  // blocks still allocated stay counted (the harness reports them)
}

}  // namespace kernel
