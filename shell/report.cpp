// Error reports, debug messages, audit and tracking lines, the string table and help.
// Every report is both shown and logged; only DebugReport can be switched off (debugOn),
// only tracking lines by the SYSTEM block's TrackingOn.
#include "shell/report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "funcky/disk.h"
#include "resources/shell/ids.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/services.h"
#include "win16/kernel.h"
#include "win16/res.h"
#include "win16/user.h"

namespace shell {

namespace {

constexpr size_t kStringBufferSize = 258;
constexpr size_t kWorkBufferSize = 300;
constexpr size_t kReportLineLength = 139;

std::string titledLine(const char* title, const char* text) {
  std::string line = std::string(title) + ": " + text;
  if (line.size() > kReportLineLength) line.resize(kReportLineLength);
  return line;
}

const char* errorTitle(int errorClass) {
  static const char* const kTitles[] = {"MEMORY ERROR", "DISK ERROR",    "DATA ERROR",      "FILE ERROR",
                                        "MISC ERROR",   "NETWORK ERROR", "EXECUTION ERROR", "FATAL ERROR"};
  if (errorClass < 1 || errorClass > 8) return "";
  // The string table's text when it is loaded, the built-in one before start-up.
  const char* loaded = LoadStr(IDS_ERROR_TITLE_FIRST + errorClass - 1);
  return loaded && *loaded ? loaded : kTitles[errorClass - 1];
}

}  // namespace

bool AllocShellTextBuffers(int on) {
  GlobalState& g = globals();
  for (char*& buffer : g.stringBuffers) {
    delete[] buffer;
    buffer = nullptr;
  }
  for (char*& buffer : g.workText) {
    delete[] buffer;
    buffer = nullptr;
  }
  g.nextStringBuffer = 0;
  if (!on) return true;
  for (char*& buffer : g.stringBuffers) buffer = new char[kStringBufferSize]();
  for (char*& buffer : g.workText) buffer = new char[kWorkBufferSize]();
  return true;
}

const char* LoadStr(unsigned id) {
  GlobalState& g = globals();
  char* buffer = g.stringBuffers[g.nextStringBuffer % g.stringBuffers.size()];
  if (!buffer) return nullptr;
  g.nextStringBuffer = (g.nextStringBuffer + 1) % g.stringBuffers.size();
  buffer[0] = '\0';
  if (w16::LoadString(g.instance, static_cast<w16::UINT>(id), buffer, 256) == 0) return nullptr;
  return buffer;
}

int ReportError(int errorClass, const char* text) {
  if (!text) return 0;
  const std::string title = errorTitle(errorClass);
  LogAudit(kAuditError, globals().userAddress, titledLine(title.c_str(), text).c_str());
  MSGDLG(w16::HWND(), 788, title.c_str(), text);
  return 1;
}

int DebugReport(int type, const char* text) {
  if (!text || !flags().debugOn) return 0;
  const char* title = type == 1 ? "DEBUG ERROR" : type == 2 ? "DEBUG MESSAGE" : "";
  LogAudit(kAuditDebug, globals().userAddress, titledLine(title, text).c_str());
  MSGDLG(w16::HWND(), 788, title, text);
  return 1;
}

int MSGPOST(int category, const char* text) {
  if (!text) return 0;
  LogAudit(category, globals().userAddress, text);
  return 1;
}

int TrackEvent(uint32_t address, const char* text) {
  if (!text || !globals().system.trackingOn()) return 0;
  LogAudit(kAuditTracking, address, text);
  return 1;
}

int HELP(const char* topic) {
  GlobalState& g = globals();
  std::string path = std::string(g.baseDir) + "\\corva.hlp";
  FixPath(path);
  if (funcky::fileExists(path.c_str(), 0) != 1) {
    MSGDLG(w16::HWND(), 785, path.c_str(), topic ? topic : "");
    return 0;
  }
  w16::HCURSOR previous = w16::SetCursor(w16::LoadCursor(w16::HINSTANCE(), w16::IDC_WAIT));
  const int result = w16::WinHelp(g.mainWindow, path.c_str(), w16::HELP_PARTIALKEY,
                                  reinterpret_cast<uintptr_t>(topic ? topic : ""));
  w16::SetCursor(previous);
  return result;
}

}  // namespace shell
