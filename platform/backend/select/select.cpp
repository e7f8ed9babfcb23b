// Back-end selection: try SDL2 unless headless was asked for; fall back when allowed.
#include "platform/backend/select/select.h"

#include "platform/backend/freetype/freetype_provider.h"
#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_backend.h"

namespace backend {
namespace {

class SdlOpen final : public OpenBackend {
 public:
  SdlOpen(std::unique_ptr<sdl::SdlBackend> b, std::unique_ptr<FontProvider> fonts)
      : b_(std::move(b)), fonts_(std::move(fonts)) {}
  Backend backend() override { return b_->backend(); }
  bool headless() const override { return false; }
  FontProvider* fonts() override { return fonts_.get(); }

 private:
  std::unique_ptr<sdl::SdlBackend> b_;
  std::unique_ptr<FontProvider> fonts_;
};

class HeadlessOpen final : public OpenBackend {
 public:
  HeadlessOpen(int w, int h, std::unique_ptr<FontProvider> fonts)
      : b_(w, h, nullptr), fonts_(std::move(fonts)) {}
  Backend backend() override { return b_.backend(); }
  bool headless() const override { return true; }
  FontProvider* fonts() override { return fonts_.get(); }

 private:
  headless::Headless b_;
  std::unique_ptr<FontProvider> fonts_;
};

std::unique_ptr<FontProvider> hostFontProvider(bool hostFonts, std::string* why) {
  if (!hostFonts) return nullptr;
  auto fonts = createFreeTypeProvider();
  if (!fonts && why) *why = "no fonts for FreeType in /usr/share/fonts: metric font";
  return fonts;
}

}  // namespace

std::unique_ptr<OpenBackend> openBackend(int width, int height, Choice choice, bool fullscreen,
                                         std::string* why, bool hostFonts) {
  if (choice != Choice::Headless) {
    std::string error;
    if (auto sdl = sdl::SdlBackend::open(width, height, fullscreen, &error))
      return std::make_unique<SdlOpen>(std::move(sdl), hostFontProvider(hostFonts, why));
    if (why) *why = "no display: " + error;
    if (choice == Choice::Sdl) return nullptr;
  }
  std::string fontWhy;
  auto fonts = hostFontProvider(hostFonts, &fontWhy);
  if (why && !fontWhy.empty()) *why += (why->empty() ? "" : "; ") + fontWhy;
  return std::make_unique<HeadlessOpen>(width, height, std::move(fonts));
}

const char* headlessHint() {
  return "nothing is shown without a display: run with --png FILE to write the screen to a picture, "
         "or on a desktop (DISPLAY or WAYLAND_DISPLAY set)";
}

}  // namespace backend
