// The least administration services: enough for the shell to start, log the DEFAULT
// user on, ask for the administration password and shut down.
#include "admin/least_admin.h"

#include <cstdio>

#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "win16/user.h"

namespace admin {

using namespace w16;

int LeastAdminServices::LogonToSystem() {
  shell::GlobalState& g = shell::globals();
  g.system.setWord(shell::sysblock::kReturnToLogon, 0);  // every logon clears it
  g.user = shell::ShellUser{};
  g.user.userId = "DEFAULT";
  g.user.name = "DEFAULT";
  g.user.logon = 1;
  g.user.curWs = g.wsId;
  g.userAddress = 1;
  if (g.securityOn && shell::services().security) shell::services().security->CWSECUREENABLE();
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
  return workstationId && *workstationId ? 0x10000001 : 0;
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
