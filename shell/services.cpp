// The installed services of the subsystems above the shell frame.
#include "shell/services.h"

namespace shell {

ShellServices& services() {
  static ShellServices installed;
  return installed;
}

void RunSchedulerSlice() {
  if (services().switchTask) services().switchTask();
}

void LogAudit(int category, uint32_t address, const char* text) {
  if (services().admin && text) services().admin->logAuditEvent(category, address, text);
}

}  // namespace shell
