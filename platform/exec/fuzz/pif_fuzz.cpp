// Fuzz target of the program-file readers: any bytes as a PIF give its fields or an error,
// and any bytes as a program head give a kind, never a read out of bounds.
#include <cstdlib>

#include "win16/exec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  auto pif = exec::readPif(bytes);
  if (pif && (pif->program.empty() || pif->program.size() > 62 || pif->parameters.size() > 63)) std::abort();
  for (const char* name : {"A.EXE", "A.COM", "A.BAT", "A.PIF"}) {
    (void)exec::sniffProgram(bytes, size, true, name);
    (void)exec::sniffProgram(bytes, size / 2, false, name);
  }
  return 0;
}
