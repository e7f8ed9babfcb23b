// GIF pictures through Debian's giflib: the first frame, drawn on its logical screen.
// Records are read one at a time, so an animation's later frames are never decoded.
// Pixels outside the frame and transparent ones are white.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/p3/decode.h"

namespace p3 {
namespace {

struct Input {
  base::ConstBytes bytes;
  size_t position = 0;
};

std::string gifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unreadable";
}

int readInput(GifFileType* gif, GifByteType* buffer, int wanted) {
  auto* input = static_cast<Input*>(gif->UserData);
  size_t count = std::min(size_t(std::max(wanted, 0)), input->bytes.size() - input->position);
  std::memcpy(buffer, input->bytes.data() + input->position, count);
  input->position += count;
  return int(count);
}

// Closes the file however the decoder leaves.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

base::ErrorOr<gdi::Surface> firstFrame(GifFileType* gif) {
  constexpr Format format = Format::Gif;
  auto failure = [&] { return damaged(format, gifError(gif->Error)); };
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return failure();
    if (type == TERMINATE_RECORD_TYPE) return damaged(format, "no image in the file");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failure();
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failure();
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failure();
    const GifImageDesc& frame = gif->Image;
    if (auto fits = checkSize(format, frame.Width, frame.Height); !fits) return fits.error();
    int64_t width = gif->SWidth > 0 ? gif->SWidth : frame.Width;
    int64_t height = gif->SHeight > 0 ? gif->SHeight : frame.Height;
    if (auto fits = checkSize(format, width, height); !fits) return fits.error();
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return damaged(format, "no colour table");
    gdi::Surface image(static_cast<int>(width), static_cast<int>(height), 0xFFFFFF);
    std::vector<GifPixelType> line(size_t(frame.Width));
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass)
      for (int row = frame.Interlace ? kStart[pass] : 0; row < frame.Height;
           row += frame.Interlace ? kStep[pass] : 1) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return failure();
        int64_t y = int64_t(frame.Top) + row;
        if (y < 0 || y >= height) continue;
        for (int x = 0; x < frame.Width; ++x) {
          int64_t column = int64_t(frame.Left) + x;
          int index = line[size_t(x)];
          if (column < 0 || column >= width || index == transparent) continue;
          if (index >= map->ColorCount) return damaged(format, "a pixel outside the colour table");
          const GifColorType& c = map->Colors[index];
          image.at(int(column), int(y)) = gdi::Pixel(c.Red) << 16 | gdi::Pixel(c.Green) << 8 | c.Blue;
        }
      }
    return image;
  }
}

}  // namespace

base::ErrorOr<gdi::Surface> decodeGif(base::ConstBytes file) {
  Input input;
  input.bytes = file;
  int error = 0;
  GifFileType* gif = DGifOpen(&input, readInput, &error);
  if (!gif) return damaged(Format::Gif, gifError(error));
  GifCloser closer{gif};
  return firstFrame(gif);
}

}  // namespace p3
