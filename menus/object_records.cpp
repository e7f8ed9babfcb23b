#include "menus/object_records.h"

#include <cstdio>
#include <cstring>

#include "dosapi/dos.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "menus/painting.h"
#include "p3/p3.h"
#include "script/image/image.h"
#include "shell/config.h"
#include "shell/event_scripts.h"
#include "shell/globals.h"
#include "shell/report.h"
#include "shell/resource.h"
#include "shell/rights.h"
#include "shell/services.h"
#include "storage/store.h"

namespace corvane::menus {

namespace {

using shell::DebugReport;
constexpr int kDebugError = 1;
constexpr int kDebugMessage = 2;

constexpr uint32_t kDefBackColour = 0x00808080;
constexpr uint16_t kDefStyle = kLookEnhancedButton | kBorderPlain;
constexpr uint16_t kDefOptions =
    kOptionMoveable | kOptionParentFont | kOptionParentColours | kEventDoubleClick;
constexpr const char* kDefIconFile = "defobj.ico";
constexpr const char* kFmSourceName = "fmsource.qsc";
constexpr const char* kFmDefaultSource = "corvrun('fmsource.qsc')";
constexpr uint32_t kWsWorkstationBit = 0x10000000;

void debug(int type, const char* function, const char* what) {
  std::string text = std::string(function) + "(): " + what;
  DebugReport(type, text.c_str());
}

// Set while the shell stores its own objects through the object services (the default
// objects of a new resource table, made before anyone logs on): those stores are the
// system's, not the user's, and skip the user's rights.
bool systemWrite = false;

bool isEventName(std::string_view id) {
  return id == kUserEventName || id == kFmEventName || id == kWsEventName;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return funcky::textUpper(a) == funcky::textUpper(b);
}

// A record's block must be exactly as long as its header says.
bool recordLengthsAgree(std::span<const uint8_t> record) {
  if (record.size() < objfmt::kHeaderSize) return false;
  return ObjectHeader::FromBytes(record).recordSize() == record.size();
}

// This workstation's data file, opened for one operation.
class WsDataFile {
 public:
  WsDataFile() : store_(storage::dmOpen(WsDataFilePath().c_str(), 1)) {}
  ~WsDataFile() {
    if (!store_) return;
    storage::closeResourceStore(store_);
    funcky::farFree(store_);
  }
  WsDataFile(const WsDataFile&) = delete;
  WsDataFile& operator=(const WsDataFile&) = delete;
  [[nodiscard]] storage::ResourceStore* store() const { return store_; }

 private:
  storage::ResourceStore* store_;
};

// The stored bytes of an 'O' ID or an event name, checked against their lengths.
int readRecord(const std::string& id, std::vector<uint8_t>& out, const char* function) {
  shell::GlobalState& g = shell::globals();
  int found = 0;
  if (id == kUserEventName) {
    found = GetUserEventBlock(g.user.userId, out);
  } else if (id == kFmEventName) {
    found = GetFmEventObject(out);
  } else if (id == kWsEventName) {
    WsDataFile file;
    found = ReadStoreBlock(file.store(), kWsEventName, out);
  } else if (!id.empty() && id[0] == 'O' && HomeOf(id) == RecordHome::Private) {
    found = ReadStoreBlock(g.userFile, id, out);
    if (!found) debug(kDebugMessage, function, "dmget returned 0 on Id.");
  } else if (!id.empty() && id[0] == 'O' && HomeOf(id) == RecordHome::Table) {
    shell::ResourceFileRecord resource;
    found = shell::ReadResourceRecord(id, resource);
    if (!found) {
      debug(kDebugMessage, function, "dbseek returned 0 on Id.");
    } else {
      out = RecordOfResource(resource);
      if (out.size() >= objfmt::kHeaderSize) TrimFieldText(out, objfmt::kIconFile, objfmt::kIconFileSize);
    }
  } else {
    debug(kDebugError, function, "bad Id parameter passed.");
    return 0;
  }
  if (!found) return 0;
  if (!recordLengthsAgree(out)) {
    debug(kDebugError, function, "record length disagrees with its header.");
    out.clear();
    return 0;
  }
  return 1;
}

bool isObjectId(std::string_view id) {
  return !id.empty() && id[0] == 'O';
}

// The token of a record when it is a sound compiled image of the length the header gives.
std::vector<uint8_t> tokenOf(std::span<const uint8_t> record) {
  const ObjectHeader header = ObjectHeader::FromBytes(record);
  const auto token = record.subspan(objfmt::kHeaderSize, header.tokenLength());
  if (token.empty()) return {};
  const std::span<const std::byte> image(reinterpret_cast<const std::byte*>(token.data()), token.size());
  if (token.size() <= objfmt::kTokenOwnLength + 1 ||
      GetWord(token, objfmt::kTokenOwnLength) != token.size() || !script::CheckCompiledImage(image))
    return {};
  return {token.begin(), token.end()};
}

std::optional<std::string> sourceOf(std::span<const uint8_t> record) {
  const ObjectHeader header = ObjectHeader::FromBytes(record);
  if (header.sourceLength() == 0) return std::nullopt;
  const auto source = record.subspan(objfmt::kHeaderSize + header.tokenLength(), header.sourceLength());
  return FieldText(source, 0, source.size());
}

// Header, token and source joined into one record; empty when it would pass 65,535 bytes.
std::vector<uint8_t> joinRecord(const ObjectHeader& header, std::span<const uint8_t> token,
                                const char* source) {
  const size_t sourceLength = source ? std::strlen(source) + 1 : 0;
  if (objfmt::kHeaderSize + token.size() + sourceLength > objfmt::kMaxRecordSize) return {};
  ObjectHeader head = header;
  head.setTokenLength(static_cast<uint16_t>(token.size()));
  head.setSourceLength(static_cast<uint16_t>(sourceLength));
  std::vector<uint8_t> record(head.bytes.begin(), head.bytes.end());
  record.insert(record.end(), token.begin(), token.end());
  if (source) record.insert(record.end(), source, source + sourceLength);
  return record;
}

// A new ID "O" + scope + counter; empty when the scope is bad or the counter answers 0.
std::string newObjectId(char scope) {
  if (scope != '1' && scope != '2' && scope != '3') return {};
  const uint32_t counter = shell::GetSysDataCounter();
  if (counter == 0) return {};
  char id[16];
  std::snprintf(id, sizeof id, "%c%c%lu", 'O', scope, static_cast<unsigned long>(counter));
  return id;
}

int createObject(std::string& id, ObjectHeader header, char scope, const char* action) {
  std::string newId = newObjectId(scope);
  if (newId.empty()) return 0;
  header.setId(newId);
  if (!SetObjectComponents(header, action, {})) return 0;
  id = newId;
  return 1;
}

std::string fileStampText(dos::Handle handle, bool date) {
  const auto stamp = dos::getFileStamp(handle);
  if (!stamp) return {};
  char text[16];
  if (date) {
    const unsigned word = stamp->date;
    std::snprintf(text, sizeof text, "%02u/%02u/%04u", (word >> 5) & 15u, word & 31u, 1980u + (word >> 9));
  } else {
    const unsigned word = stamp->time;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", word >> 11, (word >> 5) & 63u, (word & 31u) * 2);
  }
  return text;
}

// The whole text of an open file; nullopt when unreadable or too long for an object record.
std::optional<std::string> readWholeFile(dos::Handle handle) {
  const auto end = dos::seekFile(handle, 0, 2);
  if (!end || *end + 1 > objfmt::kMaxRecordSize - objfmt::kHeaderSize) return std::nullopt;
  if (!dos::seekFile(handle, 0, 0)) return std::nullopt;
  std::string text(*end, '\0');
  const auto got = dos::readFile(handle, text.data(), *end);
  if (!got || *got != *end) return std::nullopt;
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Imports "fmsource.qsc" as "_FM_EVENT" when its date or time differs from "fmsave".
// False when the file changed and no default header can be had for it.
bool refreshFmEvent() {
  shell::GlobalState& g = shell::globals();
  char path[shell::kPathBufferSize];
  // Only from the script or data directory: this source runs for every user.
  if (!shell::FindEventSourceFile(kFmSourceName, path)) return true;
  const auto opened = dos::openFile(path, 0x40);
  if (!opened) return true;
  const dos::Handle handle = *opened;
  const std::string date = fileStampText(handle, true);
  const std::string time = fileStampText(handle, false);
  bool refreshed = true;
  std::vector<uint8_t> saved;
  if (!ReadStoreBlock(g.systemFile, kFmSaveBlock, saved) || saved.size() != kFmSaveSize)
    saved.assign(kFmSaveSize, 0);
  if (!equalsIgnoringCase(FieldText(saved, 0, 12), date) ||
      !equalsIgnoringCase(FieldText(saved, 12, 10), time)) {
    const auto text = readWholeFile(handle);
    ObjectHeader header;
    if (!text) {
      debug(kDebugError, "GetFmEventObject", "fmsource.qsc cannot be read or is too long.");
    } else if (!GetDefObjectRecord(header)) {
      refreshed = false;
    } else {
      header.setId(kFmEventName);
      header.setText(kFmSourceName);
      if (SetObjectComponents(header, text->c_str(), {})) {
        std::vector<uint8_t> stamp(kFmSaveSize, 0);
        SetFieldText(stamp, 0, 12, date);
        SetFieldText(stamp, 12, 10, time);
        (void)WriteStoreBlock(g.systemFile, kFmSaveBlock, stamp);
        char line[160];
        std::snprintf(line, sizeof line, "File Manager source updated by %s at WS %s", g.user.userId.c_str(),
                      g.wsId);
        shell::MSGPOST(shell::kAuditAdmin, line);
      }
    }
  }
  (void)dos::closeFile(handle);
  return refreshed;
}

}  // namespace

int GetDefObjectRecord(ObjectHeader& header) {
  storage::ResourceStore* userFile = shell::globals().userFile;
  std::vector<uint8_t> stored;
  if (ReadStoreBlock(userFile, kDefObjectBlock, stored)) {
    header = ObjectHeader::FromBytes(stored);
  } else {
    if (!userFile) return 0;
    header = ObjectHeader{};
    header.setCategory(1);
    header.setAccessLevel(1);
    header.setBackColour(kDefBackColour);
    header.setStyle(kDefStyle);
    header.setOptions(kDefOptions);
    header.setIconFile(kDefIconFile);
    const DialogUnits units = GetDialogUnits();
    const ObjectSize size = GetObjectDefSize(kLookEnhancedButton);
    const int left = units.x(20), top = units.y(30);
    header.setRect({static_cast<int16_t>(left), static_cast<int16_t>(top),
                    static_cast<int16_t>(left + size.width), static_cast<int16_t>(top + size.height)});
    (void)SetDefObjectRecord(header);
    shell::MSGPOST(shell::kAuditUser, "Adding DEFAULT OBJECT data block to USER DATA FILE");
  }
  // A new object made from the defaults claims no token or source it does not hold.
  header.setId("");
  header.setTokenLength(0);
  header.setSourceLength(0);
  return 1;
}

int SetDefObjectRecord(const ObjectHeader& header) {
  return WriteStoreBlock(shell::globals().userFile, kDefObjectBlock, header.bytes);
}

int GetObjectRecord(std::string_view id, std::vector<uint8_t>& record) {
  const std::string upper = UpperId(id);
  if (!isObjectId(upper)) {
    debug(kDebugError, "GetObjectRecord", "bad Id parameter passed.");
    return 0;
  }
  return readRecord(upper, record, "GetObjectRecord");
}

int GetObjectHeader(std::string_view id, ObjectHeader& header) {
  std::vector<uint8_t> record;
  if (!GetObjectRecord(id, record)) return 0;
  header = ObjectHeader::FromBytes(record);
  return 1;
}

int GetObjectComponents(std::string_view id, ObjectHeader& header, std::optional<std::string>& source,
                        std::vector<uint8_t>& token) {
  source.reset();
  token.clear();
  const std::string upper = UpperId(id);
  if (!isObjectId(upper) && !isEventName(upper)) {
    debug(kDebugError, "GetObjectComponents", "bad Id parameter passed.");
    return 0;
  }
  std::vector<uint8_t> record;
  if (!readRecord(upper, record, "GetObjectComponents")) {
    debug(kDebugMessage, "GetObjectComponents", "GetObjectRecord() returned 0 on pObj");
    return 0;
  }
  return SplitObjectRecord(record, header, source, token);
}

int SplitObjectRecord(std::span<const uint8_t> record, ObjectHeader& header,
                      std::optional<std::string>& source, std::vector<uint8_t>& token) {
  source.reset();
  token.clear();
  if (!recordLengthsAgree(record)) return 0;
  header = ObjectHeader::FromBytes(record);
  source = sourceOf(record);
  token = tokenOf(record);
  return 1;
}

int SetObjectComponents(const ObjectHeader& header, const char* source, std::span<const uint8_t> token) {
  if (!token.empty()) {
    // The token's own length word gives its length.
    if (token.size() <= objfmt::kTokenOwnLength + 1) return 0;
    const uint16_t own = GetWord(token, objfmt::kTokenOwnLength);
    if (own > token.size()) return 0;
    token = token.first(own);
  }
  const std::vector<uint8_t> record = joinRecord(header, token, source);
  if (record.empty()) {
    debug(kDebugError, "SetObjectComponents", "the record would pass 65,535 bytes.");
    return 0;
  }
  return SetObjectRecord(record);
}

int SetObjectHeader(const ObjectHeader& header) {
  ObjectHeader stored;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  if (!GetObjectComponents(header.id(), stored, source, token)) {
    debug(kDebugError, "SetObjectHeader", "GetObjectComponents() returned 0 for obj");
    return 0;
  }
  return SetObjectComponents(header, source ? source->c_str() : nullptr, token);
}

int SetObjectSource(std::string_view id, const char* text) {
  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> token;
  if (!GetObjectComponents(id, header, source, token)) {
    debug(kDebugError, "SetObjectSource", "GetObjectComponents() returned 0 for obj");
    return 0;
  }
  return SetObjectComponents(header, text, {});
}

int SetObjectToken(std::string_view id, std::span<const uint8_t> token) {
  ObjectHeader header;
  std::optional<std::string> source;
  std::vector<uint8_t> old;
  if (!GetObjectComponents(id, header, source, old)) {
    debug(kDebugError, "SetObjectToken", "GetObjectComponents() returned 0 for obj");
    return 0;
  }
  return SetObjectComponents(header, source ? source->c_str() : nullptr, token);
}

int GetObjectToken(std::string_view id, std::vector<uint8_t>& token) {
  ObjectHeader header;
  std::optional<std::string> source;
  return GetObjectComponents(id, header, source, token);
}

int SetObjectRecord(std::span<const uint8_t> given) {
  if (given.size() < objfmt::kHeaderSize || given.size() > objfmt::kMaxRecordSize) {
    debug(kDebugError, "SetObjectRecord", "bad record length.");
    return 0;
  }
  std::vector<uint8_t> record(given.begin(), given.end());
  ObjectHeader header = ObjectHeader::FromBytes(record);
  if (record.size() == objfmt::kHeaderSize) {
    header.setTokenLength(0);
    header.setSourceLength(0);
  } else if (header.recordSize() != record.size()) {
    debug(kDebugError, "SetObjectRecord", "record length disagrees with its header.");
    return 0;
  }
  const std::string id = UpperId(header.id());
  header.setId(id);
  std::copy(header.bytes.begin(), header.bytes.end(), record.begin());
  if (!isObjectId(id) && !isEventName(id)) {
    debug(kDebugError, "SetObjectRecord", "bad Id parameter passed.");
    return 0;
  }
  shell::GlobalState& g = shell::globals();
  if (id == kWsEventName) return PutWsEventBlock(g.wsId, record);
  if (id == kFmEventName) return WriteStoreBlock(g.systemFile, id, record);
  if (id == kUserEventName) return WriteStoreBlock(g.userFile, id, record);
  switch (HomeOf(id)) {
    case RecordHome::Private:
      return WriteStoreBlock(g.userFile, id, record);
    case RecordHome::Table:
      if (!systemWrite && !shell::MayChangeResource(id)) {
        shell::ReportError(shell::kErrorNetwork, "SetObjectRecord(): Not allowed to update this resource.");
        return 0;
      }
      if (!shell::WriteResourceRecord(ResourceRecordOf(record))) {
        shell::ReportError(shell::kErrorNetwork, "SetObjectRecord(): Could not lock resource file.");
        return 0;
      }
      return 1;
    case RecordHome::Invalid:
      break;
  }
  debug(kDebugError, "SetObjectRecord", "bad Id parameter passed.");
  return 0;
}

int DeleteObjectRecord(std::string_view id) {
  const std::string upper = UpperId(id);
  if (!isObjectId(upper)) return 0;
  switch (HomeOf(upper)) {
    case RecordHome::Private:
      return storage::deleteResource(shell::globals().userFile, upper.c_str());
    case RecordHome::Table:
      if (!shell::MayChangeResource(upper)) {
        debug(kDebugError, "DeleteObjectRecord", "Not allowed to update this resource.");
        return 0;
      }
      return shell::DeleteResourceRecord(upper);
    case RecordHome::Invalid:
      break;
  }
  return 0;
}

int CreateObjectFromAction(std::string& id, std::string_view text, char scope, const char* action,
                           std::string_view iconFile) {
  ObjectHeader header;
  if (!GetDefObjectRecord(header)) return 0;
  header.setText(text);
  header.setIconFile(iconFile);
  return createObject(id, header, scope, action);
}

int CreateImageObject(std::string& id, std::string_view text, char scope, const char* action,
                      std::string_view file) {
  ObjectHeader header;
  if (!GetDefObjectRecord(header)) return 0;
  ObjectSize size;
  if (funcky::findText(".ICO", file, funcky::CaseRule::Ignore) >= 0) {
    header.setStyle(kLookEnhancedButton | kBorderDouble);
    size = GetObjectDefSize(kLookEnhancedButton);
  } else {
    header.setStyle(kLookGraphics | kBorderDouble);
    const p3::HIMAGE image = p3::READIMAGEFILE(std::string(file).c_str());
    if (!image) return 0;
    size = {p3::GETIMAGEWIDTH(image), p3::GETIMAGEHEIGHT(image)};
    p3::DESTROYIMAGE(image);
  }
  header.setText(text);
  header.setIconFile(file);
  ObjectRect rect = header.rect();
  rect.right = static_cast<int16_t>(rect.left + size.width);
  rect.bottom = static_cast<int16_t>(rect.top + size.height);
  header.setRect(rect);
  return createObject(id, header, scope, action);
}

int StoreObjectCopy(std::string& id, std::span<const uint8_t> record) {
  if (!recordLengthsAgree(record)) return 0;
  const std::string oldId = ObjectHeader::FromBytes(record).id();
  if (oldId.size() < 2) return 0;
  const std::string newId = newObjectId(oldId[1]);
  if (newId.empty()) return 0;
  std::vector<uint8_t> copy(record.begin(), record.end());
  SetFieldText(copy, head::kId, head::kIdSize, newId);
  if (!SetObjectRecord(copy)) return 0;
  id = newId;
  return 1;
}

int GetUserEventBlock(std::string_view user, std::vector<uint8_t>& record) {
  const shell::GlobalState& g = shell::globals();
  if (g.user.userId.empty() || !equalsIgnoringCase(user, g.user.userId)) return 0;
  return ReadStoreBlock(g.userFile, kUserEventName, record);
}

int PutWsEventBlock(std::string_view workstation, std::span<const uint8_t> record) {
  const shell::GlobalState& g = shell::globals();
  if (!g.wsId[0] || !equalsIgnoringCase(workstation, g.wsId)) return 0;
  WsDataFile file;
  return WriteStoreBlock(file.store(), kWsEventName, record);
}

int GetFmEventObject(std::vector<uint8_t>& record) {
  shell::GlobalState& g = shell::globals();
  if (!g.systemFile) return 0;
  if (!refreshFmEvent()) return 0;
  if (ReadStoreBlock(g.systemFile, kFmEventName, record)) return 1;
  ObjectHeader header;
  if (!GetDefObjectRecord(header)) return 0;
  header.setId(kFmEventName);
  header.setText(kFmSourceName);
  (void)SetObjectComponents(header, kFmDefaultSource, {});
  // The caller gets the record as stored, its source included.
  record = joinRecord(header, {}, kFmDefaultSource);
  return 1;
}

int SetSystemObjectComponents(const ObjectHeader& header, const char* source,
                              std::span<const uint8_t> token) {
  systemWrite = true;
  const int result = SetObjectComponents(header, source, token);
  systemWrite = false;
  return result;
}

std::string WsDataFilePath() {
  const uint32_t address = shell::globals().wsAddress & ~kWsWorkstationBit;
  char dir[shell::kDirBufferSize];
  char name[16];
  std::snprintf(name, sizeof name, "\\W%02X%04X.WS", static_cast<unsigned>((address >> 16) & 0xFF),
                static_cast<unsigned>(address & 0xFFFF));
  std::string path = std::string(shell::GetWsDir(dir)) + name;
  shell::FixPath(path);
  return path;
}

}  // namespace corvane::menus
