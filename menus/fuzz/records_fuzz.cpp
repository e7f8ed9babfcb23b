// Fuzz target of the object and menu record readers: any bytes are refused cleanly or split
// into parts that lie inside them, and a menu item's text line stays within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "menus/menu_records.h"
#include "menus/object_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane::menus;
  const std::span<const uint8_t> bytes(data, size);
  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  if (SplitObjectRecord(bytes, header, source, token)) {
    if (token.size() > header.tokenLength() || (source && source->size() > header.sourceLength()))
      std::abort();
  }
  MenuHeader menu;
  std::vector<MenuItem> items;
  if (SplitMenuRecord(bytes, menu, items)) {
    if (items.size() != static_cast<size_t>(menu.itemCount())) std::abort();
    for (const MenuItem& item : items)
      if (MenuItemLine(item).size() >= kMenuItemLineSize) std::abort();
  }
  return 0;
}
