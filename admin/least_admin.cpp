// The least administration services: enough for the shell to start, log the DEFAULT
// user on (making the user's data file, first desktop and event object at the first
// logon, running the user event script), ask for the administration password and shut
// down.
#include "admin/least_admin.h"

#include <cstdio>

#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "menus/object_records.h"
#include "shell/config.h"
#include "shell/desktop_display.h"
#include "shell/desktop_records.h"
#include "shell/event_scripts.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "shell/resource.h"
#include "shell/services.h"
#include "storage/store.h"
#include "win16/user.h"

namespace admin {

using namespace w16;

namespace {

constexpr uint32_t kUserFileSlots = 500;
constexpr const char* kFirstWallpaper = "corvabk.bmp";

// The user's data file: the user directory, "\U", two hex digits of address bits 16-23,
// four of the record number, ".USR".
std::string userFilePath(uint32_t address) {
  char directory[shell::kDirBufferSize];
  char name[16];
  std::snprintf(name, sizeof name, "\\U%02X%04X.USR", unsigned((address >> 16) & 0xFF),
                unsigned(address & 0xFFFF));
  std::string path = std::string(shell::GetUsrDir(directory)) + name;
  shell::FixPath(path);
  return path;
}

// The first desktop of a new user: "Main" from the default desktop record, the first
// wallpaper tiled, private; it becomes the user's CURDESKTOP. The public objects of the
// resource table (the default objects) are placed on it side by side, as a converted
// program group would be.
void makeFirstDesktop() {
  shell::GlobalState& g = shell::globals();
  shell::DesktopRecord desktop;
  if (!shell::GetDefDesktopRecord(desktop)) return;
  const uint32_t counter = shell::GetSysDataCounter();
  if (counter == 0) return;
  desktop.id = "D3" + std::to_string(counter);
  desktop.description = "Main";
  desktop.wallpaper = shell::FindDataFile(kFirstWallpaper, nullptr) ? kFirstWallpaper : "";
  desktop.tile = 1;
  if (!shell::SaveDesktopRecord(desktop)) return;
  g.user.curDesktop = desktop.id;
  shell::ObjectServices* objects = shell::services().objects;
  int x = 0;
  for (const std::string& key : shell::ListResourceIds('O')) {
    const std::string id(funcky::trimRight(key));
    shell::DesktopEntry item;
    w16::LOGFONT font{};
    if (!objects || !objects->GetDesktopItem(id.c_str(), item, font)) continue;
    if (x == 0) x = item.rect.left;
    (void)shell::AddObjectToDesktop(desktop.id, id, x, item.rect.top);
    x += item.rect.right - item.rect.left + item.rect.left / 2;
  }
}

// Opens the user's data file, making it with its first desktop and user event object when
// it does not exist. 1 for a first logon, 0 for another, -1 when the file cannot be had.
int openUserFile() {
  shell::GlobalState& g = shell::globals();
  const std::string path = userFilePath(g.userAddress);
  const bool first = funcky::fileExists(path.c_str(), 0) != 1;
  if (first) {
    char line[200];
    std::snprintf(line, sizeof line, "USER data file (%s) not found. Creating new file.", path.c_str());
    shell::MSGPOST(shell::kAuditSystem, line);
    if (!storage::createResourceStore(path.c_str(), kUserFileSlots)) return -1;
  }
  g.userFile = storage::dmOpen(path.c_str(), 1);
  if (!g.userFile) return -1;
  if (first) {
    makeFirstDesktop();
    corvane::menus::ObjectHeader header;
    if (corvane::menus::GetDefObjectRecord(header)) shell::MakeUserEventObject(header.bytes.data());
  } else {
    // The stand-in keeps no user record between sessions: the first desktop of the file.
    (void)shell::FindFallbackDesktop("", g.user.curDesktop);
  }
  return first ? 1 : 0;
}

}  // namespace

int LeastAdminServices::LogonToSystem() {
  shell::GlobalState& g = shell::globals();
  g.system.setWord(shell::sysblock::kReturnToLogon, 0);  // every logon clears it
  g.user = shell::ShellUser{};
  g.user.userId = "DEFAULT";
  g.user.name = "DEFAULT";
  g.user.logon = 1;
  g.user.curWs = g.wsId;
  g.userAddress = 1;
  const int first = openUserFile();
  if (first < 0) {
    shell::ReportError(shell::kErrorFile, "LogonToSystem(): the USER data file cannot be opened.");
    return 0;
  }
  if (g.securityOn && shell::services().security) shell::services().security->CWSECUREENABLE();
  shell::RunUserEvent(first ? shell::kUserEventFirstLogon : shell::kUserEventLogon);
  return 1;
}

void LeastAdminServices::OpenAuditLog(int capacity) {
  capacity_ = capacity > 0 ? static_cast<size_t>(capacity) : 1;
  open_ = true;
}

void LeastAdminServices::logAuditEvent(int category, uint32_t address, const char* text) {
  if (!text) return;
  std::string line =
      std::to_string(category) + " " + std::to_string(address) + " " + std::string(text).substr(0, 127);
  lines_.push_back(std::move(line));
  if (lines_.size() > capacity_) lines_.erase(lines_.begin());
}

uint32_t LeastAdminServices::wsLookup(const char* workstationId) {
  if (!workstationId || !*workstationId) return 0;
  // Workstation 1, whose data file is made the first time it is looked up.
  constexpr uint32_t kAddress = 0x10000001;
  constexpr uint32_t kWsFileSlots = 300;
  shell::globals().wsAddress = kAddress;  // the data file is named by the address
  const std::string path = corvane::menus::WsDataFilePath();
  if (funcky::fileExists(path.c_str(), 0) != 1)
    (void)storage::createResourceStore(path.c_str(), kWsFileSlots);
  return kAddress;
}

void LeastAdminServices::ClearRightsTable() {
  shell::GlobalState& g = shell::globals();
  if (g.rightsList) SendMessage(g.rightsList, LB_RESETCONTENT, 0, 0);
}

void LeastAdminServices::AdminOverride(HWND owner) {
  shell::GlobalState& g = shell::globals();
  if (g.adminMode) return;
  if (!shell::PasswordDlg(owner, "Administrative Override",
                          g.system.password(shell::sysblock::kAdminPassword),
                          g.system.password(shell::sysblock::kSuperPassword), "superpass", 1))
    return;
  char line[160];
  std::snprintf(line, sizeof line, "User '%s' [%ld] entering ADMIN MODE at workstation [%ld]",
                g.user.name.c_str(), static_cast<long>(g.userAddress), static_cast<long>(g.wsAddress));
  shell::TrackEvent(g.userAddress, line);
  g.adminMode = 1;
}

int LeastAdminServices::PaintGradient(HDC dc, const RECT& rect, int) {
  const int height = rect.bottom - rect.top;
  const int band = height < 200 ? 16 : 20;
  const int bands = height > 0 ? (height + band - 1) / band : 0;
  for (int i = 0; i < bands; ++i) {
    RECT strip{rect.left, static_cast<int16_t>(rect.top + i * band), rect.right,
               static_cast<int16_t>(std::min<int>(rect.bottom, rect.top + (i + 1) * band))};
    const int blue = 255 - (bands > 1 ? i * 255 / (bands - 1) : 0);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(blue) << 16);
    FillRect(dc, &strip, brush);
    DeleteObject(brush);
  }
  return 1;
}

}  // namespace admin
