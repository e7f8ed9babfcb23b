// The CORVA_DEBUG switch and the start-up trace lines.
#include "shell/startup_trace.h"

#include <cstdlib>

#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "win16/kernel.h"

namespace shell {

void ReadDebugSwitch() {
  const char* value = w16x::DosGetEnv("CORVA_DEBUG");
  flags().debugOn = (value && *value && std::strtol(value, nullptr, 10) != 0) ? 1 : 0;
}

void StartupTrace(StartupTraceId id) {
  if (!flags().debugOn) return;
  const char* text = LoadStr(id);
  if (text) MSGDELAY(id == kTraceClassesCreated ? 2000 : 1000, text);
}

}  // namespace shell
