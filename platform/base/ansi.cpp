// AnsiUpper, AnsiLower, AnsiToOem and OemToAnsi over the code-page tables.
#include "win16/ansi.h"

#include "base/codepage.h"

namespace w16 {
namespace {

template <class Map>
void mapBytes(const char* from, char* to, Map map) {
  for (;; ++from, ++to) {
    uint8_t byte = static_cast<uint8_t>(*from);
    *to = static_cast<char>(map(byte));
    if (byte == 0) break;
  }
}

}  // namespace

char* AnsiUpper(char* text) {
  if (text) mapBytes(text, text, base::cp1252Upper);
  return text;
}

char* AnsiLower(char* text) {
  if (text) mapBytes(text, text, base::cp1252Lower);
  return text;
}

BOOL AnsiToOem(const char* ansi, char* oem) {
  if (!ansi || !oem) return FALSE;
  mapBytes(ansi, oem, base::ansiToOemByte);
  return TRUE;
}

BOOL OemToAnsi(const char* oem, char* ansi) {
  if (!oem || !ansi) return FALSE;
  mapBytes(oem, ansi, base::oemToAnsiByte);
  return TRUE;
}

}  // namespace w16
