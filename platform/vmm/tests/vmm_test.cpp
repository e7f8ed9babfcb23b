// The driver host: the DOS-call hook with what it receives from each service, device entries,
// hot keys swallowed before the queue, and machine notices.
#include "vmm/vmm.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/harness.h"
#include "win16/user.h"

namespace {

struct DriverApi {
  int calls = 0;
};

TEST(DriverHost, DeviceEntriesByIdentifier) {
  vmm::resetForTests();
  DriverApi api;
  EXPECT_EQ(vmm::EnhancedModeVersion(), 0x030A);
  EXPECT_EQ(vmm::DeviceEntry(0x3281), nullptr);
  ASSERT_TRUE(vmm::RegisterDevice(0x3281, &api));
  EXPECT_FALSE(vmm::RegisterDevice(0x3281, &api));
  EXPECT_FALSE(vmm::RegisterDevice(0x1234, nullptr));
  EXPECT_EQ(vmm::DeviceEntry(0x3281), &api);
  int ran = 0;
  vmm::CallInSystemVM([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  vmm::UnregisterDevice(0x3281);
  EXPECT_EQ(vmm::DeviceEntry(0x3281), nullptr);
}

TEST(DriverHost, AnEmulatedDriverRefusesAnOpenAndTheExtendedErrorReportsIt) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  vmm::resetForTests();
  ASSERT_TRUE(h.write_file("C:\\SECRET\\PLAN.TXT", "plan"));
  ASSERT_TRUE(h.write_file("C:\\OPEN\\NOTE.TXT", "note"));
  std::vector<std::string> seen;
  vmm::HookV86Int21([&](const dos::DosCall& call) {
    seen.push_back(call.path);
    dos::DosVerdict verdict;
    if (call.ah == 0x3D && call.path.find("SECRET") != std::string::npos) {
      verdict.allow = false;
      verdict.ax = 5;
      verdict.error = {5, 3, 3, 2};
    }
    return verdict;
  });
  auto refused = dos::openFile("C:\\SECRET\\PLAN.TXT", 0);
  EXPECT_EQ(refused.error(), dos::DosError::AccessDenied);
  dos::ExtendedError e = dos::extendedError();
  EXPECT_EQ(e.code, 5);
  EXPECT_EQ(e.errorClass, 3);
  EXPECT_EQ(e.action, 3);
  EXPECT_EQ(e.locus, 2);
  auto allowed = dos::openFile("C:\\OPEN\\NOTE.TXT", 0);
  ASSERT_TRUE(allowed);
  (void)dos::closeFile(*allowed);
  EXPECT_EQ(seen.front(), "C:\\SECRET\\PLAN.TXT");
  vmm::HookV86Int21(nullptr);
}

// What the hook receives from each service: function, subfunction, both paths and the
// caller's current drive and directory.
TEST(DriverHost, DescriptorOfEachDosService) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  vmm::resetForTests();
  ASSERT_TRUE(h.write_file("C:\\WORK\\A.TXT", "a"));
  ASSERT_TRUE(dos::changeDirectory("C:\\WORK"));
  std::vector<dos::DosCall> calls;
  vmm::HookV86Int21([&](const dos::DosCall& call) {
    calls.push_back(call);
    return dos::DosVerdict{};
  });
  struct Case {
    const char* what;
    std::function<void()> run;
    uint8_t ah, al;
    const char* path;
    const char* path2;
    const char* dir = "WORK";  // the current directory of C: when the call is made
  } cases[] = {
      {"create", [] { (void)dos::closeFile(*dos::createFile("B.TXT", 0)); }, 0x3C, 0, "B.TXT", ""},
      {"open", [] { (void)dos::closeFile(*dos::openFile("A.TXT", 0x42)); }, 0x3D, 0x42, "A.TXT", ""},
      {"rename", [] { (void)dos::renameFile("B.TXT", "C:\\WORK\\C.TXT"); }, 0x56, 0, "B.TXT",
       "C:\\WORK\\C.TXT"},
      {"delete", [] { (void)dos::deleteFile("C.TXT"); }, 0x41, 0, "C.TXT", ""},
      {"get attributes", [] { (void)dos::getAttributes("A.TXT"); }, 0x43, 0, "A.TXT", ""},
      {"set attributes", [] { (void)dos::setAttributes("A.TXT", 0); }, 0x43, 1, "A.TXT", ""},
      {"make directory", [] { (void)dos::makeDirectory("SUB"); }, 0x39, 0, "SUB", ""},
      {"change directory", [] { (void)dos::changeDirectory("SUB"); }, 0x3B, 0, "SUB", ""},
      {"remove directory", [] { (void)dos::removeDirectory("C:\\WORK\\SUB"); }, 0x3A, 0, "C:\\WORK\\SUB", "",
       "WORK\\SUB"},
      {"find first", [] { (void)dos::findFirst("*.TXT", 0); }, 0x4E, 0, "*.TXT", "", "WORK\\SUB"},
      {"create new", [] { (void)dos::closeFile(*dos::createNewFile("D.TXT", 0)); }, 0x5B, 0, "D.TXT", "",
       "WORK\\SUB"},
  };
  for (const Case& c : cases) {
    calls.clear();
    c.run();
    ASSERT_FALSE(calls.empty()) << c.what;
    const dos::DosCall& call = calls.front();
    EXPECT_EQ(call.ah, c.ah) << c.what;
    EXPECT_EQ(call.al, c.al) << c.what;
    EXPECT_EQ(call.path, c.path) << c.what;
    EXPECT_EQ(call.path2, c.path2) << c.what;
    EXPECT_EQ(call.vm, vmm::kSystemVm) << c.what;
    EXPECT_EQ(call.currentDrive, 2) << c.what;  // C:, counted from A: = 0
    EXPECT_EQ(call.currentDir, c.dir) << c.what;
  }
  vmm::HookV86Int21(nullptr);
}

TEST(DriverHost, SwallowedHotKeysNeverReachTheQueue) {
  plat::testing::Harness h;
  vmm::resetForTests();
  w16::HWND window = w16::CreateWindow("STATIC", "", w16::WS_POPUP | w16::WS_VISIBLE, 0, 0, 100, 100,
                                       w16::HWND(), w16::HMENU(), w16::HINSTANCE(), nullptr);
  w16::SetFocus(window);
  auto& spy = h.spy(window, [](w16::UINT m) { return m == w16::WM_SYSKEYDOWN || m == w16::WM_KEYDOWN; });
  auto tabs = [&] {
    size_t n = 0;
    for (const auto& ev : spy.events())
      if (ev.wParam == w16::VK_TAB) ++n;
    return n;
  };
  h.key(w16::VK_TAB, plat::testing::Alt);
  h.pump();
  EXPECT_EQ(tabs(), 1u);  // no hot key yet

  uint32_t altTab = vmm::DefineHotKey(0x000F, 0xF7870100);
  ASSERT_NE(altTab, 0u);
  spy.clear();
  h.key(w16::VK_TAB, plat::testing::Alt);
  h.key(w16::VK_TAB);  // a plain Tab is not the combination
  h.key(w16::VK_TAB, plat::testing::Alt | plat::testing::Shift);
  h.pump();
  EXPECT_EQ(tabs(), 2u);

  EXPECT_TRUE(vmm::RemoveHotKey(altTab));
  EXPECT_FALSE(vmm::RemoveHotKey(altTab));
  spy.clear();
  h.key(w16::VK_TAB, plat::testing::Alt);
  h.pump();
  EXPECT_EQ(tabs(), 1u);
  w16::DestroyWindow(window);
}

TEST(DriverHost, MachineNotices) {
  vmm::resetForTests();
  std::vector<int> log;
  vmm::SetVmNotices([&](uint16_t vm) { log.push_back(vm); }, [&](uint16_t vm) { log.push_back(-vm); });
  vmm::VmCreated(2);
  vmm::VmEnded(2);
  EXPECT_EQ(log, (std::vector<int>{2, -2}));
  vmm::resetForTests();
  vmm::VmCreated(3);
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
