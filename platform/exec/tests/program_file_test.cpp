// Content sniffing on small generated headers, and PIF files built byte by byte at the
// offsets the old editor used.
#include <gtest/gtest.h>

#include <cstring>

#include "win16/exec.h"

using exec::ProgramKind;

namespace {

std::vector<uint8_t> bytesOf(std::string_view s, size_t size = 0) {
  std::vector<uint8_t> b(s.begin(), s.end());
  if (b.size() < size) b.resize(size, 0);
  return b;
}

// A DOS header whose new-header offset (0x3C) points at `at`, with `magic` written there.
std::vector<uint8_t> mz(uint32_t at, std::string_view magic, size_t size) {
  std::vector<uint8_t> b = bytesOf("MZ", size);
  for (int i = 0; i < 4; ++i) b[0x3C + i] = uint8_t(at >> (8 * i));
  if (at + magic.size() <= size) std::memcpy(b.data() + at, magic.data(), magic.size());
  return b;
}

TEST(ProgramKind, IsDecidedByContentThenByName) {
  struct Case {
    const char* what;
    std::vector<uint8_t> head;
    uint64_t size;
    bool executable;
    const char* name;
    ProgramKind kind;
  };
  const Case cases[] = {
      {"ELF, executable",
       bytesOf("\x7f"
               "ELF\x02\x01",
               64),
       5000, true, "A.EXE", ProgramKind::Native},
      {"ELF without the execute bit",
       bytesOf("\x7f"
               "ELF",
               64),
       5000, false, "A.EXE", ProgramKind::NotProgram},
      {"script, executable", bytesOf("#!/bin/sh\n"), 10, true, "NOTEPAD.EXE", ProgramKind::Native},
      {"script named .BAT still native", bytesOf("#!/bin/sh\n"), 10, true, "RUN.BAT", ProgramKind::Native},
      {"script without the execute bit", bytesOf("#!/bin/sh\n"), 10, false, "A.EXE", ProgramKind::NotProgram},
      {"MZ + NE", mz(0x80, "NE", 0x100), 0x100, false, "A.EXE", ProgramKind::Windows},
      {"MZ + PE", mz(0x80, std::string_view("PE\0\0", 4), 0x100), 0x100, false, "A.EXE",
       ProgramKind::Windows},
      {"MZ + PE without its zeros", mz(0x80, "PEXX", 0x100), 0x100, false, "A.EXE", ProgramKind::Dos},
      {"MZ, offset past the head", mz(0x4000, "NE", 0x100), 0x10000, false, "A.EXE", ProgramKind::Dos},
      {"MZ, offset inside the DOS header", mz(0x10, "NE", 0x100), 0x100, false, "A.EXE", ProgramKind::Dos},
      {"MZ, header cut short", bytesOf("MZ\x90"), 3, false, "A.EXE", ProgramKind::Dos},
      {"ZM", bytesOf("ZM", 64), 64, false, "A.EXE", ProgramKind::Dos},
      {".COM of any bytes", bytesOf("\xb4\x4c\xcd\x21"), 4, false, "EDIT.COM", ProgramKind::Dos},
      {"empty .COM", {}, 0, false, "EDIT.COM", ProgramKind::NotProgram},
      {".BAT text", bytesOf("@echo off\r\n"), 11, false, "GO.BAT", ProgramKind::Batch},
      {".PIF of 0x171 bytes", bytesOf("", 0x171), 0x171, false, "DOS.PIF", ProgramKind::Pif},
      {".PIF one byte short", bytesOf("", 0x170), 0x170, false, "DOS.PIF", ProgramKind::NotProgram},
      {"text named .EXE", bytesOf("hello"), 5, true, "A.EXE", ProgramKind::NotProgram},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exec::programKindName(exec::sniffProgram(c.head, c.size, c.executable, c.name)),
              std::string(exec::programKindName(c.kind)))
        << c.what;
}

// A PIF as the old editor laid it out, built from the field offsets.
std::vector<uint8_t> pifBytes(const char* title, const char* program, const char* dir, const char* params,
                              uint8_t flags, size_t size = exec::kPifMinSize) {
  std::vector<uint8_t> b(size, 0);
  std::memset(b.data() + 0x02, ' ', 30);
  std::memcpy(b.data() + 0x02, title, std::strlen(title));
  std::memcpy(b.data() + 0x24, program, std::strlen(program));
  b[0x63] = flags;
  std::memcpy(b.data() + 0x65, dir, std::strlen(dir));
  std::memcpy(b.data() + 0xA5, params, std::strlen(params));
  return b;
}

TEST(Pif, FieldsAreReadFromTheirOffsets) {
  auto pif = exec::readPif(pifBytes("Edit a file", "C:\\DOS\\EDIT.COM", "C:\\WORK", "/H readme", 0x10, 545));
  ASSERT_TRUE(pif.ok()) << pif.error().message;
  EXPECT_EQ(pif->title, "Edit a file");
  EXPECT_EQ(pif->program, "C:\\DOS\\EDIT.COM");
  EXPECT_EQ(pif->directory, "C:\\WORK");
  EXPECT_EQ(pif->parameters, "/H readme");
  EXPECT_TRUE(pif->closeOnExit);

  auto keep = exec::readPif(pifBytes("", "GAME.EXE", "", "", 0x00));
  ASSERT_TRUE(keep.ok());
  EXPECT_EQ(keep->title, "");
  EXPECT_FALSE(keep->closeOnExit);
}

TEST(Pif, WrittenFilesReadBackAndLongFieldsAreCut) {
  exec::PifInfo in{.title = "A title longer than thirty characters",
                   .program = std::string(80, 'P'),
                   .parameters = "x y",
                   .directory = "C:\\D",
                   .closeOnExit = false};
  std::vector<uint8_t> bytes = exec::writePif(in);
  ASSERT_EQ(bytes.size(), exec::kPifMinSize);
  auto out = exec::readPif(bytes);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->title, in.title.substr(0, 30));
  EXPECT_EQ(out->program, std::string(62, 'P'));
  EXPECT_EQ(out->directory, "C:\\D");
  EXPECT_EQ(out->parameters, "x y");
  EXPECT_FALSE(out->closeOnExit);
}

TEST(Pif, DamagedFilesAreRefused) {
  std::vector<uint8_t> noEnd = pifBytes("T", "", "", "", 0);
  std::memset(noEnd.data() + 0x24, 'A', 63);  // the program field fills its 63 bytes
  std::vector<uint8_t> paramsNoEnd = pifBytes("T", "A.EXE", "", "", 0);
  std::memset(paramsNoEnd.data() + 0xA5, 'B', 64);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte short", pifBytes("T", "A.EXE", "", "", 0, exec::kPifMinSize - 1)},
      {"no program", pifBytes("T", "", "", "", 0)},
      {"blank program", pifBytes("T", "   ", "", "", 0)},
      {"program without its end", noEnd},
      {"parameters without their end", paramsNoEnd},
  };
  for (const Case& c : cases) {
    auto r = exec::readPif(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    if (!r.ok()) {
      EXPECT_FALSE(r.error().message.empty()) << c.what;
    }
  }
}

}  // namespace
