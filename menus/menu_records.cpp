#include "menus/menu_records.h"

#include <cstdio>

#include "funcky/text.h"
#include "menus/object_records.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "shell/resource.h"
#include "shell/rights.h"
#include "shell/services.h"
#include "storage/store.h"
#include "win16/user.h"

namespace corvane::menus {

namespace {

constexpr int kDebugError = 1;
constexpr int kDebugMessage = 2;
constexpr uint32_t kDefBackColour = 0x00C0C0C0;
constexpr uint16_t kDefMenuStyle = 6;
constexpr uint16_t kDefStyleWord = 0x2400;
constexpr uint16_t kDefOptions = 7;
constexpr const char* kDefIconFile = "menu.ico";
constexpr int kDuplicateBoxStyle = 0x111;

// An "M" ID of one of the three scopes.
bool isMenuId(std::string_view id) {
  return !id.empty() && id[0] == 'M' && HomeOf(id) != RecordHome::Invalid;
}
bool isObjectId(std::string_view id) {
  return !id.empty() && id[0] == 'O';
}

// A record's block must hold exactly its header and `item count` items.
bool menuLengthAgrees(std::span<const uint8_t> record) {
  if (record.size() < menufmt::kHeaderSize) return false;
  const int count = MenuHeader::FromBytes(record).itemCount();
  return count >= 0 && count <= menufmt::kMaxItems && record.size() == menufmt::RecordSize(count);
}

// The object ID upper-cased and the menu loaded; false when an ID is of another kind or
// the menu cannot be read.
bool loadMenuFor(std::string_view menuId, std::string_view objectId, std::string& object, MenuHeader& header,
                 std::vector<MenuItem>& items) {
  const std::string menu = UpperId(menuId);
  object = UpperId(objectId);
  return isMenuId(menu) && isObjectId(object) && GetMenuComponents(menu, header, items);
}

std::vector<uint8_t> joinMenu(const MenuHeader& header, std::span<const MenuItem> items) {
  std::vector<uint8_t> record(header.bytes.begin(), header.bytes.end());
  for (const MenuItem& item : items) record.insert(record.end(), item.bytes.begin(), item.bytes.end());
  return record;
}

}  // namespace

bool MayChangeMenu(std::string_view id) {
  return shell::MayChangeResource(id, shell::kRightMenus | shell::kRightMaintenance);
}

int GetMenuRecord(std::string_view id, std::vector<uint8_t>& record) {
  const std::string upper = UpperId(id);
  if (!isMenuId(upper)) return 0;
  switch (HomeOf(upper)) {
    case RecordHome::Private:
      if (!ReadStoreBlock(shell::globals().userFile, upper, record)) {
        shell::DebugReport(kDebugMessage, "GetMenuRecord(): dmget() returned 0 on Id");
        return 0;
      }
      break;
    case RecordHome::Table: {
      shell::ResourceFileRecord resource;
      if (!shell::ReadResourceRecord(upper, resource)) {
        shell::DebugReport(kDebugMessage, "GetMenuRecord(): dbseek() returned 0 on Id");
        return 0;
      }
      record = RecordOfResource(resource);
      break;
    }
    case RecordHome::Invalid:
      return 0;
  }
  if (!menuLengthAgrees(record)) {
    shell::DebugReport(kDebugError, "GetMenuRecord(): record length disagrees with its item count");
    record.clear();
    return 0;
  }
  TrimFieldText(record, head::kId, head::kIdSize);
  TrimFieldText(record, head::kText, head::kTextSize);
  TrimFieldText(record, menufmt::kIconFile, menufmt::kIconFileSize);
  return 1;
}

int SetMenuRecord(std::span<const uint8_t> record) {
  if (!menuLengthAgrees(record)) {
    shell::DebugReport(kDebugError, "SetMenuRecord(): record length disagrees with its item count");
    return 0;
  }
  const std::string upper = UpperId(FieldText(record, head::kId, head::kIdSize));
  if (!isMenuId(upper)) return 0;
  // Stored upper-cased in every home, as the resource table keeps its IDs.
  std::vector<uint8_t> stored(record.begin(), record.end());
  SetFieldText(stored, head::kId, head::kIdSize, upper);
  switch (HomeOf(upper)) {
    case RecordHome::Private:
      return WriteStoreBlock(shell::globals().userFile, upper, stored);
    case RecordHome::Table:
      if (!MayChangeMenu(upper)) {
        shell::ReportError(shell::kErrorNetwork, "SetMenuRecord(): Not allowed to update this resource.");
        return 0;
      }
      if (!shell::WriteResourceRecord(ResourceRecordOf(stored))) {
        shell::ReportError(shell::kErrorNetwork, "SetMenuRecord(): Could not lock resource file.");
        return 0;
      }
      return 1;
    case RecordHome::Invalid:
      break;
  }
  return 0;
}

int DeleteMenuRecord(std::string_view id) {
  const std::string upper = UpperId(id);
  if (!isMenuId(upper)) return 0;
  switch (HomeOf(upper)) {
    case RecordHome::Private:
      return storage::deleteResource(shell::globals().userFile, upper.c_str());
    case RecordHome::Table:
      if (!MayChangeMenu(upper)) {
        shell::DebugReport(kDebugError, "DeleteMenuRecord(): Not allowed to update this resource.");
        return 0;
      }
      return shell::DeleteResourceRecord(upper);
    case RecordHome::Invalid:
      break;
  }
  return 0;
}

int GetMenuComponents(std::string_view id, MenuHeader& header, std::vector<MenuItem>& items) {
  if (!isMenuId(UpperId(id))) return 0;
  std::vector<uint8_t> record;
  if (!GetMenuRecord(id, record)) {
    shell::ReportError(shell::kErrorMisc, "GetMenuComponents(): GetMenuRecord return 0 on pMenu");
    return 0;
  }
  return SplitMenuRecord(record, header, items);
}

int SplitMenuRecord(std::span<const uint8_t> record, MenuHeader& header, std::vector<MenuItem>& items) {
  items.clear();
  if (!menuLengthAgrees(record)) return 0;
  header = MenuHeader::FromBytes(record);
  for (int i = 0; i < header.itemCount(); ++i)
    items.push_back(MenuItem::FromBytes(record.subspan(menufmt::RecordSize(i), menufmt::kItemSize)));
  return 1;
}

int SetMenuComponents(std::string_view id, const MenuHeader& header, std::span<const MenuItem> items) {
  if (header.itemCount() != static_cast<int>(items.size()) || items.size() > size_t(menufmt::kMaxItems))
    return 0;
  MenuHeader joined = header;
  if (UpperId(joined.id()) != UpperId(id)) joined.setId(id);
  return SetMenuRecord(joinMenu(joined, items));
}

int GetDefMenuRecord(MenuHeader& header) {
  storage::ResourceStore* userFile = shell::globals().userFile;
  std::vector<uint8_t> stored;
  if (ReadStoreBlock(userFile, kDefMenuBlock, stored)) {
    header = MenuHeader::FromBytes(stored);
  } else {
    if (!userFile) return 0;
    header = MenuHeader{};
    header.setCategory(1);
    header.setAccessLevel(1);
    header.setBackColour(kDefBackColour);
    header.setMenuStyle(kDefMenuStyle);
    header.setStyleWord(kDefStyleWord);
    header.setOptions(kDefOptions);
    header.setShowState(1);
    header.setIconFile(kDefIconFile);
    header.setCaptionSize(static_cast<uint16_t>(w16::GetSystemMetrics(w16::SM_CYCAPTION) * 2 / 3));
    const DialogUnits units = GetDialogUnits();
    header.setRect({static_cast<int16_t>(units.x(20)), static_cast<int16_t>(units.y(30)),
                    static_cast<int16_t>(units.x(150)), static_cast<int16_t>(units.y(100))});
    (void)SetDefMenuRecord(header);
    shell::MSGPOST(shell::kAuditUser, "Adding DEFAULT MENU data block to USER DATA FILE");
  }
  // A menu made from the defaults holds no items.
  header.bytes[head::kId] = 0;
  header.setItemCount(0);
  return 1;
}

int SetDefMenuRecord(const MenuHeader& header) {
  return WriteStoreBlock(shell::globals().userFile, kDefMenuBlock, header.bytes);
}

int AddObjectToMenu(std::string_view menuId, std::string_view objectId) {
  std::string object;
  MenuHeader header;
  std::vector<MenuItem> items;
  if (!loadMenuFor(menuId, objectId, object, header, items)) return 0;
  size_t slot = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty()) {
      slot = std::min(slot, i);
    } else if (UpperId(items[i].objectId()) == object) {
      shell::MSGDLG(w16::HWND(), kDuplicateBoxStyle, "Item Already On Menu",
                    "Only one copy of the specified item can exist on the current menu at a time.");
      return 0;
    }
  }
  if (slot == items.size() && items.size() >= size_t(menufmt::kMaxItems)) {
    shell::DebugReport(kDebugError, "AddObjectToMenu(): the menu holds 398 items already");
    return 0;
  }
  ObjectHeader objectHeader;
  if (!GetObjectHeader(object, objectHeader)) return 0;
  if (slot == items.size()) items.emplace_back();
  items[slot] = MenuItem::FromObject(objectHeader);
  header.setItemCount(static_cast<int16_t>(items.size()));
  return SetMenuComponents(header.id(), header, items);
}

int DeleteObjectFromMenu(std::string_view menuId, std::string_view objectId) {
  std::string object;
  MenuHeader header;
  std::vector<MenuItem> items;
  if (!loadMenuFor(menuId, objectId, object, header, items)) return 0;
  for (MenuItem& item : items) {
    if (!item.empty() && UpperId(item.objectId()) == object) {
      item = MenuItem{};
      return SetMenuComponents(header.id(), header, items);
    }
  }
  return 0;
}

int PackMenuData(std::string_view menuId) {
  MenuHeader header;
  std::vector<MenuItem> items;
  if (!isMenuId(UpperId(menuId))) return 0;
  if (!GetMenuComponents(menuId, header, items)) {
    shell::DebugReport(kDebugError, "PackMenuData(): GetMenuComponents returned 0 on MenuId");
    return 0;
  }
  std::erase_if(items, [](const MenuItem& item) { return item.empty(); });
  header.setItemCount(static_cast<int16_t>(items.size()));
  return SetMenuComponents(header.id(), header, items);
}

int GetMenuItems(std::string_view menuId, std::vector<MenuItem>& items) {
  MenuHeader header;
  items.clear();
  if (!isMenuId(UpperId(menuId)) || !GetMenuComponents(menuId, header, items)) return 0;
  return header.itemCount();
}

int SetMenuItems(std::string_view menuId, int count, std::span<const MenuItem> items) {
  MenuHeader header;
  std::vector<MenuItem> old;
  if (count < 0 || count > menufmt::kMaxItems || static_cast<size_t>(count) > items.size()) return 0;
  if (!isMenuId(UpperId(menuId)) || !GetMenuComponents(menuId, header, old)) return 0;
  header.setItemCount(static_cast<int16_t>(count));
  return SetMenuComponents(header.id(), header, items.first(static_cast<size_t>(count)));
}

std::string MenuItemLine(const MenuItem& item) {
  // A field without its NUL (a damaged record) is cut to the longest text it may hold.
  const std::string caption = item.caption().substr(0, menufmt::kItemCaptionSize - 1);
  const std::string id = item.objectId().substr(0, head::kIdSize - 1);
  const std::string iconFile = item.iconFile().substr(0, menufmt::kItemIconFileSize - 1);
  char line[kMenuItemLineSize];
  std::snprintf(line, sizeof line, "%s\t%s\t%d\t%ld\t%ld\t%s\t%d\t%u\t", caption.c_str(), id.c_str(),
                static_cast<int16_t>(item.style()),
                static_cast<long>(static_cast<int32_t>(item.textColour())),
                static_cast<long>(static_cast<int32_t>(item.backColour())), iconFile.c_str(),
                static_cast<int16_t>(item.options()), static_cast<unsigned>(item.iconIndex()));
  return line;
}

}  // namespace corvane::menus
