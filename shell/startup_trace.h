// Start-up trace lines: shown in the one-line popup for their wait time when CORVA_DEBUG
// is set, nothing otherwise; never logged. The texts are string-table entries 1170-1187.
#pragma once

namespace shell {

enum StartupTraceId : unsigned {
  kTraceCorvaIni = 1170,
  kTraceClassesCreated,
  kTraceIndexPaging,
  kTraceVariables,
  kTraceWorkAreas,
  kTraceScriptSupport,
  kTraceLocalFunctions,
  kTraceMonitoring,
  kTraceSystemFile,
  kTraceResources,
  kTraceMessaging,
  kTraceScheduling,
  kTraceScheduler,
  kTraceWinIo,
  kTraceProcedures,
  kTraceWorkstation,
  kTraceResourceTable,
  kTracePrimaryWindow,
};

// debugOn = 1 when CORVA_DEBUG holds a nonzero decimal number.
void ReadDebugSwitch();
// Shows the trace line when debugOn is set (2000 ms for kTraceClassesCreated, else 1000).
void StartupTrace(StartupTraceId id);

}  // namespace shell
