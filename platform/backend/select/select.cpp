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
  HeadlessOpen(int w, int h) : b_(w, h, nullptr) {}
  Backend backend() override { return b_.backend(); }
  bool headless() const override { return true; }
  FontProvider* fonts() override { return nullptr; }

 private:
  headless::Headless b_;
};

}  // namespace

std::unique_ptr<OpenBackend> openBackend(int width, int height, Choice choice, bool fullscreen,
                                         std::string* why, bool hostFonts) {
  if (choice != Choice::Headless) {
    std::string error;
    if (auto sdl = sdl::SdlBackend::open(width, height, fullscreen, &error)) {
      std::unique_ptr<FontProvider> fonts;
      if (hostFonts) {
        fonts = createFreeTypeProvider();
        if (!fonts && why) *why = "no fonts for FreeType in /usr/share/fonts: metric font";
      }
      return std::make_unique<SdlOpen>(std::move(sdl), std::move(fonts));
    }
    if (why) *why = "no display: " + error;
    if (choice == Choice::Sdl) return nullptr;
  }
  return std::make_unique<HeadlessOpen>(width, height);
}

}  // namespace backend
