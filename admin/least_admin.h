// The administration services in their least working form, until users, queues,
// schedules and the audit log are built here: the logon takes the fixed user DEFAULT,
// the audit log keeps its lines in memory, the workstation is number 1.
#pragma once

#include <string>
#include <vector>

#include "shell/services.h"

namespace admin {

class LeastAdminServices : public shell::AdminServices {
 public:
  int LogonToSystem() override;
  int userPutData() override { return 1; }
  void OpenMessageQueues(int) override {}
  void CloseMessageQueues(int) override {}
  void OpenScheduleFiles(int) override {}
  void CloseScheduleFiles(int) override {}
  void StartScheduler() override {}
  void StopScheduler() override {}
  void OpenAuditLog(int capacity) override;
  void CloseAuditLog() override { open_ = false; }
  void logAuditEvent(int category, uint32_t address, const char* text) override;
  void LoadNetworkDriver() override {}
  void FreeNetworkDriver() override {}
  uint32_t wsLookup(const char* workstationId) override;
  void ClearRightsTable() override;
  void AdminOverride(w16::HWND owner) override;
  int SYSCONFIG(w16::HWND) override { return 1; }
  int PaintGradient(w16::HDC dc, const w16::RECT& rect, int mode) override;

  // The audit lines kept (the newest `capacity` of them), "category address text".
  const std::vector<std::string>& auditLines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  size_t capacity_ = 100;
  bool open_ = false;
};

}  // namespace admin
