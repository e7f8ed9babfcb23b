// Fuzz target of the profile-file text model: any bytes read back byte for byte, and
// an edit reads back as written while the other sections keep their keys. Built with
// clang's libFuzzer only.
#include <cstdlib>
#include <string>

#include "platform/profile/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  profile::IniText ini(text);
  if (ini.str() != text) std::abort();
  auto before = ini.keys("OTHER");
  ini.setValue("FUZZ", "KEY", "value one");
  profile::IniText reread(ini.str());
  if (reread.value("fuzz", "key") != std::optional<std::string>("value one")) std::abort();
  if (reread.keys("OTHER") != before) std::abort();
  reread.deleteKey("FUZZ", "KEY");
  if (profile::IniText(reread.str()).value("FUZZ", "KEY")) std::abort();
  reread.deleteSection("FUZZ");
  if (profile::IniText(reread.str()).keys("FUZZ")) std::abort();
  return 0;
}
