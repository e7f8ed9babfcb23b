#include "shell/resource.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

#include "base/bytes.h"
#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "p3/p3.h"
#include "shell/caches.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/report.h"
#include "shell/services.h"
#include "storage/table.h"
#include "win16/user.h"

namespace shell {

namespace {

constexpr int kIdWidth = 16;
constexpr int kDescWidth = 66;
constexpr int kPasswordWidth = 16;
constexpr size_t kKeyChars = kResourceKeyLength - 1;

// The open table; globals().resourceTable points at it.
storage::WorkAreaPtr& openTable() {
  static storage::WorkAreaPtr area;
  return area;
}

std::string resourcePath(const char* extension) {
  char dir[kDirBufferSize] = {};
  std::string path = GetDataDir(dir);
  path += "\\resource.";
  path += extension;
  FixPath(path);
  return path;
}

std::string fieldText(storage::TableFile& table, int field, int width) {
  std::vector<char> buffer(size_t(width) + 1);
  const int32_t got = storage::getFieldText(table, field, buffer);
  return {buffer.data(), strnlen(buffer.data(), size_t(std::max(got, 0)))};
}

int16_t fieldWord(storage::TableFile& table, int field) {
  std::array<char, 3> buffer{};
  (void)storage::getFieldText(table, field, buffer);
  return base::getI16(std::as_bytes(std::span(buffer)), 0);
}

// An S field: the text, NUL-padded to the field's width (a text of the whole width
// leaves no room for its NUL and is refused).
int putText(storage::WorkArea& area, int field, const std::string& text, int width) {
  if (text.size() >= size_t(width)) return 0;
  std::vector<char> bytes(size_t(width), '\0');
  std::copy(text.begin(), text.end(), bytes.begin());
  return storage::dbPutField(area, field, bytes.data(), width);
}

int putWord(storage::WorkArea& area, int field, int16_t value) {
  std::array<char, 2> bytes{};
  base::putU16(std::as_writable_bytes(std::span(bytes)), 0, uint16_t(value));
  return storage::dbPutField(area, field, bytes.data(), 2);
}

// Positions the table on the live record of `id`: its record number, 0 when none.
int32_t seekLive(storage::WorkArea& area, std::string_view id) {
  const std::string key = ResourceLookupKey(id);
  if (storage::dbseek(area, key.c_str()) == 0 || !storage::dbFound(area)) return 0;
  std::string wanted(id);
  for (char& c : wanted) c = char(std::toupper(static_cast<unsigned char>(c)));
  while (!storage::dbEof(area)) {
    storage::TableFile& table = *area.table;
    std::string stored = fieldText(table, kResId, kIdWidth);
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();  // a blank-padded ID
    for (char& c : stored) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ResourceLookupKey(stored) != key) return 0;
    if (!storage::dbDeleted(area) && stored == wanted) return storage::dbRecNo(area);
    (void)storage::dbSkip(area, 1);
  }
  return 0;
}

bool validId(std::string_view id) {
  return !id.empty() && id.size() < size_t(kIdWidth);
}

// Offsets of the object header fields a default object sets.
constexpr size_t kObjectHeaderSize = 254;
constexpr size_t kObjId = 0, kObjText = 16, kObjCategory = 82, kObjAccessLevel = 84, kObjStyle = 110,
                 kObjOptions = 112, kObjIconFile = 114, kObjRect = 182, kObjBackground = 190;
constexpr size_t kObjTextSize = 66, kObjIconFileSize = 66;

// The natural size of an image file, loaded through the image cache (which keeps it for
// the object that will show it); false when it cannot be read.
bool imageSize(const std::string& file, int& width, int& height) {
  const p3::HIMAGE image = GetImage(file.c_str());
  if (!image) return false;
  (void)GetImageSize(image, &width, &height);
  return width > 0 && height > 0;
}

void putText(std::span<uint8_t> header, size_t at, size_t size, const std::string& text) {
  const size_t count = std::min(text.size(), size - 1);
  std::copy_n(text.begin(), count, header.begin() + std::ptrdiff_t(at));
  header[at + count] = 0;
}

// A default object: the three pictures of a new table, in this order.
struct DefaultObject {
  const char* text;
  const char* imageStem;
  const char* script;
};
constexpr std::array<DefaultObject, 3> kDefaultObjects = {{
    {"Letter", "letter", nullptr},
    {"Pencil", "pencil", nullptr},
    {"PanoGuide - Inside Your PC", "pcguide", "corvrun('pc.qsx')"},
}};

void addDefaultObjects() {
  std::vector<uint8_t> record(kObjectHeaderSize);
  for (const DefaultObject& object : kDefaultObjects) {
    std::fill(record.begin(), record.end(), 0);  // each object starts from a zeroed record
    (void)AddDefaultObject('2', record.data(), object.imageStem, object.text, object.script);
  }
}

}  // namespace

std::string ResourceLookupKey(std::string_view id) {
  std::string key(id.substr(0, kKeyChars));
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  key.resize(kKeyChars, ' ');
  return key;
}

storage::KeyBytes ResourceKeyFunc(storage::TableFile& table, storage::KeyedFile&) {
  char* key = globals().resourceKey;
  const std::string id = fieldText(table, kResId, kIdWidth);
  std::memset(key, ' ', kKeyChars);
  std::memcpy(key, id.data(), std::min(id.size(), kKeyChars));
  key[kKeyChars] = '\0';
  return {key, kResourceKeyLength};
}

storage::KeyBytes UpperKeyFunc(storage::TableFile& table, storage::KeyedFile&) {
  static std::vector<char> key;
  const int width = storage::getFieldWidth(table, 1);
  if (width < 2) return {};
  const size_t length = size_t(width - 1);
  std::string text = fieldText(table, 1, width);
  text.resize(length, ' ');
  for (char& c : text) {
    if (c == '\0') c = ' ';
    c = char(std::toupper(static_cast<unsigned char>(c)));
  }
  key.assign(text.begin(), text.end());
  return {key.data(), length};
}

int CreateResourceTable(const char* path) {
  std::array<storage::FieldSpec, 7> specs = {
      storage::makeFieldSpec("ID", 'S', kIdWidth), storage::makeFieldSpec("IDDESC", 'S', kDescWidth),
      storage::makeFieldSpec("CATEGORY", '2'),     storage::makeFieldSpec("ACCESSLVL", '2'),
      storage::makeFieldSpec("RIGHTS", '2'),       storage::makeFieldSpec("PASSWORD", 'S', kPasswordWidth),
      storage::makeFieldSpec("DATA", 'B'),
  };
  storage::TablePtr table = storage::newTable(path, specs);
  if (!table || storage::createTableFiles(*table) != 0) return -1;
  return storage::closeTable(std::move(table)) == 0 ? 0 : -1;
}

int AccessResourceFiles(int flag) {
  GlobalState& g = globals();
  storage::WorkAreaPtr& area = openTable();
  if (flag == 0) {
    if (area) (void)storage::dbClose(std::move(area));
    area.reset();
    g.resourceTable = nullptr;
    return 0;
  }
  if (area) return 1;
  const std::string tablePath = resourcePath("db");
  const std::string indexPath = resourcePath("dx");
  std::string line;
  const bool created = funcky::fileExists(tablePath.c_str(), 0) != 1;
  if (created) {
    line = "Datafile file " + tablePath + " (RESOURCE) not found. Creating new file.";
    (void)MSGPOST(kAuditSystem, line.c_str());
    if (CreateResourceTable(tablePath.c_str()) != 0) {
      line = "Error creating " + tablePath + " (RESOURCE) datafile.";
      ReportError(kErrorFile, line.c_str());
      return 0;
    }
  }
  area = storage::dbOpen(tablePath.c_str());
  if (!area) {
    line = "Error opening " + tablePath + " (RESOURCE) datafile.";
    ReportError(kErrorFile, line.c_str());
    return 0;
  }
  bool indexed = false;
  if (funcky::fileExists(indexPath.c_str(), 0) == 1) {
    indexed = storage::dbOpenIndex(*area, indexPath.c_str(), ResourceKeyFunc) != nullptr;
  } else {
    indexed =
        storage::dbCreateIndex(*area, indexPath.c_str(), "ID", kResourceKeyLength, 1, ResourceKeyFunc) == 1;
    line = "Index file " + indexPath + " (RESOURCE) not found. Creating new file.";
    (void)MSGPOST(kAuditSystem, line.c_str());
  }
  if (!indexed) {
    // Without its index the table cannot be searched by ID: it stays closed.
    line = "Error opening " + indexPath + " (RESOURCE) datafile.";
    ReportError(kErrorFile, line.c_str());
    (void)storage::dbClose(std::move(area));
    area.reset();
    return 0;
  }
  (void)storage::dbSetOrder(*area, 1);
  g.resourceTable = area.get();
  if (created) addDefaultObjects();
  return 1;
}

int AddDefaultObject(char scope, uint8_t* record, const char* imageStem, const char* text,
                     const char* script) {
  if (!record || !imageStem || !text || !services().objects) return 0;
  const std::span<uint8_t> header(record, kObjectHeaderSize);
  const uint32_t counter = GetSysDataCounter();
  if (counter == 0) return 0;  // reported by the counter; no object with ID 0
  putText(header, kObjText, kObjTextSize, text);
  putText(header, kObjId, size_t(kIdWidth), std::string{'O', scope} + std::to_string(counter));
  const std::string imageFile = std::string(imageStem) + ".bmp";
  putText(header, kObjIconFile, kObjIconFileSize, imageFile);
  const auto bytes = std::as_writable_bytes(header);
  base::putU16(bytes, kObjAccessLevel, 1);
  base::putU16(bytes, kObjCategory, 3);
  base::putU32(bytes, kObjBackground, 0x00C0C0C0);
  base::putU16(bytes, kObjStyle, 0x420);
  base::putU16(bytes, kObjOptions, 0x100D);
  int width = 0, height = 0;
  if (!imageSize(imageFile, width, height)) return 0;
  const auto units = w16::GetDialogBaseUnits();
  const int w = w16::LOWORD(units), h = w16::HIWORD(units);
  const int left = w * 30 / 4, top = h * 20 / 8;
  base::putU16(bytes, kObjRect, uint16_t(left));
  base::putU16(bytes, kObjRect + 2, uint16_t(top));
  base::putU16(bytes, kObjRect + 4, uint16_t(left + width + w * 6 / 4));
  base::putU16(bytes, kObjRect + 6, uint16_t(top + height + h * 6 / 8));
  return services().objects->SetObjectComponents(record, script, nullptr);
}

int ReadResourceRecord(std::string_view id, ResourceFileRecord& out) {
  storage::WorkArea* area = globals().resourceTable;
  if (!area || !validId(id) || seekLive(*area, id) == 0) return 0;
  storage::TableFile& table = *area->table;
  out.id = fieldText(table, kResId, kIdWidth);
  out.desc = fieldText(table, kResDesc, kDescWidth);
  out.category = fieldWord(table, kResCategory);
  out.accessLevel = fieldWord(table, kResAccessLvl);
  out.rights = fieldWord(table, kResRights);
  out.password = fieldText(table, kResPassword, kPasswordWidth);
  const int32_t size = storage::dbFieldSize(*area, kResData);
  out.data.assign(size_t(std::max(size, 0)), 0);
  if (size > 0) {
    std::vector<char> buffer(size_t(size) + 1);
    if (storage::dbGetField(*area, kResData, buffer) != size) return 0;
    std::copy_n(buffer.begin(), size_t(size), reinterpret_cast<char*>(out.data.data()));
  }
  return 1;
}

int WriteResourceRecord(const ResourceFileRecord& record) {
  storage::WorkArea* area = globals().resourceTable;
  if (!area || !validId(record.id) || record.desc.size() >= size_t(kDescWidth) ||
      record.password.size() >= size_t(kPasswordWidth) || record.data.size() > 0xFFFF)
    return 0;
  std::string id = record.id;
  for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
  const bool existing = seekLive(*area, id) != 0;
  if (existing) {
    if (!storage::dbRLock(*area)) return 0;
  } else if (storage::dbAppend(*area) == 0) {
    return 0;
  }
  // The blob goes first: when it cannot be written nothing else of the record has
  // changed, and the record itself reaches the file in one write.
  const char* data = record.data.empty() ? "" : reinterpret_cast<const char*>(record.data.data());
  bool ok = storage::dbPutField(*area, kResData, data, int32_t(record.data.size())) == 1;
  ok = ok && putText(*area, kResId, id, kIdWidth) && putText(*area, kResDesc, record.desc, kDescWidth) &&
       putWord(*area, kResCategory, record.category) && putWord(*area, kResAccessLvl, record.accessLevel) &&
       putWord(*area, kResRights, record.rights) &&
       putText(*area, kResPassword, record.password, kPasswordWidth);
  if (!ok && !existing) (void)storage::dbDelete(*area);  // the blank record appended for it
  if (ok) ok = storage::flushTable(*area->table) == 1;
  (void)storage::dbUnlock(*area);
  return ok ? 1 : 0;
}

int DeleteResourceRecord(std::string_view id) {
  storage::WorkArea* area = globals().resourceTable;
  if (!area || !validId(id) || seekLive(*area, id) == 0) return 0;
  if (!storage::dbRLock(*area)) return 0;
  const int deleted = storage::dbDelete(*area);
  const int written = storage::flushTable(*area->table);
  (void)storage::dbUnlock(*area);
  return deleted == 1 && written == 1 ? 1 : 0;
}

std::vector<std::string> ListResourceIds(char kind) {
  std::vector<std::string> ids;
  storage::WorkArea* area = globals().resourceTable;
  if (!area) return ids;
  for ((void)storage::dbGoTop(*area); !storage::dbEof(*area); (void)storage::dbSkip(*area, 1)) {
    if (storage::dbDeleted(*area)) continue;
    std::string id = fieldText(*area->table, kResId, kIdWidth);
    if (!id.empty() && (kind == 0 || std::toupper(static_cast<unsigned char>(id[0])) == kind))
      ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace shell
