// Back-end selection: try SDL2 unless headless was asked for; fall back when allowed.
#include "platform/backend/select/select.h"

#include "platform/backend/headless/headless.h"
#include "platform/backend/sdl/sdl_backend.h"

namespace backend {
namespace {

class SdlOpen final : public OpenBackend {
 public:
  explicit SdlOpen(std::unique_ptr<sdl::SdlBackend> b) : b_(std::move(b)) {}
  Backend backend() override { return b_->backend(); }
  bool headless() const override { return false; }

 private:
  std::unique_ptr<sdl::SdlBackend> b_;
};

class HeadlessOpen final : public OpenBackend {
 public:
  HeadlessOpen(int w, int h) : b_(w, h, nullptr) {}
  Backend backend() override { return b_.backend(); }
  bool headless() const override { return true; }

 private:
  headless::Headless b_;
};

}  // namespace

std::unique_ptr<OpenBackend> openBackend(int width, int height, Choice choice, bool fullscreen, std::string* why) {
  if (choice != Choice::Headless) {
    std::string error;
    if (auto sdl = sdl::SdlBackend::open(width, height, fullscreen, &error)) return std::make_unique<SdlOpen>(std::move(sdl));
    if (why) *why = "no display: " + error;
    if (choice == Choice::Sdl) return nullptr;
  }
  return std::make_unique<HeadlessOpen>(width, height);
}

}  // namespace backend
