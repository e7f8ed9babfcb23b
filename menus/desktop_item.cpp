// Desktop entries filled from object headers and menu records.
#include "menus/desktop_item.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/codecs.h"
#include "funcky/text.h"
#include "menus/menu_format.h"
#include "menus/menu_records.h"
#include "menus/object_records.h"

namespace corvane::menus {

namespace {

w16::RECT rectOf(const RecordRect& rect) {
  return {rect.left, rect.top, rect.right, rect.bottom};
}

w16::LOGFONT fontOf(std::span<const uint8_t> bytes) {
  base::ErrorOr<w16::LOGFONT> font = base::decodeLogFont(base::asBytes(bytes.data(), bytes.size()));
  return font ? *font : w16::LOGFONT{};
}

}  // namespace

int GetDesktopItem(std::string_view given, shell::DesktopEntry& entry, w16::LOGFONT& font) {
  const std::string id = funcky::textUpper(given);
  if (id.empty()) return 0;
  entry = shell::DesktopEntry{};
  if (id[0] == 'O') {
    ObjectHeader header;
    if (!GetObjectHeader(id, header)) return 0;
    entry.id = header.id();
    entry.caption = header.text();
    entry.picture = header.iconFile();
    entry.iconIndex = header.iconIndex();
    entry.style = header.style();
    entry.options = header.options();
    entry.rect = rectOf(header.rect());
    entry.showState = 1;
    entry.background = header.backColour();
    entry.textColour = header.textColour();
    font = fontOf(std::span<const uint8_t>(header.bytes).subspan(objfmt::kFont, objfmt::kFontSize));
    return 1;
  }
  if (id[0] == 'M') {
    std::vector<uint8_t> record;
    if (!GetMenuRecord(id, record) || record.size() < menufmt::kHeaderSize) return 0;
    const MenuHeader header = MenuHeader::FromBytes(record);
    entry.id = header.id();
    entry.caption = header.title();
    entry.picture = header.iconFile();
    entry.type = header.menuStyle();
    entry.style = header.styleWord();
    entry.options = header.options();
    entry.captionSize = header.captionSize();
    entry.rect = rectOf(header.rect());
    std::copy_n(header.bytes.begin() + menufmt::kRect + 8, entry.menuExtra.size(), entry.menuExtra.begin());
    entry.showState = header.showState();
    entry.background = header.backColour();
    entry.textColour = header.textColour();
    font = fontOf(std::span<const uint8_t>(header.bytes).subspan(menufmt::kFont, menufmt::kFontSize));
    return 1;
  }
  return 0;
}

}  // namespace corvane::menus
