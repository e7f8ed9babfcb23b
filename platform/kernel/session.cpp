// The end of the session (ExitWindows) and temporary file names.
#include <cctype>
#include <cstdio>

#include "dosapi/dos.h"
#include "platform/backend/api/backend.h"
#include "platform/host/host.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;

namespace {

// The TEMP directory of the DOS environment when it names an existing directory, else the
// root of the boot drive; always ends without a backslash unless it is a root.
std::string tempDirectory() {
  const char* temp = w16x::DosGetEnv("TEMP");
  if (temp && *temp) {
    auto attributes = dos::getAttributes(temp);
    if (attributes && (*attributes & 0x10)) return temp;
  }
  return std::string(1, host::activeConfig().bootDrive) + ":\\";
}

std::string tempName(std::string directory, const char* prefix, UINT number) {
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  std::string stem = "~";
  for (int i = 0; prefix && prefix[i] && i < 3; ++i)
    stem += char(std::toupper(static_cast<unsigned char>(prefix[i])));
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFF);
  return directory + stem + digits + ".TMP";
}

}  // namespace

namespace w16 {

BOOL ExitWindows(DWORD returnCode, UINT) {
  if (!w16x::RunSessionEnd()) return FALSE;
  if (backend::Session* session = backend::current().session) session->end(returnCode == EW_RESTARTWINDOWS);
  return TRUE;
}

BYTE GetTempDrive(BYTE) {
  std::string dir = tempDirectory();
  return BYTE(std::toupper(static_cast<unsigned char>(dir[0])));
}

UINT GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  std::string directory = tempDirectory();
  if (drive & TF_FORCEDRIVE) {
    char letter = char(std::toupper(drive & 0x7F));
    if (letter < 'A' || letter > 'Z') return 0;
    directory = std::string(1, letter) + ":\\";
  }
  if (unique != 0) {
    std::string name = tempName(directory, prefix, unique);
    if (tempFileName) std::snprintf(tempFileName, 144, "%s", name.c_str());
    return unique & 0xFFFF;
  }
  UINT start = UINT(GetTickCount() & 0xFFFF);
  for (uint32_t i = 0; i < 0x10000; ++i) {
    UINT number = (start + i) & 0xFFFF;
    if (number == 0) continue;
    std::string name = tempName(directory, prefix, number);
    auto created = dos::createNewFile(name, 0);
    if (created) {
      (void)dos::closeFile(*created);
      if (tempFileName) std::snprintf(tempFileName, 144, "%s", name.c_str());
      return number;
    }
    if (created.error() != dos::DosError::FileExists) return 0;
  }
  return 0;
}

}  // namespace w16
