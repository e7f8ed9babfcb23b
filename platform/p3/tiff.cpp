// TIFF pictures through Debian's libtiff: the first page, read from memory through the
// library's client callbacks, with its messages caught per file (never printed) and its
// allocations bounded. Transparency is composed onto white.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/p3/decode.h"

namespace p3 {
namespace {

// The library's largest single allocation: room for the largest image's pixels and more.
constexpr tmsize_t kMaxAllocation = tmsize_t(kMaxPixels) * 4 * 2;

struct Input {
  base::ConstBytes bytes;
  uint64_t position = 0;
  std::string error;
};

tmsize_t readInput(thandle_t handle, void* buffer, tmsize_t wanted) {
  auto* input = static_cast<Input*>(handle);
  if (wanted <= 0 || input->position >= input->bytes.size()) return 0;
  size_t count = std::min<uint64_t>(uint64_t(wanted), input->bytes.size() - input->position);
  std::memcpy(buffer, input->bytes.data() + input->position, count);
  input->position += count;
  return tmsize_t(count);
}
tmsize_t writeInput(thandle_t, void*, tmsize_t) {
  return 0;
}
toff_t seekInput(thandle_t handle, toff_t offset, int whence) {
  auto* input = static_cast<Input*>(handle);
  uint64_t base = whence == SEEK_CUR ? input->position : whence == SEEK_END ? input->bytes.size() : 0;
  input->position = base + offset;
  return input->position;
}
int closeInput(thandle_t) {
  return 0;
}
toff_t sizeInput(thandle_t handle) {
  return static_cast<Input*>(handle)->bytes.size();
}
int mapInput(thandle_t, void**, toff_t*) {
  return 0;
}
void unmapInput(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* input = static_cast<Input*>(user);
  if (input->error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, arguments);
    input->error = text;
  }
  return 1;  // handled: nothing reaches the global handler
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

}  // namespace

base::ErrorOr<gdi::Surface> decodeTiff(base::ConstBytes file) {
  constexpr Format format = Format::Tiff;
  Input input;
  input.bytes = file;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxAllocation);
  TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &input);
  TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &input);
  TIFF* tiff = TIFFClientOpenExt("image", "rm", &input, readInput, writeInput, seekInput, closeInput,
                                 sizeInput, mapInput, unmapInput, options);
  TIFFOpenOptionsFree(options);
  if (!tiff) return damaged(format, input.error.empty() ? "no readable directory" : input.error);
  uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  if (auto fits = checkSize(format, width, height); !fits) {
    TIFFClose(tiff);
    return fits.error();
  }
  char why[1024] = "";
  if (!TIFFRGBAImageOK(tiff, why)) {
    TIFFClose(tiff);
    return cannotRead(format, why);
  }
  std::vector<uint32_t> raster(size_t(width) * height);
  int read = TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 1);
  TIFFClose(tiff);
  if (!read || !input.error.empty())
    return damaged(format, input.error.empty() ? "rows cut short" : input.error);
  gdi::Surface image(static_cast<int>(width), static_cast<int>(height));
  for (size_t i = 0; i < raster.size(); ++i) {
    uint32_t abgr = raster[i];
    unsigned uncovered = 255 - TIFFGetA(abgr);  // colours come premultiplied by their alpha
    auto over = [&](unsigned channel) { return std::min(255u, channel + uncovered); };
    image.pixels[i] = over(TIFFGetR(abgr)) << 16 | over(TIFFGetG(abgr)) << 8 | over(TIFFGetB(abgr));
  }
  return image;
}

}  // namespace p3
