// LoadBitmap, LoadIcon and LoadCursor: decode a resource image from the instance's bundle
// into a GDI object. Icons and cursors are shared per resource (loading twice gives one
// handle; they live with the process and are not counted as leaks); bitmaps are new each time.
#include <map>
#include <utility>

#include "platform/gdi/gdi_internal.h"
#include "platform/res/res.h"

using namespace w16;

namespace gdi {
namespace {

// Shared per resource: the bytes a bundle holds for it (an instance bound to another bundle
// later gets that bundle's images).
using Key = std::pair<const std::byte*, res::ResType>;

std::map<Key, uint16_t>& shared() {
  static std::map<Key, uint16_t> cache;
  return cache;
}

IconImage toIconImage(const res::ImageData& data) {
  IconImage im;
  im.width = data.width;
  im.height = data.height;
  im.hotX = data.hotX;
  im.hotY = data.hotY;
  im.image = Surface(data.width, data.height);
  im.image.pixels = data.pixels;
  im.andMask = data.andMask;
  return im;
}

uint16_t loadShared(HINSTANCE instance, res::ResType type, ResName name) {
  if (!name.isId() && !name.text) return 0;
  const base::ConstBytes* bytes = res::findResource(instance, type, name);
  if (!bytes) return 0;
  Key key{bytes->data(), type};
  auto it = shared().find(key);
  if (it != shared().end() && iconObject(it->second)) return it->second;
  auto data = res::loadImage(instance, type, name);
  if (!data) return 0;
  IconImage im = toIconImage(*data);
  uint16_t h = createSharedIcon(im, type == res::ResType::Cursor);
  if (h) shared()[key] = h;
  return h;
}

}  // namespace
}  // namespace gdi

namespace w16 {
using namespace gdi;

HBITMAP LoadBitmap(HINSTANCE instance, ResName name) {
  if (!name.isId() && !name.text) return HBITMAP();
  auto data = res::loadImage(instance, res::ResType::Bitmap, name);
  if (!data) return HBITMAP();
  HBITMAP h = newBitmap(data->width, data->height, false);
  if (BitmapObject* b = bitmapObject(h)) {
    b->surface.pixels = data->pixels;
    b->resourceName = name.isId() ? "#" + std::to_string(name.id) : res::upperName(name.text);
  }
  return h;
}

HICON LoadIcon(HINSTANCE instance, ResName name) {
  return HICON(loadShared(instance, res::ResType::Icon, name));
}

HCURSOR LoadCursor(HINSTANCE instance, ResName name) {
  return HCURSOR(loadShared(instance, res::ResType::Cursor, name));
}

}  // namespace w16
