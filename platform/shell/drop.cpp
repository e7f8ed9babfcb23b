// Dropped files: the window manager hands every drop to this module, which maps host paths
// to DOS paths through the drive map, finds the window that accepts files under the pointer
// and posts it WM_DROPFILES with an HDROP that the receiver queries and finishes.
#include <cctype>
#include <cstring>

#include "base/handles.h"
#include "dosapi/dos.h"
#include "win16/shell.h"
#include "win16/user.h"

using namespace w16;

namespace {

struct Drop {
  std::vector<std::string> files;
  POINT point;  // client coordinates of the target
  bool inClient = false;
};

size_t live = 0;

Drop* dropObject(HDROP h) {
  return static_cast<Drop*>(base::handleLookup(h.value, base::HandleKind::Drop));
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void deliver(const std::vector<std::string>& files, POINT screen) {
  std::vector<std::string> paths = shell::dosPathsOfDrop(files);
  if (paths.empty()) return;
  HWND target = WindowFromPoint(screen);
  while (target && !(GetWindowLong(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) target = GetParent(target);
  if (!target) return;
  auto* drop = new Drop;
  drop->files = std::move(paths);
  drop->point = screen;
  ScreenToClient(target, &drop->point);
  RECT client;
  GetClientRect(target, &client);
  drop->inClient = PtInRect(&client, drop->point);
  uint16_t value = base::handleAllocate(base::HandleKind::Drop, drop);
  if (!value) {
    delete drop;
    return;
  }
  ++live;
  if (!PostMessage(target, WM_DROPFILES, WPARAM(value), 0)) DragFinish(HDROP(value));
}

}  // namespace

namespace shell {

void installDropHandling() {
  w16x::SetDropHandler(&deliver);
}

std::vector<std::string> dosPathsOfDrop(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& file : files) {
    if (file.empty()) continue;
    if (file.front() != '/') {
      paths.push_back(upper(file));
    } else if (auto dos = dos::dosPathFromHost(file)) {
      paths.push_back(*dos);
    }
  }
  return paths;
}

size_t liveDrops() {
  return live;
}

}  // namespace shell

namespace w16 {

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  LONG ex = GetWindowLong(hwnd, GWL_EXSTYLE);
  SetWindowLong(hwnd, GWL_EXSTYLE, accept ? LONG(ex | WS_EX_ACCEPTFILES) : LONG(ex & ~WS_EX_ACCEPTFILES));
}

UINT DragQueryFile(HDROP handle, UINT index, LPSTR buffer, UINT size) {
  Drop* drop = dropObject(handle);
  if (!drop) return 0;
  if (index == 0xFFFF) return UINT(drop->files.size());
  if (index >= drop->files.size()) return 0;
  const std::string& file = drop->files[index];
  if (!buffer) return UINT(file.size());
  if (size == 0) return 0;
  size_t n = std::min(file.size(), size_t(size - 1));
  std::memcpy(buffer, file.data(), n);
  buffer[n] = 0;
  return UINT(n);
}

BOOL DragQueryPoint(HDROP handle, POINT* point) {
  Drop* drop = dropObject(handle);
  if (!drop || !point) return FALSE;
  *point = drop->point;
  return drop->inClient ? TRUE : FALSE;
}

void DragFinish(HDROP handle) {
  Drop* drop = dropObject(handle);
  if (!drop) return;
  base::handleFree(handle.value);
  delete drop;
  --live;
}

}  // namespace w16
