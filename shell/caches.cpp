// The icon and image caches: fixed tables of entries (handle, the name it was loaded under,
// last use, icon index) searched linearly, the least recently used entry replaced when
// full, and the pins that keep a borrowed handle alive after its entry is gone.
//
// Invariants (checked by checkCache in debug builds):
//  1. A free entry has handle 0, an empty name and index 0.
//  2. No handle is both in an entry and retired; no handle is in two entries.
//  3. Every retired handle has at least one pin; every pinned handle is in an entry or retired.
#include "shell/caches.h"

#include <cassert>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "dosapi/dos.h"
#include "funcky/disk.h"
#include "funcky/funcky.h"
#include "funcky/text.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/icon_file.h"
#include "win16/gdi.h"
#include "win16/shell.h"

namespace shell {

namespace {

using w16::HICON;

struct Entry {
  uint16_t handle = 0;
  std::string name;
  std::string upperName;   // the name in capitals
  std::string upperShort;  // its 8.3 file-name part in capitals
  uint64_t lastUse = 0;
  uint16_t index = 0;
};

struct Cache {
  std::vector<Entry> entries;
  std::map<uint16_t, unsigned> pins;
  std::set<uint16_t> retired;
  void (*destroy)(uint16_t handle) = nullptr;
};

void destroyIcon(uint16_t handle) {
  (void)w16::DestroyIcon(HICON(handle));
}
void destroyImage(uint16_t handle) {
  (void)p3::DESTROYIMAGE(p3::HIMAGE(handle));
}

std::optional<Cache>& cacheOf(CacheKind kind) {
  static std::optional<Cache> icons, images;
  return kind == CacheKind::Icons ? icons : images;
}

// Uses are numbered, not timed: a desktop loads many pictures within one millisecond, and
// equal times would make the replacement pick by slot instead of by use.
uint64_t nextUse() {
  static uint64_t clock = 0;
  return ++clock;
}

// The file name after the last "\" or ":", cut to 8 characters, a dot and 3 characters.
std::string shortName(std::string_view name) {
  const size_t cut = name.find_last_of("\\:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  const size_t dot = name.find('.');
  std::string out(name.substr(0, std::min<size_t>(dot, 8)));
  if (dot != std::string_view::npos) out += "." + std::string(name.substr(dot + 1, 3));
  return out;
}

// The file name after the last "\" or ":".
std::string_view fileNamePart(std::string_view name) {
  const size_t cut = name.find_last_of("\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// A name with a "\" at position 2 or later has a directory part and is matched whole;
// another is matched with the 8.3 part of each cached name, or with its whole file-name
// part (a longer name than 8.3 would otherwise never find its own entry and be read again
// at every call).
struct NameKey {
  std::string upper;
  bool whole = false;
  explicit NameKey(std::string_view name)
      : upper(funcky::textUpper(name)), whole(name.find('\\', 2) != name.npos) {}
  [[nodiscard]] bool matches(const Entry& e) const {
    if (!e.handle) return false;
    if (whole) return e.upperName == upper;
    return e.upperShort == upper || fileNamePart(e.upperName) == upper;
  }
};

void checkCache([[maybe_unused]] const Cache& cache) {
#ifndef NDEBUG
  std::set<uint16_t> seen;
  for (const Entry& e : cache.entries) {
    if (!e.handle) {
      assert(e.name.empty() && e.index == 0);
      continue;
    }
    assert(seen.insert(e.handle).second && !cache.retired.count(e.handle));
  }
  for (uint16_t h : cache.retired) assert(cache.pins.count(h));
  for (const auto& [h, n] : cache.pins) assert(n > 0 && (seen.count(h) || cache.retired.count(h)));
#endif
}

// Takes the entry's handle out: destroyed now, or when its last pin goes.
void dropEntry(Cache& cache, Entry& e) {
  if (!e.handle) return;
  if (cache.pins.count(e.handle))
    cache.retired.insert(e.handle);
  else
    cache.destroy(e.handle);
  e = Entry{};
}

int initCache(CacheKind kind, int on, size_t size, void (*destroy)(uint16_t)) {
  std::optional<Cache>& cache = cacheOf(kind);
  if (cache) {
    for (Entry& e : cache->entries)
      if (e.handle) cache->destroy(e.handle);
    for (uint16_t h : cache->retired) cache->destroy(h);
    cache.reset();
  }
  if (!on) return 0;
  cache.emplace();
  cache->entries.resize(size);
  cache->destroy = destroy;
  return 1;
}

// The first entry whose name matches (and, for icons, whose index is equal), now used.
uint16_t lookup(Cache& cache, const NameKey& key, uint16_t index) {
  for (Entry& e : cache.entries)
    if (key.matches(e) && e.index == index) {
      e.lastUse = nextUse();
      return e.handle;
    }
  return 0;
}

size_t countMatches(const Cache& cache, const NameKey& key, uint16_t index) {
  size_t n = 0;
  for (const Entry& e : cache.entries) n += key.matches(e) && e.index == index;
  return n;
}

// Puts a newly loaded handle in the first free entry, else in place of the least recently
// used one, and answers the handle the cache now holds for the name: the loaded one, or
// the one already there (the loaded one is then destroyed).
uint16_t insert(Cache& cache, std::string_view name, uint16_t index, uint16_t handle) {
  const NameKey key(name);
  if (const uint16_t there = lookup(cache, key, index)) {
    cache.destroy(handle);
    return there;
  }
  Entry* slot = nullptr;
  for (Entry& e : cache.entries)
    if (!e.handle) {
      slot = &e;
      break;
    }
  if (!slot) {
    slot = &cache.entries.front();
    for (Entry& e : cache.entries)
      if (e.lastUse < slot->lastUse) slot = &e;
    dropEntry(cache, *slot);
  }
  slot->handle = handle;
  slot->name = std::string(name);
  slot->upperName = funcky::textUpper(name);
  slot->upperShort = funcky::textUpper(shortName(name));
  slot->index = index;
  slot->lastUse = nextUse();  // a new entry counts as used now, so it is not the next to go
  checkCache(cache);
  return handle;
}

bool containsNoCaseAfterFirst(std::string_view name, std::string_view what) {
  const std::string upper = funcky::textUpper(name);
  const size_t at = upper.find(what);
  return at != std::string::npos && at >= 1;
}

std::string dataFile(const char* name) {
  char path[kPathBufferSize] = {};
  return FindDataFile(name, path) ? std::string(path) : std::string();
}

// The fallback icon, read once and kept under "def.ico" (an entry of that file name
// answers for it, so that a second one cannot make every fallback read the file again).
HICON defaultIcon(Cache& cache) {
  constexpr const char* kDefault = "def.ico";
  if (const uint16_t there = lookup(cache, NameKey(kDefault), 0)) return HICON(there);
  const std::string path = dataFile(kDefault);
  if (path.empty()) return HICON();
  const HICON icon = pictureLoader().readIcon(path.c_str());
  if (!icon) return HICON();
  return HICON(insert(cache, kDefault, 0, icon.value));
}

HICON loadIcon(const std::string& path, uint16_t index) {
  if (containsNoCaseAfterFirst(path, ".ICO")) return pictureLoader().readIcon(path.c_str());
  if (containsNoCaseAfterFirst(path, ".EXE") || containsNoCaseAfterFirst(path, ".DLL")) {
    const HICON icon = pictureLoader().extractIcon(path.c_str(), index);
    return icon.value == 1 ? HICON() : icon;
  }
  return HICON();
}

HICON platformExtractIcon(const char* path, uint16_t index) {
  return w16::ExtractIcon(globals().instance, path, index);
}

constexpr PictureLoader kRealLoader{ReadIconFile, platformExtractIcon, p3::READIMAGEFILE};

bool fileThere(const std::string& path) {
  return funcky::fileExists(path.c_str(), 0) == 1;
}

int pin(CacheKind kind, uint16_t handle) {
  std::optional<Cache>& cache = cacheOf(kind);
  if (!cache || !handle) return 0;
  bool held = cache->retired.count(handle) > 0;
  for (const Entry& e : cache->entries) held = held || e.handle == handle;
  if (!held) return 0;
  ++cache->pins[handle];
  return 1;
}

int release(CacheKind kind, uint16_t handle) {
  std::optional<Cache>& cache = cacheOf(kind);
  if (!cache) return 0;
  auto it = cache->pins.find(handle);
  if (it == cache->pins.end()) return 0;
  if (--it->second == 0) {
    cache->pins.erase(it);
    if (cache->retired.erase(handle)) cache->destroy(handle);
  }
  checkCache(*cache);
  return 1;
}

}  // namespace

int InitIconCache(int on) {
  return initCache(CacheKind::Icons, on, kIconCacheSize, destroyIcon);
}

int InitImageCache(int on) {
  return initCache(CacheKind::Images, on, kImageCacheSize, destroyImage);
}

HICON GetIcon(const char* file, uint16_t index) {
  std::optional<Cache>& cache = cacheOf(CacheKind::Icons);
  if (!cache) return HICON();  // no cache to own what would be loaded
  const std::string name = file ? file : "";
  if (name.empty()) return defaultIcon(*cache);

  const NameKey key(name);
  const size_t matches = countMatches(*cache, key, index);
  if (matches == 1) return HICON(lookup(*cache, key, index));
  std::string path = name;
  if (!key.whole) {
    path = dataFile(name.c_str());
    if (path.empty()) return HICON();  // a bare name nowhere to be found: no fallback
  }
  // Several entries share the bare name: the one of the resolved path, else a load of it.
  if (matches > 1)
    if (const uint16_t there = lookup(*cache, NameKey(path), index)) return HICON(there);
  if (const HICON icon = loadIcon(path, index)) return HICON(insert(*cache, path, index, icon.value));
  return defaultIcon(*cache);
}

p3::HIMAGE GetImage(const char* file) {
  std::optional<Cache>& cache = cacheOf(CacheKind::Images);
  if (!cache || !file || !*file) return p3::HIMAGE();
  std::string path = file;
  if (fileThere(path)) {
    // A name without a directory part (bare, or drive-relative) is made whole, so that a
    // cached file of the same name in another directory does not answer for it.
    if (!NameKey(path).whole)
      if (const dos::Result<dos::ResolvedPath> resolved = dos::resolvePath(path)) path = resolved->dosPath;
  } else {
    path = dataFile(file);
    if (path.empty()) return p3::HIMAGE();
  }
  if (const uint16_t there = lookup(*cache, NameKey(path), 0)) return p3::HIMAGE(there);
  const p3::HIMAGE image = pictureLoader().readImage(path.c_str());
  if (!image) return p3::HIMAGE();
  return p3::HIMAGE(insert(*cache, path, 0, image.value));
}

int GetImageSize(p3::HIMAGE image, int* width, int* height) {
  if (width) *width = p3::GETIMAGEWIDTH(image);
  if (height) *height = p3::GETIMAGEHEIGHT(image);
  return 1;
}

int PinIcon(HICON icon) {
  return pin(CacheKind::Icons, icon.value);
}
int ReleaseIcon(HICON icon) {
  return release(CacheKind::Icons, icon.value);
}
int PinImage(p3::HIMAGE image) {
  return pin(CacheKind::Images, image.value);
}
int ReleaseImage(p3::HIMAGE image) {
  return release(CacheKind::Images, image.value);
}

int GFXFLUSHIMAGE(const char* file) {
  if (!file) return 1;
  const std::string upper = funcky::textUpper(file);
  std::optional<Cache>& cache =
      cacheOf(upper.find(".ICO") != std::string::npos ? CacheKind::Icons : CacheKind::Images);
  if (!cache) return 1;
  for (Entry& e : cache->entries)
    if (e.handle && e.upperName == upper) {
      dropEntry(*cache, e);
      break;
    }
  checkCache(*cache);
  return 1;
}

int GFXFLUSHALL() {
  for (CacheKind kind : {CacheKind::Icons, CacheKind::Images}) {
    std::optional<Cache>& cache = cacheOf(kind);
    if (!cache) continue;
    for (Entry& e : cache->entries) dropEntry(*cache, e);
    checkCache(*cache);
  }
  return 1;
}

PictureLoader& pictureLoader() {
  static PictureLoader loader = kRealLoader;
  return loader;
}

void resetPictureLoader() {
  pictureLoader() = kRealLoader;
}

size_t CacheCapacity(CacheKind kind) {
  const std::optional<Cache>& cache = cacheOf(kind);
  return cache ? cache->entries.size() : 0;
}

CacheEntryView CacheEntryAt(CacheKind kind, size_t slot) {
  const std::optional<Cache>& cache = cacheOf(kind);
  if (!cache || slot >= cache->entries.size()) return {};
  const Entry& e = cache->entries[slot];
  auto it = cache->pins.find(e.handle);
  return {e.handle, e.name, e.lastUse, e.index, it == cache->pins.end() || !e.handle ? 0u : it->second};
}

size_t RetiredCount(CacheKind kind) {
  const std::optional<Cache>& cache = cacheOf(kind);
  return cache ? cache->retired.size() : 0;
}

}  // namespace shell
