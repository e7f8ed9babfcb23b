// Fuzz target of the host-file parser: any text parses to a configuration or to an
// error naming the file and a line; a configuration always has the drives its
// Windows directory and boot drive need. Built with clang's libFuzzer only.
#include <cstdlib>
#include <string_view>

#include "platform/host/host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = host::parseHostConfig(text, "F.INI", "/m");
  if (!config.ok()) {
    if (config.error().message.rfind("F.INI:", 0) != 0) std::abort();
    return 0;
  }
  if (!config->drive(config->windowsDirectory[0]) || !config->drive(config->bootDrive)) std::abort();
  for (const host::DriveConfig& d : config->drives)
    if (d.label.empty() || d.label.size() > 11 || d.hostDirectory.empty()) std::abort();
  return 0;
}
