// Reading, writing, creating and deleting desktop records in their three scopes, the
// default desktop record, the category table and the category combo box.
#include "shell/desktop_records.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/bytes.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/msgbox.h"
#include "shell/report.h"
#include "shell/resource.h"
#include "shell/rights.h"
#include "shell/services.h"
#include "storage/store.h"
#include "win16/controls.h"
#include "win16/user.h"

namespace shell {

using namespace desktop;

namespace {

constexpr char kPrivateScope = '3';
constexpr const char* kNotDesktopText = "GetDesktopComponents(): GetDesktopRecord() returned 0 on pDesktop";
constexpr const char* kBlockMissingText = "*Desktop*(): dmget returned 0 on Id.";
constexpr const char* kKeyMissingText = "*Desktop*(): dbseek returned 0 on Id.";
// The text the resource-table write failure has always been reported with.
constexpr const char* kTableWriteText = "GetDefDesktopRecord(): pData";
constexpr int kLastDesktopBoxStyle = 785;
static_assert(kDataOffset == kResourceDataOffset);

DesktopActivator activator = nullptr;

// Kind letter 'D' and short enough for the record's 16-byte ID field.
bool isDesktopId(std::string_view id) {
  return !id.empty() && id[0] == 'D' && id.size() < kIdSize;
}
bool isPrivate(std::string_view id) {
  return id.size() > 1 && id[1] == kPrivateScope;
}
bool sameId(std::string_view a, std::string_view b) {
  return a.size() == b.size() && funcky::memCompareFold(a.data(), b.data(), a.size()) == 0;
}

// The block's bytes, or an empty vector with `found` false.
std::vector<uint8_t> readBlock(storage::ResourceStore* store, const char* name, bool& found) {
  void* data = nullptr;
  const uint32_t length = store ? storage::dmget(store, name, &data) : 0;
  found = store && storage::resourceStatus() == storage::kResourceOk;  // an empty block is found too
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
  if (data) funcky::farFree(data);
  return bytes;
}

enum class BlockRead { Found, Missing, Unreadable };

// A block read as exactly `size` bytes: its first bytes, then zeros.
BlockRead readFixedBlock(storage::ResourceStore* store, const char* name, uint32_t size,
                         std::vector<uint8_t>& bytes) {
  if (!store) return BlockRead::Unreadable;
  if (!storage::resourceExists(store, name))
    return storage::resourceStatus() == storage::kResourceOk ? BlockRead::Missing : BlockRead::Unreadable;
  void* data = nullptr;
  (void)storage::readResourcePadded(store, name, &data, size);
  const bool read = storage::resourceStatus() == storage::kResourceOk && data;
  bytes.assign(size, 0);
  if (data) {
    if (read) std::memcpy(bytes.data(), data, size);
    funcky::farFree(data);
  }
  return read ? BlockRead::Found : BlockRead::Unreadable;
}

void reportDamaged(std::string_view id, const base::Error& error) {
  const std::string text = "The desktop " + std::string(id) + " cannot be read: " + error.message;
  ReportError(kErrorData, text.c_str());
}

DesktopRecord defaultDesktop() {
  DesktopRecord record;
  record.category = 1;
  record.accessLevel = 1;
  record.style = 1;
  record.background = 0x00C0C0C0;
  record.tile = 1;
  record.font.lfHeight = -9;
  return record;
}

void clearRunTimeHandles(DesktopRecord& record) {
  record.fontHandle = {};
  record.brushHandle = {};
  for (DesktopEntry& entry : record.entries) {
    entry.font = {};
    entry.brush = {};
    entry.pictureHandle = 0;
  }
}

// The header's first 104 bytes rebuilt from the table's fields, the rest from DATA.
std::vector<uint8_t> joinTableRecord(const ResourceFileRecord& row) {
  DesktopRecord head;
  head.id = row.id;
  head.description = row.desc;
  head.category = static_cast<uint16_t>(row.category);
  head.accessLevel = static_cast<uint16_t>(row.accessLevel);
  head.rights = static_cast<uint16_t>(row.rights);
  std::memcpy(head.password.data(), row.password.data(), std::min(row.password.size(), kPasswordSize - 1));
  std::vector<uint8_t> bytes = EncodeDesktopRecord(head).value();
  bytes.resize(kDataOffset);
  bytes.insert(bytes.end(), row.data.begin(), row.data.end());
  return bytes;
}

std::string passwordText(const DesktopRecord& record) {
  const char* start = reinterpret_cast<const char*>(record.password.data());
  return std::string(start, strnlen(start, kPasswordSize - 1));
}

int readIntoCurrent(const char* id) {
  DesktopRecord record;
  if (!GetDesktopRecord(id, record)) return 0;
  globals().currentDesktop = std::move(record);
  return 1;
}

}  // namespace

void SetDesktopActivator(DesktopActivator newActivator) {
  activator = newActivator;
}

int GetDefDesktopRecord(DesktopRecord& record) {
  std::vector<uint8_t> bytes;
  switch (readFixedBlock(globals().userFile, kDefaultDesktopBlock, kHeaderSize, bytes)) {
    case BlockRead::Found:
      // The default record holds no entries, whatever its count says.
      base::putU16(base::asBytes(bytes.data(), bytes.size()), kEntryCount, 0);
      record = DecodeDesktopRecord(bytes).value();
      break;
    case BlockRead::Missing:
      record = defaultDesktop();
      MSGPOST(kAuditUser, "Adding DEFAULT DESKTOP data block to USER DATA FILE");
      (void)SetDefDesktopRecord(record);
      break;
    case BlockRead::Unreadable:
      return 0;
  }
  record.id.clear();
  return 1;
}

int SetDefDesktopRecord(const DesktopRecord& record) {
  if (!globals().userFile) return 0;
  DesktopRecord header = record;
  header.entries.clear();
  clearRunTimeHandles(header);
  const std::vector<uint8_t> bytes = EncodeDesktopRecord(header).value();
  return storage::writeResource(globals().userFile, kDefaultDesktopBlock, bytes.data(),
                                static_cast<uint32_t>(bytes.size()), 0);
}

int GetDesktopRecord(std::string_view id, DesktopRecord& record) {
  if (!isDesktopId(id)) {
    DebugReport(1, kNotDesktopText);
    return 0;
  }
  const std::string name(id);
  std::vector<uint8_t> bytes;
  if (isPrivate(id)) {
    bool found = false;
    bytes = readBlock(globals().userFile, name.c_str(), found);
    if (!found) {
      DebugReport(2, kBlockMissingText);
      return 0;
    }
  } else {
    ResourceFileRecord row;
    if (!ReadResourceRecord(id, row)) {
      DebugReport(2, kKeyMissingText);
      return 0;
    }
    bytes = joinTableRecord(row);
  }
  base::ErrorOr<DesktopRecord> decoded = DecodeDesktopRecord(bytes);
  if (!decoded) {
    reportDamaged(id, decoded.error());
    return 0;
  }
  record = std::move(*decoded);
  record.id = std::string(funcky::trimRight(record.id));
  record.description = std::string(funcky::trimRight(record.description));
  clearRunTimeHandles(record);
  return 1;
}

int SaveDesktopRecord(const DesktopRecord& record) {
  if (!isDesktopId(record.id)) {
    DebugReport(1, kNotDesktopText);
    return 0;
  }
  base::ErrorOr<std::vector<uint8_t>> bytes = EncodeDesktopRecord(record);
  if (!bytes) {
    ReportError(kErrorData, bytes.error().message.c_str());
    return 0;
  }
  if (isPrivate(record.id)) {
    if (!globals().userFile) return 0;
    return storage::writeResource(globals().userFile, record.id.c_str(), bytes->data(),
                                  static_cast<uint32_t>(bytes->size()), 0);
  }
  if (!MayChangeResource(record.id)) {
    ReportError(kErrorNetwork, kTableWriteText);
    return 0;
  }
  ResourceFileRecord row;
  row.id = record.id;
  row.desc = record.description.substr(0, kDescriptionSize - 1);  // as the header field cuts it
  row.category = static_cast<int16_t>(record.category);
  row.accessLevel = static_cast<int16_t>(record.accessLevel);
  row.rights = static_cast<int16_t>(record.rights);
  row.password = passwordText(record);
  row.data.assign(bytes->begin() + kDataOffset, bytes->end());
  if (!WriteResourceRecord(row)) {
    ReportError(kErrorNetwork, kTableWriteText);
    return 0;
  }
  return 1;
}

std::string CreateDesktop(std::string_view description, int scope, int style, std::string_view wallpaper,
                          int tile, w16::COLORREF background, w16::COLORREF text) {
  if (scope < 1 || scope > 3) return {};
  const std::string scopeId = "D" + std::to_string(scope);
  // Refused before a counter value is spent on it.
  if (scope != kPrivateScope - '0' && !MayChangeResource(scopeId)) {
    ReportError(kErrorNetwork, kTableWriteText);
    return {};
  }
  DesktopRecord record;
  if (!GetDefDesktopRecord(record)) {
    ReportError(kErrorMemory, "deskCreate(): dt");
    return {};
  }
  // An unreadable counter answers 0 and has been reported; no desktop gets that number.
  const uint32_t counter = GetSysDataCounter();
  if (counter == 0) return {};
  record.id = scopeId + std::to_string(counter);
  record.description = std::string(description);
  record.wallpaper = std::string(wallpaper);
  record.style = static_cast<uint16_t>(style);
  record.background = background;
  record.textColour = text;
  record.tile = static_cast<uint16_t>(tile);
  if (!SaveDesktopRecord(record)) return {};
  if (globals().desktopsWindow)
    w16::PostMessage(globals().desktopsWindow, w16::WM_COMMAND, kDesktopsRefresh, 1);
  return record.id;
}

int DeleteDesktop(std::string_view id) {
  // Only desktops, their IDs in any case (both stores find them so): an object or menu
  // ID given to the desktop delete is not deleted.
  if (id.empty() || !isDesktopId(funcky::textUpper(id))) return 0;
  // A refused delete must not first replace the current desktop.
  if (!isPrivate(id) && !MayChangeResource(id)) return 0;
  GlobalState& g = globals();
  if (g.currentDesktop && sameId(g.currentDesktop->id, id)) {
    std::string fallback;
    if (!FindFallbackDesktop(id, fallback)) {
      MSGDLG(g.mainWindow, kLastDesktopBoxStyle, "Can't Delete Last Desktop", "Press OK to continue.");
      return 0;
    }
    (activator ? activator : readIntoCurrent)(fallback.c_str());
  }
  int deleted = 0;
  if (isPrivate(id)) {
    const std::string name(id);
    deleted = g.userFile ? storage::deleteResource(g.userFile, name.c_str()) : 0;
  } else {
    deleted = DeleteResourceRecord(id);
  }
  if (deleted && g.desktopsWindow) w16::PostMessage(g.desktopsWindow, w16::WM_COMMAND, kDesktopsRefresh, 1);
  return deleted;
}

int FindFallbackDesktop(std::string_view exclude, std::string& id) {
  if (storage::ResourceStore* store = globals().userFile) {
    storage::ResourceEntry* entries = nullptr;
    const uint32_t count = storage::listResources(store, &entries);
    std::string found;
    for (uint32_t i = 0; i < count && found.empty(); ++i) {
      const std::string name(entries[i].name, strnlen(entries[i].name, storage::kResourceNameSize));
      if (isDesktopId(name) && !sameId(name, exclude)) found = name;
    }
    if (entries) funcky::farFree(entries);
    if (!found.empty()) {
      id = found;
      return 1;
    }
  }
  for (const std::string& key : ListResourceIds('D')) {
    const std::string_view candidate = funcky::trimRight(key);
    if (candidate.size() > 1 && (candidate[1] == '1' || candidate[1] == '2') && !sameId(candidate, exclude)) {
      id = std::string(candidate);
      return 1;
    }
  }
  return 0;
}

int GetCategoryData(CategoryTable& table) {
  storage::ResourceStore* store = globals().systemFile;
  std::vector<uint8_t> bytes;
  switch (readFixedBlock(store, kCategoryBlock, static_cast<uint32_t>(kCategoryTableSize), bytes)) {
    case BlockRead::Found:
      table = DecodeCategoryTable(bytes);
      return 1;
    case BlockRead::Unreadable:
      return 0;
    case BlockRead::Missing:
      break;
  }
  static constexpr struct {
    const char* name;
    uint16_t level;
  } kDefaults[] = {{"Main", 3},           {"Private", 3},     {"Public", 3},    {"Administration", 7},
                   {"Desktop", 3},        {"Menu", 3},        {"Object", 3},    {"Application", 5},
                   {"Communications", 5}, {"Games", 3},       {"Documents", 3}, {"Spreadsheets", 3},
                   {"Message Board", 5},  {"Development", 5}, {"Database", 3},  {"E-Mail", 5},
                   {"Personal", 0},       {"Utility", 5}};
  table = CategoryTable{};
  for (size_t i = 0; i < std::size(kDefaults); ++i) table[i + 1] = {kDefaults[i].name, kDefaults[i].level};
  bytes = EncodeCategoryTable(table);
  (void)storage::writeResource(store, kCategoryBlock, bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
  return 1;
}

bool CategoryOffered(const CategoryTable& table, size_t index) {
  if (globals().adminMode) return true;
  const std::string& levels = globals().user.accessLevels;
  const char level = index < levels.size() ? levels[index] : '0';
  const unsigned digit = level >= '0' && level <= '9' ? unsigned(level - '0') : 0;
  return digit >= table[index].minLevel;
}

int FillCategoryCombo(w16::HWND combo, int category, int all) {
  CategoryTable table;
  if (!GetCategoryData(table)) return 0;
  w16::SendMessage(combo, w16::CB_RESETCONTENT, 0, 0);
  for (size_t i = 1; i < kCategoryCount && !table[i].name.empty(); ++i) {
    if (!CategoryOffered(table, i)) continue;
    const std::string line = table[i].name + std::string(44, ' ') + ";" + std::to_string(i);
    w16::SendMessage(combo, w16::CB_ADDSTRING, 0, reinterpret_cast<w16::LPARAM>(line.c_str()));
  }
  if (all) {
    const std::string line = "All" + std::string(40, ' ') + ";0";
    w16::SendMessage(combo, w16::CB_ADDSTRING, 0, reinterpret_cast<w16::LPARAM>(line.c_str()));
  }
  const int count = static_cast<int>(w16::SendMessage(combo, w16::CB_GETCOUNT, 0, 0));
  int selected = 0;
  std::vector<char> line;
  for (int i = 0; i < count; ++i) {
    const auto length = w16::SendMessage(combo, w16::CB_GETLBTEXTLEN, static_cast<w16::WPARAM>(i), 0);
    if (length < 0) continue;
    line.assign(static_cast<size_t>(length) + 1, '\0');
    w16::SendMessage(combo, w16::CB_GETLBTEXT, static_cast<w16::WPARAM>(i),
                     reinterpret_cast<w16::LPARAM>(line.data()));
    const std::string_view number = funcky::token(line.data(), ";", 2);
    if (!number.empty() && std::atoi(std::string(number).c_str()) == category) {
      selected = i;
      break;
    }
  }
  w16::SendMessage(combo, w16::CB_SETCURSEL, static_cast<w16::WPARAM>(selected), 0);
  return 1;
}

}  // namespace shell
