// What the shell frame needs of the subsystems above it (administration, the access-check
// and hook libraries, file management, script tools). Each stands behind an interface
// that its own folder implements and the program installs at start-up; the shell calls
// through services() and skips a service nobody installed.
#pragma once

#include <cstdint>
#include <string>

#include "shell/desktop_format.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace shell {

// Audit categories of logAuditEvent.
enum AuditCategory : int {
  kAuditMessage = 1,
  kAuditError = 2,
  kAuditUser = 3,
  kAuditAdmin = 4,
  kAuditSystem = 5,
  kAuditTracking = 6,
  kAuditDebug = 7,
};

// Users, logon, queues, schedules, the audit log, the network driver, workstations.
class AdminServices {
 public:
  virtual ~AdminServices() = default;
  // Logs the DEFAULT user on; fills globals().user, userAddress and userFile. 1 / 0.
  virtual int LogonToSystem() = 0;
  // Writes globals().user back to the user table. Nonzero on success.
  virtual int userPutData() = 0;
  virtual void OpenMessageQueues(int flags) = 0;  // 1 global, 2 user, 4 workstation
  virtual void CloseMessageQueues(int flags) = 0;
  virtual void OpenScheduleFiles(int flags) = 0;  // 1 workstation, 2 user
  virtual void CloseScheduleFiles(int flags) = 0;
  virtual void StartScheduler() = 0;
  virtual void StopScheduler() = 0;
  virtual void OpenAuditLog(int capacity) = 0;
  virtual void CloseAuditLog() = 0;
  virtual void logAuditEvent(int category, uint32_t address, const char* text) = 0;
  virtual void LoadNetworkDriver() = 0;
  virtual void FreeNetworkDriver() = 0;
  // The workstation's SystemAddress (bit 0x10000000 set), 0 on failure.
  virtual uint32_t wsLookup(const char* workstationId) = 0;
  virtual void ClearRightsTable() = 0;
  virtual void AdminOverride(w16::HWND owner) = 0;
  // The first-run configuration dialog: 1 configured, 0 refused.
  virtual int SYSCONFIG(w16::HWND owner) = 0;
  // A vertical gradient in bands over the rectangle (mode 0: blue falling from 255).
  virtual int PaintGradient(w16::HDC dc, const w16::RECT& rect, int mode) = 0;
  // Queues a script line for every user (address 0x80000000), so that every logged-on
  // workstation runs it. 1 queued; without the queues nothing is sent (0).
  virtual int BroadcastCommand(const char* /*line*/) { return 0; }
};

// The access-check library: every call but CWMONITOR does nothing without the driver.
class SecurityServices {
 public:
  virtual ~SecurityServices() = default;
  virtual int CWMONITOR(w16::HWND window) = 0;
  virtual void CWSECUREENABLE() = 0;
  virtual void CWSECUREDISABLE() = 0;
};

// The window hook library.
class HookServices {
 public:
  virtual ~HookServices() = default;
  virtual void SETWM_GETWINDOWTYPE(uint16_t message) = 0;
  virtual int SUBCLASSDESKTOPWINDOW(w16::HWND window, int flag) = 0;
};

// File management, the progress module and the home-control port.
class FileServices {
 public:
  virtual ~FileServices() = default;
  virtual int fmInit() = 0;  // 1 started, 0 failed
  virtual void fmExit() = 0;
  virtual void FileStatusInit(int flag) = 0;
  virtual int SWINIT(const char* port) = 0;  // negative on failure
  virtual void SWCLOSE() = 0;
  virtual void CloseFmWindows() = 0;
  virtual void CloseGfxWindows() = 0;
  // The window procedure of the GFX class the shell registers.
  virtual w16::WNDPROC GFXCLASSPROC() = 0;
};

// Script tools: the editor subsystem, text windows, the evaluator, script dialogs.
class ToolServices {
 public:
  virtual ~ToolServices() = default;
  virtual void InitScriptEditor(int flag) = 0;
  virtual void RegisterTextWindowClass(w16::HINSTANCE instance) = 0;
  virtual void UnregisterTextWindowClass(w16::HINSTANCE instance) = 0;
  virtual void EVALCLOSEWINDOW() = 0;
  virtual void DestroyScriptDialogs() = 0;
  // The window procedure of the DLG class the shell registers.
  virtual w16::WNDPROC DLGCLASSPROC() = 0;
  // Opens the script editor on the action of object `id`. 1 opened; without the editor 0.
  virtual int EditObjectAction(w16::HWND /*owner*/, const char* /*id*/) { return 0; }
  // Translates a script of another dialect (1 DOS batch, 2 BASIC, 3 dBASE) into QSC in
  // place. 1 translated; without the translator 0 (the script is not run).
  virtual int TranslateScript(int /*dialect*/, std::string& /*text*/) { return 0; }
};

// Object records, which belong to the menus-and-objects layer above the shell.
class ObjectServices {
 public:
  virtual ~ObjectServices() = default;
  // Builds an object record from a 254-byte header, a source text (null: none) and a
  // compiled token (null: none; its length is its own length word) and stores it where
  // its ID's scope says. 1 stored, 0 not.
  virtual int SetObjectComponents(uint8_t* header, const char* source, const uint8_t* token) = 0;
  // The window procedure of the "ObjWindow" class the shell registers at start-up (null:
  // the class is not registered).
  virtual w16::WNDPROC OBJECTCLASSPROC() { return nullptr; }
  // Creates the object window of entry `entryIndex` of the current desktop. Nonzero when
  // the window exists; 0 for an ID that is not an object's.
  virtual int CreateObjectWindow(const char* /*id*/, uint16_t /*entryIndex*/) { return 0; }
  // Runs the script of object `id` (or an event object) for `window` (0: none), drawing
  // the window pressed while the run starts when `pressed` is set. Nonzero when a task
  // was started or the script ran.
  virtual int RunObjectAction(w16::HWND /*window*/, const char* /*id*/, uint16_t /*style*/, int /*pressed*/) {
    return 0;
  }
  // GETOBJEVENT: the running script's object event as 1 to 7, 0 when none.
  virtual int GetObjectEventNumber() { return 0; }
  // GETDROPDATA: the text dropped for the running script's event (valid until the next
  // call); "" when none.
  virtual const char* GetDropData() { return ""; }
  // What a desktop entry takes from the object header ('O' ID) or the menu record ('M'
  // ID): ID, caption, picture, icon index, style, options, type, caption size, rectangle,
  // menu extra bytes, show state and colours (run-time handles 0), and the item's LOGFONT.
  // 1, or 0 when the item is missing or unreadable.
  virtual int GetDesktopItem(const char* /*id*/, DesktopEntry& /*entry*/, w16::LOGFONT& /*font*/) {
    return 0;
  }
  // The menu window of entry `entryIndex` of the current desktop (it stores its handle in
  // the entry). Nonzero when the window exists.
  virtual int CreateMenuWindow(const char* /*id*/, uint16_t /*entryIndex*/) { return 0; }
};

struct ShellServices {
  // One slice of the script scheduler (the engine's SwitchTask); null runs nothing.
  void (*switchTask)() = nullptr;
  // Called each time the message loop finds the queue empty (the screenshot writer).
  void (*onIdle)() = nullptr;
  AdminServices* admin = nullptr;
  SecurityServices* security = nullptr;
  HookServices* hook = nullptr;
  FileServices* files = nullptr;
  ToolServices* tools = nullptr;
  ObjectServices* objects = nullptr;
};

ShellServices& services();

// One scheduler slice through the installed switchTask.
void RunSchedulerSlice();
// logAuditEvent through the installed administration services (nothing without them).
void LogAudit(int category, uint32_t address, const char* text);

}  // namespace shell
