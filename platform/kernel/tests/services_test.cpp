// Modules, the task list and its notices, help, the end of the session and temporary files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/testing/harness.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;

namespace {

int answer(int x) {
  return x * 2;
}
int other(int x) {
  return x + 1;
}

TEST(Modules, LookupByNameOrdinalAndCase) {
  ASSERT_TRUE(kernel::registerModule("CWSECURE.DLL", "F:\\CORVA\\CWSECURE.DLL",
                                     {{"CWCHECK", 3, reinterpret_cast<FARPROC>(&answer)},
                                      {"CWENABLE", 7, reinterpret_cast<FARPROC>(&other)}}));
  EXPECT_FALSE(kernel::registerModule("cwsecure", "", {}));  // one module per name
  EXPECT_FALSE(GetModuleHandle("CWSECURE.DLL"));             // not loaded yet

  HINSTANCE lib = LoadLibrary("c:\\some\\dir\\cwsecure.dll");
  ASSERT_GE(lib.value, 32);
  EXPECT_EQ(LoadLibrary("CWSECURE"), lib);
  EXPECT_EQ(GetModuleHandle("CwSecure.Dll"), lib);

  struct Case {
    const char* name;
    FARPROC expected;
  } cases[] = {
      {"CWCHECK", reinterpret_cast<FARPROC>(&answer)},
      {"cwcheck", reinterpret_cast<FARPROC>(&answer)},
      {reinterpret_cast<const char*>(uintptr_t(7)), reinterpret_cast<FARPROC>(&other)},
      {reinterpret_cast<const char*>(uintptr_t(4)), nullptr},
      {"MISSING", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(GetProcAddress(lib, c.name), c.expected);
  auto check = reinterpret_cast<int (*)(int)>(GetProcAddress(lib, "CWCHECK"));
  EXPECT_EQ(check(21), 42);

  char file[80];
  EXPECT_EQ(GetModuleFileName(lib, file, sizeof file), int(std::strlen("F:\\CORVA\\CWSECURE.DLL")));
  EXPECT_STREQ(file, "F:\\CORVA\\CWSECURE.DLL");
  EXPECT_EQ(GetModuleFileName(lib, file, 5), 4);
  EXPECT_STREQ(file, "F:\\C");

  FreeLibrary(lib);
  FreeLibrary(lib);
  EXPECT_FALSE(GetModuleHandle("CWSECURE"));
  kernel::unregisterModule("CWSECURE");
  EXPECT_EQ(LoadLibrary("CWSECURE.DLL"), HINSTANCE(2));  // file not found
  EXPECT_EQ(LoadLibrary(nullptr), HINSTANCE(2));
}

TEST(Modules, KernelAndUserExportsAreAlwaysThere) {
  plat::testing::Harness h;
  HMODULE kernelModule = GetModuleHandle("KERNEL");
  ASSERT_TRUE(kernelModule);
  auto isWinOldAp = reinterpret_cast<BOOL (*)(HTASK)>(GetProcAddress(kernelModule, "ISWINOLDAPTASK"));
  ASSERT_NE(isWinOldAp, nullptr);
  HTASK dosTask = kernel::createPseudoTask({"EDIT", true});
  HTASK winTask = kernel::createPseudoTask({"NOTEPAD", false});
  EXPECT_TRUE(isWinOldAp(dosTask));
  EXPECT_FALSE(isWinOldAp(winTask));
  EXPECT_FALSE(isWinOldAp(GetCurrentTask()));
  kernel::endPseudoTask(dosTask, 0);
  kernel::endPseudoTask(winTask, 0);

  auto switchTo = reinterpret_cast<void (*)(HWND, BOOL)>(
      GetProcAddress(GetModuleHandle("user.exe"), "SwitchToThisWindow"));
  ASSERT_NE(switchTo, nullptr);
  HWND a =
      CreateWindow("STATIC", "a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND(), HMENU(), HINSTANCE(), nullptr);
  HWND b =
      CreateWindow("STATIC", "b", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, HWND(), HMENU(), HINSTANCE(), nullptr);
  SetActiveWindow(b);
  switchTo(a, TRUE);
  EXPECT_EQ(GetActiveWindow(), a);
  DestroyWindow(a);
  DestroyWindow(b);
}

std::vector<std::pair<WORD, DWORD>> notices;
BOOL recordNotice(WORD id, DWORD data) {
  notices.emplace_back(id, data);
  return FALSE;
}

std::vector<std::string> modules() {
  std::vector<std::string> names;
  TASKENTRY e;
  e.dwSize = sizeof e;
  for (BOOL more = TaskFirst(&e); more; more = TaskNext(&e)) names.emplace_back(e.szModule);
  return names;
}

TEST(TaskList, ForeignTasksAppearAndTheirEndIsNotified) {
  plat::testing::Harness h;
  notices.clear();
  ASSERT_TRUE(NotifyRegister(HTASK(), recordNotice, NF_NORMAL));
  EXPECT_FALSE(NotifyRegister(HTASK(), recordNotice, NF_NORMAL));  // one per task
  EXPECT_EQ(modules(), (std::vector<std::string>{"CORVA"}));

  HTASK notepad = h.add_foreign_task("NOTEPAD", "Untitled - Notepad");
  HTASK longName = kernel::createPseudoTask({"AVERYLONGMODULENAME"});
  EXPECT_TRUE(IsTask(notepad));
  EXPECT_LT(notepad.value, 0x10000);
  EXPECT_EQ(modules(), (std::vector<std::string>{"CORVA", "NOTEPAD", "AVERYLONG"}));

  // The program's window belongs to its task, not to the shell.
  HWND window = FindWindow(nullptr, "Untitled - Notepad");
  ASSERT_TRUE(window);
  EXPECT_EQ(GetWindowTask(window), notepad);
  int counted = 0;
  EnumTaskWindows(
      notepad, [](HWND, LPARAM p) { return ++*reinterpret_cast<int*>(p), TRUE; }, LPARAM(&counted));
  EXPECT_EQ(counted, 1);

  h.end_foreign_task(notepad, 3);
  EXPECT_FALSE(IsTask(notepad));
  EXPECT_FALSE(IsWindow(window));
  kernel::endPseudoTask(longName, 0);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].first, NFY_STARTTASK);
  EXPECT_EQ(notices[2], (std::pair<WORD, DWORD>{NFY_EXITTASK, 3}));
  EXPECT_EQ(modules(), (std::vector<std::string>{"CORVA"}));

  TASKENTRY small;
  small.dwSize = 4;
  EXPECT_FALSE(TaskFirst(&small));
  EXPECT_TRUE(NotifyUnRegister(HTASK()));
  EXPECT_FALSE(NotifyUnRegister(HTASK()));
}

TEST(Help, TopicsByKeywordContextAndPrefix) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  ASSERT_TRUE(h.write_file(
      "C:\\CORVA\\FUNCTION.HLP",
      "ignored preface\r\n@Contents;#1\r\nWelcome.\r\n@Functions;PRINT;#20\r\nPRINT writes text.\r\n"
      "@TASKADD;#30\nStarts a task.\n"));
  struct Case {
    UINT command;
    const char* key;
    DWORD context;
    const char* caption;
  } cases[] = {
      {HELP_INDEX, nullptr, 0, "Help - Contents"},        {HELP_CONTEXT, nullptr, 30, "Help - TASKADD"},
      {HELP_KEY, "print", 0, "Help - Functions"},         {HELP_PARTIALKEY, "Func", 0, "Help - Functions"},
      {HELP_PARTIALKEY, "nothing", 0, "Help - Contents"}, {HELP_HELPONHELP, nullptr, 0, "Help - Using Help"},
  };
  for (const Case& c : cases) {
    uintptr_t data = c.key ? reinterpret_cast<uintptr_t>(c.key) : c.context;
    ASSERT_TRUE(WinHelp(HWND(), "C:\\CORVA\\FUNCTION.HLP", c.command, data)) << c.caption;
    ASSERT_TRUE(kernel::helpViewer());
    char caption[64];
    GetWindowText(kernel::helpViewer(), caption, sizeof caption);
    EXPECT_STREQ(caption, c.caption);
  }
  EXPECT_FALSE(WinHelp(HWND(), "C:\\CORVA\\FUNCTION.HLP", HELP_CONTEXT, 99));
  EXPECT_FALSE(WinHelp(HWND(), "C:\\CORVA\\MISSING.HLP", HELP_INDEX, 0));
  const kernel::HelpRequest& keyed = kernel::helpRequests()[2];
  EXPECT_EQ(keyed.file, "C:\\CORVA\\FUNCTION.HLP");
  EXPECT_EQ(keyed.command, HELP_KEY);
  EXPECT_EQ(keyed.key, "print");
  EXPECT_TRUE(WinHelp(HWND(), "C:\\CORVA\\FUNCTION.HLP", HELP_QUIT, 0));
  EXPECT_FALSE(kernel::helpViewer());
}

std::vector<std::string> sessionLog;
LRESULT sessionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_QUERYENDSESSION && msg != WM_ENDSESSION) return DefWindowProc(hwnd, msg, wParam, lParam);
  char name[16];
  GetWindowText(hwnd, name, sizeof name);
  if (msg == WM_QUERYENDSESSION) {
    sessionLog.push_back(std::string("query ") + name);
    return std::strcmp(name, "refuses") != 0;
  }
  if (msg == WM_ENDSESSION) sessionLog.push_back(std::string(wParam ? "end " : "cancel ") + name);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(Session, OneRefusalCancelsTheEnd) {
  plat::testing::Harness h;
  WNDCLASS wc;
  wc.lpfnWndProc = sessionProc;
  wc.lpszClassName = "SessionTest";
  RegisterClass(&wc);
  HWND last =
      CreateWindow("SessionTest", "last", WS_POPUP, 0, 0, 9, 9, HWND(), HMENU(), HINSTANCE(), nullptr);
  HWND refuses =
      CreateWindow("SessionTest", "refuses", WS_POPUP, 0, 0, 9, 9, HWND(), HMENU(), HINSTANCE(), nullptr);
  HWND first =
      CreateWindow("SessionTest", "first", WS_POPUP, 0, 0, 9, 9, HWND(), HMENU(), HINSTANCE(), nullptr);
  sessionLog.clear();
  EXPECT_FALSE(ExitWindows(EW_RESTARTWINDOWS, 0));
  EXPECT_EQ(sessionLog, (std::vector<std::string>{"query first", "query refuses", "cancel first"}));
  EXPECT_TRUE(h.headless().sessionEnds().empty());

  DestroyWindow(refuses);
  sessionLog.clear();
  EXPECT_TRUE(ExitWindows(EW_RESTARTWINDOWS, 0));
  EXPECT_EQ(sessionLog, (std::vector<std::string>{"query first", "query last", "end first", "end last"}));
  EXPECT_EQ(h.headless().sessionEnds(), std::vector<bool>{true});  // a restart
  DestroyWindow(first);
  DestroyWindow(last);
  UnregisterClass("SessionTest", HINSTANCE());
}

TEST(TempFiles, NamesFromPrefixAndNumber) {
  plat::testing::Harness h({.drives = {{'C', "hard"}, {'D', "hard"}}});
  kernel::setDosEnvironment({{"TEMP", "C:\\TEMP"}});
  ASSERT_TRUE(h.write_file("C:\\TEMP\\KEEP", ""));
  char name[144];
  EXPECT_EQ(GetTempFileName(0, "corvane", 0x2A, name), 0x2A);
  EXPECT_STREQ(name, "C:\\TEMP\\~COR002A.TMP");
  EXPECT_FALSE(h.read_file("C:\\TEMP\\~COR002A.TMP"));  // a given number creates nothing
  EXPECT_EQ(GetTempFileName(TF_FORCEDRIVE | 'd', "x", 1, name), 1);
  EXPECT_STREQ(name, "D:\\~X0001.TMP");
  EXPECT_EQ(GetTempDrive(0), 'C');

  UINT a = GetTempFileName(0, "ab", 0, name);
  ASSERT_NE(a, 0);
  EXPECT_TRUE(h.read_file(name));  // created
  char second[144];
  UINT b = GetTempFileName(0, "ab", 0, second);
  EXPECT_NE(b, a);  // the next free number
  EXPECT_STRNE(name, second);

  kernel::setDosEnvironment({{"TEMP", "C:\\NOWHERE"}});
  EXPECT_EQ(GetTempFileName(0, "q", 5, name), 5);
  EXPECT_STREQ(name, "C:\\~Q0005.TMP");  // the boot drive's root when TEMP is missing
  kernel::resetForTests();
}

}  // namespace
