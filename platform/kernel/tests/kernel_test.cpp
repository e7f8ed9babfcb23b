// Global memory, system facts, the Windows directories and the DOS environment.
#include "win16/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host/host.h"

using namespace w16;

namespace {

TEST(GlobalMemory, AllocLockReallocFree) {
  size_t live = kernel::liveGlobalBlocks();
  HGLOBAL g = GlobalAlloc(GHND, 32128);
  ASSERT_TRUE(g);
  EXPECT_EQ(GlobalSize(g), 32128u);
  auto* p = static_cast<uint8_t*>(GlobalLock(g));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[32127], 0);
  p[5] = 42;
  EXPECT_EQ(GlobalLock(g), p);  // stable while locked
  EXPECT_TRUE(GlobalUnlock(g));
  EXPECT_FALSE(GlobalUnlock(g));
  HGLOBAL r = GlobalReAlloc(g, 64000, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(r, g);
  auto* q = static_cast<uint8_t*>(GlobalLock(g));
  EXPECT_EQ(q[5], 42);
  EXPECT_EQ(q[63999], 0);
  GlobalUnlock(g);
  EXPECT_EQ(kernel::liveGlobalBlocks(), live + 1);
  EXPECT_FALSE(GlobalFree(g));
  EXPECT_EQ(kernel::liveGlobalBlocks(), live);
}

TEST(GlobalMemory, BadHandlesFailAndAreCounted) {
  size_t misuses = kernel::globalMisuses();
  HGLOBAL g = GlobalAlloc(GMEM_FIXED, 10);
  ASSERT_FALSE(GlobalFree(g));
  EXPECT_EQ(GlobalFree(g), g);        // double free
  EXPECT_EQ(GlobalLock(g), nullptr);  // use after free
  EXPECT_EQ(GlobalSize(g), 0u);
  EXPECT_EQ(kernel::globalMisuses(), misuses + 2);
  EXPECT_FALSE(GlobalAlloc(GMEM_FIXED, 0x7FFFFFFF));
  HGLOBAL locked = GlobalAlloc(GMEM_FIXED, 8);
  GlobalLock(locked);
  EXPECT_FALSE(GlobalReAlloc(locked, 1 << 20, 0));  // a locked block does not move unasked
  GlobalUnlock(locked);
  GlobalFree(locked);
}

TEST(SystemFacts, VersionFlagsAndLimits) {
  DWORD v = GetVersion();
  EXPECT_EQ(LOWORD(v), 0x0A03);
  EXPECT_GE(LOWORD(v), 0x030A);  // the unsigned comparison the tool windows make
  EXPECT_EQ(HIWORD(v), 0x0616);
  host::HostConfig dos5 = host::activeConfig();  // the DOS half follows the host file
  host::HostConfig saved = dos5;
  dos5.dosMajor = 5;
  dos5.dosMinor = 0;
  host::setActiveConfig(dos5);
  EXPECT_EQ(GetVersion(), 0x05000A03u);
  host::setActiveConfig(saved);
  EXPECT_EQ(GetWinFlags(), WF_PMODE | WF_CPU486 | WF_ENHANCED | WF_80x87);
  EXPECT_EQ(SetHandleCount(30), 30);
  EXPECT_EQ(SetHandleCount(400), 255);
  EXPECT_EQ(GetVersion() & 0xFF, 3u);  // major version in the low byte
  void (*fn)() = [] {};
  EXPECT_EQ(MakeProcInstance(fn, HINSTANCE()), fn);
}

TEST(Directories, CopyOrReportTheSizeNeeded) {
  kernel::resetForTests();
  char buf[64];
  EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(GetWindowsDirectory(buf, 5), 11u);  // too small: nothing copied
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), 17u);
  kernel::setWindowsDirectory("D:\\WIN31");
  EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 8u);
  EXPECT_STREQ(buf, "D:\\WIN31");
  kernel::resetForTests();
}

TEST(Environment, BlockAndLookupWithPassThroughVariables) {
  kernel::resetForTests();
  setenv("CORVA_DEBUG", "1", 1);
  unsetenv("CWSECURE");
  kernel::setDosEnvironment({{"PATH", "C:\\WINDOWS;C:\\DOS"}, {"COMSPEC", "C:\\COMMAND.COM"}});
  std::string block;
  for (const char* p = GetDOSEnvironment(); *p; p += std::strlen(p) + 1) block += std::string(p) + "|";
  EXPECT_EQ(block, "PATH=C:\\WINDOWS;C:\\DOS|COMSPEC=C:\\COMMAND.COM|CORVA_DEBUG=1|");
  EXPECT_STREQ(w16x::DosGetEnv("comspec"), "C:\\COMMAND.COM");
  EXPECT_STREQ(w16x::DosGetEnv("CORVA_DEBUG"), "1");
  EXPECT_EQ(w16x::DosGetEnv("CWSECURE"), nullptr);
  EXPECT_EQ(w16x::DosGetEnv("HOME"), nullptr);  // nothing else leaks in from Linux
  unsetenv("CORVA_DEBUG");
  kernel::resetForTests();
}

}  // namespace
