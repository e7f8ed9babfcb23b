// The icon cache (75 entries) and the image cache (50 entries): each picture file is read
// once however many desktop entries, menu items and windows show it. Both replace the
// least recently used entry when full. The caches own their handles; a caller that keeps
// a handle beyond the current message pins it, and a pinned handle outlives eviction and
// flushes until its last pin is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "p3/p3.h"
#include "win16/types.h"

namespace shell {

inline constexpr size_t kIconCacheSize = 75;
inline constexpr size_t kImageCacheSize = 50;

// on = 1 makes the empty cache (1; 0 when memory is short); on = 0 destroys every handle it
// holds, pinned or not, and drops the cache (0).
int InitIconCache(int on);
int InitImageCache(int on);

// An icon for an .ICO file, or icon `index` of a program or library; "def.ico" when none
// can be had, except that a bare name the data-file search cannot find gives 0. Borrowed:
// the cache owns it.
[[nodiscard]] w16::HICON GetIcon(const char* file, uint16_t index);
// An image for a picture file (as named when it exists, else found by the data-file
// search); 0 for an empty name or a file the imaging library cannot read. Borrowed.
[[nodiscard]] p3::HIMAGE GetImage(const char* file);
// The image's natural size. 1.
int GetImageSize(p3::HIMAGE image, int* width, int* height);

// Keeps a borrowed handle alive while its holder uses it (counted: one release per pin).
// A released handle that eviction or a flush took out of its cache is destroyed with its
// last pin. 1 for a handle the cache holds (or still keeps for its pins), else 0.
int PinIcon(w16::HICON icon);
int ReleaseIcon(w16::HICON icon);
int PinImage(p3::HIMAGE image);
int ReleaseImage(p3::HIMAGE image);

// GFXFLUSHIMAGE: drops the entry whose whole name is `file` (ignoring case) from the icon
// cache when the name contains ".ICO", else from the image cache. 1.
int GFXFLUSHIMAGE(const char* file);
// GFXFLUSHALL: drops every entry of both caches. 1.
int GFXFLUSHALL();

// What the caches read pictures with; tests install counting fakes. Each answers a new
// handle the cache then owns, or 0.
struct PictureLoader {
  w16::HICON (*readIcon)(const char* path);
  // The platform's ExtractIcon: HICON(1) when the file is not a program.
  w16::HICON (*extractIcon)(const char* path, uint16_t index);
  p3::HIMAGE (*readImage)(const char* path);
};
PictureLoader& pictureLoader();  // starts as ReadIconFile, ExtractIcon and READIMAGEFILE
void resetPictureLoader();

// A snapshot of one cache entry, for tests and the benchmark.
struct CacheEntryView {
  uint16_t handle = 0;
  std::string name;
  uint64_t lastUse = 0;
  uint16_t index = 0;
  unsigned pins = 0;
};
enum class CacheKind { Icons, Images };
[[nodiscard]] size_t CacheCapacity(CacheKind kind);  // 0 when the cache is not started
[[nodiscard]] CacheEntryView CacheEntryAt(CacheKind kind, size_t slot);
// Handles taken out of a cache while pinned, not yet released.
[[nodiscard]] size_t RetiredCount(CacheKind kind);

}  // namespace shell
