// Choosing the screen back end at start-up: SDL2 when a video driver is there (or asked
// for), headless otherwise. The program's main opens one and installs it.
#pragma once

#include <memory>
#include <string>

#include "platform/backend/api/backend.h"

namespace backend {

enum class Choice { Auto, Sdl, Headless };

class OpenBackend {
 public:
  virtual ~OpenBackend() = default;
  virtual Backend backend() = 0;
  virtual bool headless() const = 0;
};

// Opens a screen of width x height host pixels. Choice::Sdl fails (null, reason in *why)
// without a video driver; Choice::Auto falls back to headless and says why in *why.
std::unique_ptr<OpenBackend> openBackend(int width, int height, Choice choice, bool fullscreen, std::string* why);

}  // namespace backend
