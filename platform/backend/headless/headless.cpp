// The headless back end and its PNG writer and reader.
#include "platform/backend/headless/headless.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace backend::headless {

Headless::Headless(int width, int height, base::VirtualClock* clock)
    : width_(width), height_(height), clock_(clock) {}

Backend Headless::backend() {
  return backendOf(this);
}

void Headless::present(const uint32_t*, std::span<const Rect> dirty) {
  ++presents_;
  lastDirty_.assign(dirty.begin(), dirty.end());
}

void Headless::setCursor(int width, int, std::span<const uint32_t>, int, int) {
  cursorW_ = width;
}

InputEvent Headless::wait(std::optional<uint32_t> deadlineMs) {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!queue_.empty()) {
      InputEvent ev = std::move(queue_.front());
      queue_.pop_front();
      return ev;
    }
  }
  if (deadlineMs && clock_) {
    int32_t ahead = int32_t(*deadlineMs - clock_->ticks());
    if (ahead > 0) clock_->advance(uint32_t(ahead));
  }
  return InputEvent{};
}

bool Headless::pending() {
  std::lock_guard<std::mutex> g(lock_);
  return !queue_.empty();
}

void Headless::requestQuit() {
  InputEvent ev;
  ev.kind = EventKind::Quit;
  inject(ev);
}

void Headless::inject(const InputEvent& ev) {
  std::lock_guard<std::mutex> g(lock_);
  queue_.push_back(ev);
}

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

bool savePng(const uint32_t* pixels, int width, int height, const std::string& path) {
  if (!pixels || width <= 0 || height <= 0) return false;
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      row[size_t(x) * 3] = png_byte(src[x] >> 16);
      row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
      row[size_t(x) * 3 + 2] = png_byte(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool loadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = int(image.width);
  height = int(image.height);
  pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = uint32_t(buf[i * 3]) << 16 | uint32_t(buf[i * 3 + 1]) << 8 | buf[i * 3 + 2];
  return true;
}

uint8_t scanCodeForVk(uint8_t vk) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (vk >= 'A' && vk <= 'Z') return letters[vk - 'A'];
  if (vk >= '1' && vk <= '9') return uint8_t(0x02 + vk - '1');
  if (vk == '0') return 0x0B;
  if (vk >= 0x70 && vk <= 0x79) return uint8_t(0x3B + vk - 0x70);  // F1-F10
  switch (vk) {
    case 0x7A:
      return 0x57;  // F11
    case 0x7B:
      return 0x58;  // F12
    case 0x08:
      return 0x0E;  // backspace
    case 0x09:
      return 0x0F;  // tab
    case 0x0D:
      return 0x1C;  // return
    case 0x10:
      return 0x2A;  // shift
    case 0x11:
      return 0x1D;  // control
    case 0x12:
      return 0x38;  // alt
    case 0x14:
      return 0x3A;  // caps lock
    case 0x1B:
      return 0x01;  // escape
    case 0x20:
      return 0x39;  // space
    case 0x21:
      return 0x49;  // page up
    case 0x22:
      return 0x51;  // page down
    case 0x23:
      return 0x4F;  // end
    case 0x24:
      return 0x47;  // home
    case 0x25:
      return 0x4B;  // left
    case 0x26:
      return 0x48;  // up
    case 0x27:
      return 0x4D;  // right
    case 0x28:
      return 0x50;  // down
    case 0x2D:
      return 0x52;  // insert
    case 0x2E:
      return 0x53;  // delete
    case 0x90:
      return 0x45;  // num lock
    case 0xBA:
      return 0x27;  // ;
    case 0xBB:
      return 0x0D;  // =
    case 0xBC:
      return 0x33;  // ,
    case 0xBD:
      return 0x0C;  // -
    case 0xBE:
      return 0x34;  // .
    case 0xBF:
      return 0x35;  // /
    case 0xC0:
      return 0x29;  // `
    case 0xDB:
      return 0x1A;  // [
    case 0xDC:
      return 0x2B;  // backslash
    case 0xDD:
      return 0x1B;  // ]
    case 0xDE:
      return 0x28;  // '
    default:
      return 0;
  }
}

}  // namespace backend::headless
