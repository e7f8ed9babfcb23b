// Start-up, the primary window, the message loop and shut-down.
//
// Releasing: every handle and buffer is cleared where it is freed, so each release runs
// at most once whichever way the start-up failed; ShutdownShell is the one place that
// releases what the second phase made.
#include "shell/startup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "script/builtins/core.h"
#include "script/quote.h"
#include "script/tasks/tasks.h"
#include "script/units.h"
#include "shell/builtin_tables.h"
#include "shell/caches.h"
#include "shell/config.h"
#include "shell/desktop_display.h"
#include "shell/desktop_records.h"
#include "shell/display.h"
#include "shell/dragdrop.h"
#include "shell/event_scripts.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/opening.h"
#include "shell/popups.h"
#include "shell/report.h"
#include "shell/resource.h"
#include "shell/services.h"
#include "shell/startup_trace.h"
#include "shell/sysblock.h"
#include "win16/dialogs.h"
#include "win16/kernel.h"
#include "win16/shell.h"

namespace shell {

using namespace w16;

namespace {

constexpr size_t kDistributionSize = 107;
constexpr uint32_t kWorkstationBit = 0x10000000;

const char* const kStartupFailure = kStartupFailureText;

template <class T>
void release(T*& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

template <class H>
void deleteObject(H& handle) {
  if (handle) DeleteObject(handle);
  handle = H();
}

HFONT fontOfHeight(int height, BYTE pitchAndFamily) {
  LOGFONT font{};
  font.lfHeight = static_cast<int16_t>(height);
  font.lfPitchAndFamily = pitchAndFamily;
  return CreateFontIndirect(&font);
}

bool registerClass(const char* name, UINT style, WNDPROC procedure, HICON icon) {
  WNDCLASS wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.cbWndExtra = 4;
  wc.hInstance = globals().instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

void unregisterClasses() {
  for (const char* name : {"Corvane", "GFX", "DLG", "ObjWindow"}) UnregisterClass(name, globals().instance);
}

// Tracking line of a top-level window created (1624) or destroyed (1625).
void trackWindow(WPARAM command, HWND window) {
  GlobalState& g = globals();
  if (!flags().trackWindows || !window) return;
  if (window == g.mainWindow || window == g.logonWindow || window == g.adminBarWindow) return;
  char title[100] = {};
  GetWindowText(window, title, sizeof title);
  std::string text = title;
  if (text.empty()) {
    char module[128] = {};
    GetModuleFileName(HINSTANCE(static_cast<uint16_t>(GetWindowWord(window, GWW_HINSTANCE))), module,
                      sizeof module);
    text = module;
  }
  char line[160];
  std::snprintf(line, sizeof line, command == 1624 ? "Accessing '%s' (%d)." : "Exiting '%s' (%d).",
                text.c_str(), window.value);
  TrackEvent(g.userAddress, line);
}

// Exit, command 1900: ask unless ReturnToLogon is set, close the windows of the
// subsystems above, log the logoff, post the logoff proper.
void exitCommand(HWND hwnd, bool ask) {
  GlobalState& g = globals();
  if (ask && !g.system.returnToLogon() &&
      MSGDLG(HWND(), 657, "Exit Corvane?", "Select OK to exit Corvane, or CANCEL to continue.") != 1)
    return;
  if (FileServices* f = services().files) {
    f->CloseFmWindows();
    f->CloseGfxWindows();
  }
  if (ToolServices* t = services().tools) {
    t->EVALCLOSEWINDOW();
    t->DestroyScriptDialogs();
  }
  char line[120];
  std::snprintf(line, sizeof line, "User LOGOFF (%s) at workstation (%ld)", g.user.name.c_str(),
                static_cast<long>(g.wsAddress & ~kWorkstationBit));
  MSGPOST(kAuditSystem, line);
  RunUserEvent(kUserEventLogoff);
  PostMessage(hwnd, WM_COMMAND, IDM_ENDSESSION, 0);
}

// The user's session state written back: LOGON 0, CURWS empty, the record saved.
void saveUserRecord() {
  GlobalState& g = globals();
  g.user.logon = 0;
  g.user.curWs.clear();
  if (services().admin) services().admin->userPutData();
}

// The current desktop closed (its ID kept as the user's CURDESKTOP), the window
// system's wallpaper cleared and the record dropped.
void dropCurrentDesktop() {
  GlobalState& g = globals();
  if (!g.currentDesktop) return;
  if (!funcky::trimRight(g.currentDesktop->id).empty()) {
    g.user.curDesktop = g.currentDesktop->id;
    CloseDesktop();
  }
  g.currentDesktop->wallpaper.clear();
  ApplyWallpaper();
  g.currentDesktop.reset();
}

// Log off, command 1025.
void endSession(HWND hwnd) {
  GlobalState& g = globals();
  dropCurrentDesktop();
  // Tool windows, in the order their STARTWINS bits are recorded.
  const std::pair<HWND*, uint16_t> tools[] = {
      {&g.desktopsWindow, 2},
      {&g.adminBarWindow, 16},
      {&g.objectsWindow, 4},
      {&g.taskManagerWindow, 32},
      {&g.appsWindow, 1},
      {&g.imageLibWindow, 64},
      {&g.colorLibWindow, 128},
      {&g.menusWindow, 8},
      {&g.usersWindow, 256},
      {&g.groupsWindow, 512},
      {&g.groupMembersWindow, 1024},
      {&g.wsWindow, 2048},
      {&g.monitorWindow, 4096},
  };
  g.user.startWins = 0;
  for (auto [window, bit] : tools) {
    if (*window && IsWindow(*window)) {
      DestroyWindow(*window);
      g.user.startWins |= bit;
    }
    *window = HWND();
  }
  if (AdminServices* a = services().admin) {
    a->CloseMessageQueues(2);
    a->CloseScheduleFiles(2);
  }
  if (g.userFile) {
    storage::closeResourceStore(g.userFile);
    funcky::farFree(g.userFile);
    g.userFile = nullptr;
  }
  g.adminMode = 0;  // the administrative override ends with the session
  saveUserRecord();
  if (services().admin) services().admin->ClearRightsTable();
  PostMessage(hwnd, g.system.returnToLogon() ? WM_LOGON : WM_COMMAND, g.system.returnToLogon() ? 0 : IDM_QUIT,
              0);
}

void logon(HWND hwnd) {
  GlobalState& g = globals();
  const int ok = services().admin ? services().admin->LogonToSystem() : 0;
  flags().firstRun = 0;
  if (!ok) {
    if (g.currentDesktop) CloseDesktop();
    DestroyWindow(hwnd);
    return;
  }
  ShowWindow(hwnd, SW_SHOWNORMAL);
  ShowDesktop(g.user.curDesktop);
  g.idText[0] = '\0';
}

void attachDesktop(HWND hwnd) {
  GlobalState& g = globals();
  flags().creatingMainWindow = 0;
  g.mainWindow = hwnd;
  if (services().hook) services().hook->SUBCLASSDESKTOPWINDOW(hwnd, 1);
  if (services().security) services().security->CWMONITOR(hwnd);
  HDC dc = GetDC(hwnd);
  TEXTMETRIC metrics;
  GetTextMetrics(dc, &metrics);
  ReleaseDC(hwnd, dc);
  g.display.charWidth = metrics.tmAveCharWidth;
  g.display.lineHeight = static_cast<int16_t>(metrics.tmHeight + metrics.tmExternalLeading);
  g.rightsList = CreateWindow("listbox", "", WS_CHILD | LBS_SORT | LBS_HASSTRINGS, 0, 0, 1, 1, hwnd,
                              HMENU(220), g.instance, nullptr);
  PostMessage(hwnd, WM_LOGON, 0, 0);
}

void paintMainWindow(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  HFONT font = fontOfHeight(-72, 0x12);
  PaintTitleScreen(dc, client, font);
  DeleteObject(font);
  EndPaint(hwnd, &paint);
}

void onCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  GlobalState& g = globals();
  if (command >= 2025 && command <= 2039) {
    flags().popupSelection = static_cast<uint16_t>(command - 2024);
    return;
  }
  if (command == 1624 || command == 1625)
    return trackWindow(command, HWND(static_cast<uint16_t>(LOWORD(lParam))));
  if (const std::string line = AdminCommandLine(command); !line.empty()) return RunScriptText(line.c_str());
  switch (command) {
    case IDM_QUIT:
      DestroyWindow(hwnd);
      return;
    case IDM_ENDSESSION:
      endSession(hwnd);
      return;
    case IDM_LOGOFF:
      exitCommand(hwnd, true);
      return;
    case 1082:
      ArrangeIconicWindows(GetDesktopWindow());
      return;
    case 1357:
      ShowDesktopPopup(hwnd, DWORD(lParam));
      return;
    case IDM_DROPCOLOR:
      // A colour dropped on the Windows desktop: the current desktop's background, stored
      // (under the user's rights) and shown again.
      if (g.currentDesktop && lParam) {
        const COLORREF previous = g.currentDesktop->background;
        g.currentDesktop->background =
            static_cast<COLORREF>(std::strtol(lparam_as<const char*>(lParam), nullptr, 10));
        const std::string id = g.currentDesktop->id;
        if (SaveDesktopRecord(*g.currentDesktop))
          ShowDesktop(id);
        else
          g.currentDesktop->background = previous;
      }
      return;
    case IDM_DROPIMAGE:
      // An image dropped on the Windows desktop: the current desktop's wallpaper until it
      // is stored by other means.
      if (g.currentDesktop && lParam) {
        g.currentDesktop->wallpaper =
            std::string(lparam_as<const char*>(lParam)).substr(0, desktop::kWallpaperSize - 1);
        ApplyWallpaper();
      }
      return;
    case 1083:
      IconizeAll();
      return;
    case 1939:
      if (services().admin) services().admin->AdminOverride(g.mainWindow);
      return;
    case IDM_ENDADMINMODE: {
      char line[160];
      std::snprintf(line, sizeof line, "User '%s' [%ld] exiting ADMIN MODE at workstation [%ld]",
                    g.user.name.c_str(), static_cast<long>(g.userAddress), static_cast<long>(g.wsAddress));
      TrackEvent(g.userAddress, line);
      g.adminMode = 0;
      return;
    }
    default:
      // The tool windows, desktops and distribution of later subsystems answer nothing yet.
      return;
  }
}

}  // namespace

script::Engine& ShellEngine() {
  static script::Engine engine;
  return engine;
}

std::string AdminCommandLine(int command) {
  auto run = [](const char* commandLine) { return "corvrun(" + script::QuoteQscString(commandLine) + ")"; };
  switch (command) {
    case 1920:
      return "userSelect('')";
    case 1921:
      return "groupSelect('')";
    case 1922:
      return "wsSelect('')";
    case 1923:
      return "LoadMonitor(0)";
    case 1924:
      return "TaskManager()";
    case 1925:
      return "CommandLine()";
    case 1926:
      return "DriveManager(0,'',25,25,0)";
    case 1927:
      return "netParams()";
    case 1928:
      return run("control.exe");
    case 1929:
      return run("setup.exe");
    case 1930:
      return run("notepad.exe win.ini");
    case 1931:
      return run("notepad.exe system.ini");
    case 1932:
      return run("notepad.exe c:\\config.sys");
    case 1933:
      return run("notepad.exe c:\\autoexec.bat");
    case 1934:
      return "driveAccessControl('')";
    case 1935:
      return "driveAccessRightsList(0)";
    case 1936:
      return "driveAccessBrowser(0)";
    case 1937:
      return "InstallAssistant()";
    case 1938:
      return "scriptEditor('_fm_event')";
    case 1941:
      return run("pifedit.exe");
    default:
      return "";
  }
}

void RunScriptText(const char* text) {
  if (!text) return;
  (void)script::StartSourceTask(ShellEngine(), text, text);
}

void SetWindowTracking(int flag) {
  flags().trackWindows = flag ? 1 : 0;
}

int GetPopupSelection() {
  return flags().popupSelection;
}

int SetPopupSelection(int selection) {
  flags().popupSelection = static_cast<uint16_t>(selection);
  return 1;
}

int HandleFunctionKey(int virtualKey, WORD, WORD) {
  GlobalState& g = globals();
  const LONG base = GetDialogBaseUnits();
  switch (virtualKey) {
    case VK_F1:
      WinHelp(g.mainWindow, "", HELP_HELPONHELP, 0);
      return 1;
    case VK_F2:
      PostMessage(g.mainWindow, WM_COMMAND, 1357, MAKELPARAM(LOWORD(base) * 15 / 4, HIWORD(base) * 25 / 8));
      return 1;
    case VK_F5:
    case VK_F7:  // the administration bar belongs to the menus
      return 1;
    case VK_F9:
      if (services().admin) services().admin->AdminOverride(g.mainWindow);
      return 1;
    case VK_F10:
      PostMessage(g.mainWindow, WM_COMMAND, IDM_LOGOFF, 0);
      return 1;
    default:
      return 0;
  }
}

namespace {

int showDesktop(const char* id) {
  return ShowDesktop(id ? id : "");
}

BOOL ICONIZEALLCALLBACK(HWND hwnd, LPARAM) {
  const GlobalState& g = globals();
  if (hwnd != g.mainWindow && hwnd != g.adminBarWindow && !IsIconic(hwnd) && IsWindowVisible(hwnd) &&
      (GetWindowLong(hwnd, GWL_STYLE) & WS_MINIMIZEBOX))
    ShowWindow(hwnd, SW_SHOWMINIMIZED);
  return 1;
}

}  // namespace

BOOL CLOSEALLWINDOWSCALLBACK(HWND hwnd, LPARAM) {
  const GlobalState& g = globals();
  if (hwnd != g.mainWindow && hwnd != g.adminBarWindow) SendMessage(hwnd, WM_QUERYENDSESSION, 0, 0);
  return 1;
}

void CloseAllWindows() {
  EnumWindows(CLOSEALLWINDOWSCALLBACK, 0);
}

void IconizeAll() {
  GlobalState& g = globals();
  EnumWindows(ICONIZEALLCALLBACK, 0);
  for (HWND window : {g.desktopsWindow, g.objectsWindow})
    if (window && IsWindow(window)) ShowWindow(window, SW_SHOWMINIMIZED);
  ArrangeIconicWindows(GetDesktopWindow());
  if (g.adminBarWindow && IsWindow(g.adminBarWindow)) SetFocus(g.adminBarWindow);
}

LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  GlobalState& g = globals();
  switch (message) {
    case WM_CREATE:
      flags().creatingMainWindow = 1;
      return 0;
    case WM_DESTROY:
      if (!flags().creatingMainWindow) {
        if (g.stringBuffers[0]) TrackEvent(g.wsAddress & ~kWorkstationBit, "Workstation LOGOFF");
        flags().trackWindows = 0;
        if (services().hook) services().hook->SUBCLASSDESKTOPWINDOW(HWND(), 0);
      }
      if (g.mainWindow == hwnd) g.mainWindow = HWND();
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      paintMainWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      if (g.logonWindow) return 0;
      // The session ends now: the exit runs without asking, and the user record and the
      // SYSTEM block are written before the answer, since the process may not run again.
      exitCommand(hwnd, false);
      saveUserRecord();
      WriteSystemBlock();
      return 1;
    case WM_ERASEBKGND:
      return 1;
    case WM_COMPACTING:
      return 1;
    case WM_KEYDOWN:
      HandleFunctionKey(wParam, HIWORD(lParam), LOWORD(lParam));
      return 0;
    case WM_COMMAND:
      if (g.windowTypeMessage && wParam == g.windowTypeMessage) break;  // the primary window has no type
      onCommand(hwnd, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      DragFinish(HDROP(static_cast<uint16_t>(wParam)));
      return 0;
    case WM_STARTPHASE2:
      if (!InitShellPhase2()) {
        DestroyWindow(hwnd);
      } else {
        PostMessage(hwnd, WM_ATTACHDESKTOP, 0, 0);
      }
      return 0;
    case WM_ATTACHDESKTOP:
      attachDesktop(hwnd);
      return 0;
    case WM_LOGON:
      logon(hwnd);
      return 0;
    case WM_FILEACCESS:
      return 0;  // the installation assistant and disk browser are not there to be told
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void FreeShellBuffers() {
  GlobalState& g = globals();
  (void)AllocShellTextBuffers(0);
  g.currentDesktop.reset();
  release(g.dropBuffer);
  release(g.dragRecord);
  release(g.distributionBuffer);
}

int InitShellPhase1(HINSTANCE instance, HINSTANCE previous) {
  GlobalState& g = globals();
  ReadDebugSwitch();
  g.instance = instance;
  g.logonWindow = HWND();
  g.dragRecord = new (std::nothrow) uint8_t[dragrec::kSize]();
  g.distributionBuffer = new (std::nothrow) uint8_t[kDistributionSize]();
  bool ok = AllocShellTextBuffers(1) && g.dragRecord && g.distributionBuffer;
  HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  auto fail = [&](bool report) {
    if (report) ReportError(kErrorMisc, kStartupFailure);
    SetCursor(cursor);
    (void)InitIconCache(0);
    (void)InitImageCache(0);
    if (FileServices* f = services().files) f->FileStatusInit(0);
    if (ToolServices* t = services().tools) t->InitScriptEditor(0);
    AllocSetupData(0);
    FreeShellBuffers();
    if (g.mainWindow) {
      DestroyWindow(g.mainWindow);
      MSG quit;  // the window's WM_QUIT: no message loop runs after a failed first phase
      PeekMessage(&quit, HWND(), WM_QUIT, WM_QUIT, PM_REMOVE);
    }
    g.mainWindow = HWND();
    unregisterClasses();
    return 0;
  };
  if (!ok) return fail(true);
  if (!previous) {
    ok = registerClass("Corvane", 0x100B, MAINWNDPROC, LoadIcon(instance, "Corvane"));
    if (services().files) ok = ok && registerClass("GFX", 0x300B, services().files->GFXCLASSPROC(), HICON());
    if (services().tools) ok = ok && registerClass("DLG", 0x300B, services().tools->DLGCLASSPROC(), HICON());
    if (services().objects && services().objects->OBJECTCLASSPROC())
      ok = ok && registerClass("ObjWindow", 0x300B, services().objects->OBJECTCLASSPROC(), HICON());
    if (!ok) return fail(true);
  }
  g.dragCursor = LoadCursor(instance, "DragCsr");
  g.noDropCursor = LoadCursor(instance, "NoDropCsr");
  g.fingerCursor = LoadCursor(instance, "finger");
  AllocSetupData(1);

  StartupTrace(kTraceCorvaIni);
  const std::string ini = CorvaIniPath();
  if (funcky::fileExists(ini.c_str(), 0) != 1) {
    MSGDLG(HWND(), 296, "Unable to Locate Initialization File",
           "The CORVA.INI file contains important startup information and should be located somewhere in "
           "the DOS search path or the main Windows directory.");
    return fail(true);
  }
  const std::string baseDir = ReadBaseDir();
  std::snprintf(g.baseDir, sizeof g.baseDir, "%s", baseDir.c_str());
  if (baseDir.empty() || funcky::dirExists(baseDir.c_str()) != 1) {
    MSGDLG(HWND(), 280, baseDir.c_str(), "The specified base directory is unavailable or invalid.");
    return fail(true);
  }
  if (funcky::fileExists(SystemFilePath().c_str(), 0) != 1) flags().firstRun = 1;
  (void)InitIconCache(1);
  (void)InitImageCache(1);
  if (ToolServices* t = services().tools) t->InitScriptEditor(1);
  if (FileServices* f = services().files) f->FileStatusInit(1);

  StartupTrace(kTraceClassesCreated);
  StartupTrace(kTraceIndexPaging);
  StartupTrace(kTraceVariables);
  StartupTrace(kTraceWorkAreas);
  StartupTrace(kTraceScriptSupport);
  (void)script::RegisterCoreBuiltins(ShellEngine());
  (void)RegisterBuiltins2(ShellEngine());

  IconizeAll();
  // The screen's size, not 0 x 0: the logon shows the window restored, and a popup
  // restored to an empty rectangle would vanish.
  g.mainWindow =
      CreateWindow("Corvane", "", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                   GetSystemMetrics(SM_CYSCREEN), HWND(), HMENU(), instance, nullptr);
  if (!g.mainWindow) return fail(true);
  UpdateWindow(g.mainWindow);
  // Refusing the first-run configuration on the opening screen ends the program without a
  // report.
  if (!RunOpeningDlg()) return fail(false);
  SetCursor(cursor);
  return 1;
}

int InitShellPhase2() {
  GlobalState& g = globals();
  ShowWindow(g.mainWindow, SW_SHOWMAXIMIZED);
  UpdateWindow(g.mainWindow);
  HCURSOR cursor = SetCursor(LoadCursor(HINSTANCE(), IDC_WAIT));
  auto fail = [&] {
    ReportError(kErrorMisc, kStartupFailure);
    SetCursor(cursor);
    (void)InitIconCache(0);
    (void)InitImageCache(0);
    return 0;
  };
  AdminServices* admin = services().admin;
  StartupTrace(kTraceLocalFunctions);
  if (!GetStartupParams()) return fail();

  // The workstation's identity comes before its queue and schedule, which are named by it.
  StartupTrace(kTraceWorkstation);
  std::snprintf(g.wsId, sizeof g.wsId, "PC");
  g.wsAddress = admin ? admin->wsLookup(g.wsId) : 0;
  if (!g.wsAddress) return fail();
  TrackEvent(g.wsAddress & ~kWorkstationBit, "Workstation LOGON");

  StartupTrace(kTraceMessaging);
  if (admin) admin->OpenMessageQueues(5);
  StartupTrace(kTraceScheduling);
  if (admin) admin->OpenScheduleFiles(1);
  StartupTrace(kTraceScheduler);
  if (admin) admin->StartScheduler();
  StartupTrace(kTraceWinIo);
  if (services().tools) services().tools->RegisterTextWindowClass(g.instance);
  StartupTrace(kTraceProcedures);
  if (admin) admin->LoadNetworkDriver();
  if (!services().files || !services().files->fmInit()) return fail();
  g.moveIcon = LoadIcon(g.instance, "iconmove");
  if (flags().firstRun) (void)MakeWsEventObject();

  StartupTrace(kTraceResourceTable);
  (void)AccessResourceFiles(1);  // a failure is reported; each later use fails on its own
  g.smallFont = fontOfHeight(-11, 0x11);
  g.largeFont = fontOfHeight(-22, 0x12);
  g.mediumFont = fontOfHeight(-12, 0x12);
  if (!g.smallFont || !g.largeFont || !g.mediumFont) return fail();

  StartupTrace(kTracePrimaryWindow);
  if (flags().firstRun && g.setupData && g.systemFile)
    (void)storage::writeResource(g.systemFile, sysblock::kSetupBlockName, g.setupData, sysblock::kSetupSize,
                                 storage::kResourceScrambled);
  const char* secure = w16x::DosGetEnv("CWSECURE");
  g.securityOn = (secure && secure[0] == '0') ? 0 : 1;
  SetCursor(cursor);
  return 1;
}

void ShutdownShell() {
  GlobalState& g = globals();
  AdminServices* admin = services().admin;
  FileServices* files = services().files;
  ToolServices* tools = services().tools;
  WriteSystemBlock();
  if (g.baseDir[0] && files) files->SWCLOSE();
  (void)AccessResourceFiles(0);
  if (g.systemFile) {
    storage::closeResourceStore(g.systemFile);
    funcky::farFree(g.systemFile);
    g.systemFile = nullptr;
  }
  AllocSetupData(0);
  if (admin) admin->FreeNetworkDriver();
  if (tools) tools->InitScriptEditor(0);
  if (files) files->FileStatusInit(0);
  (void)InitIconCache(0);
  (void)InitImageCache(0);
  FreeDisplayObjects(g.display);
  if (admin) {
    admin->StopScheduler();
    admin->CloseAuditLog();
    admin->CloseMessageQueues(7);
    admin->CloseScheduleFiles(1);
  }
  if (tools) tools->UnregisterTextWindowClass(g.instance);
  if (files) files->fmExit();
  unregisterClasses();
  deleteObject(g.darkBrush);
  deleteObject(g.lightBrush);
  deleteObject(g.shadowPen);
  deleteObject(g.highlightPen);
  deleteObject(g.smallFont);
  deleteObject(g.largeFont);
  deleteObject(g.mediumFont);
  // Cursors and icons loaded from resources are shared: they are forgotten, not destroyed.
  g.dragCursor = g.noDropCursor = g.fingerCursor = HCURSOR();
  g.moveIcon = HICON();
  FreeShellBuffers();
  if (g.securityOn && services().security) services().security->CWSECUREDISABLE();
}

void RunShell() {
  GlobalState& g = globals();
  g.currentMenuId[0] = g.currentObjectId[0] = '\0';
  g.windowTypeMessage = RegisterWindowMessage("WM_GETWINDOWTYPE");
  if (services().hook) services().hook->SETWM_GETWINDOWTYPE(g.windowTypeMessage);
  SetWindowTracking(1);
  SetDesktopActivator(showDesktop);
  InitDisplayInfo(g.display, g.instance);
  if (!InitShellPhase1(g.instance, HINSTANCE())) {
    FreeDisplayObjects(g.display);
    return;
  }
  PostMessage(g.mainWindow, WM_STARTPHASE2, 0, 0);

  MSG msg;
  bool quit = false;
  while (!quit) {
    while (PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE)) {
      if (!GetMessage(&msg, HWND(), 0, 0)) {
        quit = true;
        break;
      }
      if (g.activeDialog && IsDialogMessage(g.activeDialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    if (quit) break;
    if (services().onIdle) services().onIdle();
    RunSchedulerSlice();
    // With no script task to run the loop sleeps until input or a timer arrives.
    if (!PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE) && script::TaskCount() <= 1) WaitMessage();
  }
  ShutdownShell();
}

namespace {

void runShellBody(script::Engine&, void*) {
  RunShell();
}

void switchTask() {
  (void)script::SwitchTask(ShellEngine());
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, const char*, int) {
  for (int size = 50; size > 0 && !SetMessageQueue(size); --size) {
  }
  SetHandleCount(30);
  globals().instance = instance;
  (void)previous;
  script::Engine& engine = ShellEngine();
  if (!script::InitEngine(engine)) return kExitCode;
  services().switchTask = switchTask;
  (void)script::RunSystemTask(engine, runShellBody, nullptr);
  services().switchTask = nullptr;
  script::FreeScriptUnits(engine);
  script::FreeEngine(engine);
  return kExitCode;
}

}  // namespace shell
