// The imaging library's surface: images as handles of the shared handle space over 32-bit
// pixels, read from DOS paths, scaled, drawn on DCs and destroyed; the palette modes.
#include "p3/p3.h"

#include <vector>

#include "base/handles.h"
#include "base/trace.h"
#include "dosapi/dos.h"
#include "platform/gdi/recorder.h"
#include "platform/p3/decode.h"
#include "platform/p3/p3_testing.h"

namespace p3 {
namespace {

constexpr uint32_t kMaxFile = 64u << 20;  // larger files are refused unread
constexpr uint8_t kReadDenyNone = 0x40;

struct Image {
  gdi::Surface pixels;
};

struct State {
  PaletteSettings palette;
  size_t live = 0;
  std::string lastError;
};

State& state() {
  static State s;
  return s;
}

Image* imageObject(HIMAGE image) {
  return static_cast<Image*>(base::handleLookup(image.value, base::HandleKind::Image));
}

HIMAGE newImage(gdi::Surface pixels) {
  auto* image = new Image{std::move(pixels)};
  uint16_t value = base::handleAllocate(base::HandleKind::Image, image);
  if (!value) {
    delete image;
    return HIMAGE();
  }
  ++state().live;
  return HIMAGE(value);
}

// The whole file, or the reason it cannot be had.
base::ErrorOr<std::vector<std::byte>> readDosFile(const char* path) {
  auto handle = dos::openFile(path, kReadDenyNone);
  if (!handle) return base::Error{int(handle.error()), "cannot open the file"};
  std::vector<std::byte> bytes;
  std::byte buffer[16384];
  for (;;) {
    auto count = dos::readFile(*handle, buffer, sizeof buffer);
    if (!count) {
      (void)dos::closeFile(*handle);
      return base::Error{int(count.error()), "read error"};
    }
    if (*count == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + *count);
    if (bytes.size() > kMaxFile) {
      (void)dos::closeFile(*handle);
      return base::Error{kTooLarge, "file too large for an image"};
    }
  }
  (void)dos::closeFile(*handle);
  return bytes;
}

}  // namespace

size_t liveImages() {
  return state().live;
}
PaletteSettings paletteSettings() {
  return state().palette;
}
void resetPaletteSettings() {
  state().palette = PaletteSettings{};
}
std::string lastReadError() {
  return state().lastError;
}

int INITP3(int) {
  state().palette.initialised = true;
  return 1;
}

int SETPALETTESHAREMODE(int mode) {
  PaletteSettings& palette = state().palette;
  int old = palette.shareMode;
  if (mode == 0) return old;
  if (mode != 1 && mode != 3) return 0;
  palette.shareMode = mode;
  return old;
}

int SET256COLORPALETTEMODE(int mode) {
  state().palette.paletteMode = mode;
  return 1;
}

int SET256COLORDISPLAYMETHOD(int method) {
  state().palette.displayMethod = method;
  return 1;
}

HIMAGE READIMAGEFILE(const char* path) {
  std::string& error = state().lastError;
  if (!path || !*path) {
    error = "no file name";
    return HIMAGE();
  }
  auto bytes = readDosFile(path);
  auto pixels = bytes ? decodeImage(*bytes) : base::ErrorOr<gdi::Surface>(bytes.error());
  if (!pixels) {
    error = pixels.error().message;
    base::trace("p3", std::string(path) + ": " + error);
    return HIMAGE();
  }
  HIMAGE image = newImage(std::move(*pixels));
  error = image ? "" : "no handle left for the image";
  return image;
}

int GETIMAGEWIDTH(HIMAGE image) {
  Image* i = imageObject(image);
  return i ? i->pixels.width : 0;
}

int GETIMAGEHEIGHT(HIMAGE image) {
  Image* i = imageObject(image);
  return i ? i->pixels.height : 0;
}

HIMAGE SCALEIMAGEFAST(HIMAGE image, int x, int y, int width, int height) {
  Image* i = imageObject(image);
  if (!i || !checkSize(Format::Unknown, width, height)) return HIMAGE();
  const gdi::Surface& from = i->pixels;
  if (x < 0 || y < 0 || x >= from.width || y >= from.height) return HIMAGE();
  int64_t partWidth = from.width - x, partHeight = from.height - y;
  gdi::Surface to(width, height);
  for (int row = 0; row < height; ++row) {
    int sourceY = y + int(int64_t(row) * partHeight / height);
    for (int column = 0; column < width; ++column)
      to.at(column, row) = from.at(x + int(int64_t(column) * partWidth / width), sourceY);
  }
  return newImage(std::move(to));
}

int DISPLAYIMAGE(HIMAGE image, int srcX, int srcY, w16::HDC dc, int x, int y) {
  Image* i = imageObject(image);
  if (!i) return 0;
  int width = i->pixels.width - srcX, height = i->pixels.height - srcY;
  gdi::recordExternal(dc, "DisplayImage", {x, y, srcX, srcY, width, height});
  return gdi::drawSurface(dc, x, y, i->pixels, srcX, srcY, width, height) ? 1 : 0;
}

int DESTROYIMAGE(HIMAGE image) {
  Image* i = imageObject(image);
  if (!i) return 0;
  base::handleFree(image.value);
  delete i;
  --state().live;
  return 1;
}

}  // namespace p3
