// Fuzz target of the desktop record and category table readers: any bytes give a record
// or an error, and a record read once encodes to bytes that read back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/desktop_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  (void)shell::DecodeCategoryTable(bytes);
  auto record = shell::DecodeDesktopRecord(bytes);
  if (!record) return 0;
  const auto first = shell::EncodeDesktopRecord(*record);
  if (!first || first->size() != size) std::abort();
  auto again = shell::DecodeDesktopRecord(*first);
  if (!again || shell::EncodeDesktopRecord(*again).value() != first.value()) std::abort();
  return 0;
}
