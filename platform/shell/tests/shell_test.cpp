// Dropped files and icons read out of new-format executables.
#include "win16/shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/bytes.h"
#include "platform/shell/neicon.h"
#include "platform/testing/harness.h"
#include "win16/user.h"

using namespace w16;

namespace {

struct Dropped {
  std::vector<std::string> files;
  POINT point;
  bool inClient = false;
  int messages = 0;
};
Dropped dropped;

LRESULT dropProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_DROPFILES) return DefWindowProc(hwnd, msg, wParam, lParam);
  HDROP drop(static_cast<uint16_t>(wParam));
  ++dropped.messages;
  UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::string file(DragQueryFile(drop, i, nullptr, 0), '\0');
    char buffer[128];
    EXPECT_EQ(DragQueryFile(drop, i, buffer, sizeof buffer), file.size());
    dropped.files.emplace_back(buffer);
  }
  EXPECT_EQ(DragQueryFile(drop, count, nullptr, 0), 0u);
  dropped.inClient = DragQueryPoint(drop, &dropped.point);
  DragFinish(drop);
  return 0;
}

TEST(Drops, HostAndDosPathsReachTheWindowThatAcceptsThem) {
  plat::testing::Harness h({.drives = {{'C', "hard"}, {'D', "network"}}});
  WNDCLASS wc;
  wc.lpfnWndProc = dropProc;
  wc.lpszClassName = "DropTarget";
  RegisterClass(&wc);
  HWND target = CreateWindow("DropTarget", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, HWND(), HMENU(),
                             HINSTANCE(), nullptr);
  HWND child = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, target, HMENU(), HINSTANCE(),
                            nullptr);
  ASSERT_TRUE(h.write_file("D:\\DOCS\\REPORT.TXT", "x"));
  std::string hostReport = h.host_path('D') + "/DOCS/REPORT.TXT";

  dropped = {};
  h.drop_files(target, {"c:\\letter.txt"}, {5, 5});  // the window does not accept files yet
  h.pump();
  EXPECT_EQ(dropped.messages, 0);

  DragAcceptFiles(target, TRUE);
  dropped = {};
  // Over the child, which does not accept files: its parent gets the drop, in its coordinates.
  h.drop_files(child, {"c:\\letter.txt", hostReport, "/outside/every/drive.txt"}, {5, 6});
  h.pump();
  ASSERT_EQ(dropped.messages, 1);
  EXPECT_EQ(dropped.files, (std::vector<std::string>{"C:\\LETTER.TXT", "D:\\DOCS\\REPORT.TXT"}));
  EXPECT_EQ(dropped.point.x, 15);
  EXPECT_EQ(dropped.point.y, 16);
  EXPECT_TRUE(dropped.inClient);
  EXPECT_EQ(shell::liveDrops(), 0u);

  dropped = {};
  h.drop_files(target, {"/outside/only.txt"}, {5, 5});  // nothing left to drop: no message
  h.pump();
  EXPECT_EQ(dropped.messages, 0);
  DragAcceptFiles(target, FALSE);
  EXPECT_FALSE(GetWindowLong(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  DestroyWindow(target);
  UnregisterClass("DropTarget", HINSTANCE());
}

// A new-format executable with one icon group holding a 32 x 32, 16-colour icon: the top
// left pixel red, the rest blue, the right half transparent.
std::vector<std::byte> makeProgram() {
  std::vector<std::byte> f(0xD0 + 752);  // the icon (744 bytes) padded to the 16-byte units
  base::Bytes b(f);
  base::putU8(b, 0, 'M');
  base::putU8(b, 1, 'Z');
  base::putU32(b, 0x3C, 0x40);
  base::putU8(b, 0x40, 'N');
  base::putU8(b, 0x41, 'E');
  base::putU16(b, 0x40 + 0x24, 0x40);  // resource table at 0x80
  size_t t = 0x80;
  base::putU16(b, t, 4);  // offsets in 16-byte units
  base::putU16(b, t + 2, 0x800E);
  base::putU16(b, t + 4, 1);
  base::putU16(b, t + 10, 0xB0 >> 4);
  base::putU16(b, t + 12, 32 >> 4);
  base::putU16(b, t + 16, 0x8001);
  base::putU16(b, t + 22, 0x8003);
  base::putU16(b, t + 24, 1);
  base::putU16(b, t + 30, 0xD0 >> 4);
  base::putU16(b, t + 32, uint16_t((f.size() - 0xD0 + 15) >> 4));
  base::putU16(b, t + 36, 0x8007);  // icon id 7
  size_t g = 0xB0;
  base::putU16(b, g + 2, 1);
  base::putU16(b, g + 4, 1);
  base::putU8(b, g + 6, 32);
  base::putU8(b, g + 7, 32);
  base::putU8(b, g + 8, 16);
  base::putU16(b, g + 10, 1);
  base::putU16(b, g + 12, 4);
  base::putU32(b, g + 14, uint32_t(f.size() - 0xD0));
  base::putU16(b, g + 18, 7);
  size_t d = 0xD0;
  base::putU32(b, d, 40);
  base::putU32(b, d + 4, 32);
  base::putU32(b, d + 8, 64);
  base::putU16(b, d + 12, 1);
  base::putU16(b, d + 14, 4);
  base::putU32(b, d + 40 + 4, 0x00FF0000);  // palette 1: red (stored blue, green, red)
  base::putU32(b, d + 40 + 8, 0x000000FF);  // palette 2: blue
  size_t xorAt = d + 40 + 64, andAt = xorAt + 512;
  for (int row = 0; row < 32; ++row)
    for (int col = 0; col < 16; ++col) base::putU8(b, xorAt + size_t(row) * 16 + size_t(col), 0x22);
  base::putU8(b, xorAt + 31 * 16, 0x12);  // the last stored row is the top one
  for (int row = 0; row < 32; ++row) base::putU16(b, andAt + size_t(row) * 4 + 2, 0xFFFF);
  return f;
}

TEST(ProgramIcons, ReadsTheGroupsIcon) {
  std::vector<std::byte> program = makeProgram();
  shell::NeIcon icon = shell::readNeIcon(program, 0);
  ASSERT_EQ(icon.kind, shell::NeIcon::Kind::Icon);
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  EXPECT_EQ(icon.pixels[0], 0xFF0000u);
  EXPECT_EQ(icon.pixels[1], 0x0000FFu);
  EXPECT_EQ(icon.pixels[32 * 31 + 5], 0x0000FFu);
  EXPECT_EQ(icon.mask[15], 0);
  EXPECT_EQ(icon.mask[16], 1);
  EXPECT_EQ(shell::readNeIcon(program, -1).count, 1);
  EXPECT_EQ(shell::readNeIcon(program, 1).kind, shell::NeIcon::Kind::NoIcon);
}

TEST(ProgramIcons, DamagedOrForeignFilesGiveNoIcon) {
  std::vector<std::byte> program = makeProgram();
  // Every truncation is either not a program or a program without an icon: never garbage.
  for (size_t length = 0; length < program.size() - 1; ++length) {
    shell::NeIcon icon = shell::readNeIcon(base::ConstBytes(program).first(length), 0);
    EXPECT_NE(icon.kind, shell::NeIcon::Kind::Icon) << length;
  }
  struct Damage {
    size_t at;
    uint16_t value;
  } damages[] = {{0x3C, 0xFFFF}, {0x80, 40}, {0x84, 0xFFFF}, {0xB4, 500}, {0xD0 + 8, 63}, {0xD0 + 14, 3}};
  for (const Damage& damage : damages) {
    std::vector<std::byte> bad = program;
    base::putU16(bad, damage.at, damage.value);
    EXPECT_NE(shell::readNeIcon(bad, 0).kind, shell::NeIcon::Kind::Icon) << damage.at;
  }
}

TEST(ProgramIcons, ExtractIconAnswers) {
  plat::testing::Harness h({.drives = {{'C', "hard"}}});
  std::vector<std::byte> program = makeProgram();
  ASSERT_TRUE(h.write_file("C:\\APPS\\EDITOR.EXE",
                           std::string(reinterpret_cast<const char*>(program.data()), program.size())));
  std::string dosProgram(0x40, '\0');
  dosProgram[0] = 'M';
  dosProgram[1] = 'Z';
  ASSERT_TRUE(h.write_file("C:\\APPS\\OLD.EXE", dosProgram));
  ASSERT_TRUE(h.write_file("C:\\APPS\\README.TXT", "just text"));

  HICON icon = ExtractIcon(HINSTANCE(), "C:\\APPS\\EDITOR.EXE", 0);
  ASSERT_TRUE(icon);
  EXPECT_NE(icon, HICON(1));
  DestroyIcon(icon);
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\APPS\\EDITOR.EXE", 0xFFFF), HICON(1));  // one icon
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\APPS\\EDITOR.EXE", 1), HICON());
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\APPS\\OLD.EXE", 0), HICON());
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\APPS\\README.TXT", 0), HICON(1));
  EXPECT_EQ(ExtractIcon(HINSTANCE(), "C:\\APPS\\MISSING.EXE", 0), HICON(1));
}

}  // namespace
