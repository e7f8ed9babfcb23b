// Choosing the screen back end at start-up: SDL2 when a video driver is there (or asked
// for), headless otherwise, and the fonts it draws with. The program's main opens one,
// installs it and hands its font provider to the drawing module.
#pragma once

#include <memory>
#include <string>

#include "platform/backend/api/backend.h"
#include "platform/backend/api/font_provider.h"

namespace backend {

enum class Choice { Auto, Sdl, Headless };

class OpenBackend {
 public:
  virtual ~OpenBackend() = default;
  virtual Backend backend() = 0;
  virtual bool headless() const = 0;
  // The provider to draw text with (FreeType with Debian's fonts), or null for the metric font.
  virtual FontProvider* fonts() = 0;
};

// Opens a screen of width x height host pixels. Choice::Sdl fails (null, reason in *why)
// without a video driver that is a display; Choice::Auto falls back to headless and says
// why in *why. With hostFonts (the host file's [fonts] mode = host) either back end draws
// text with FreeType, so a headless picture shows real text; both keep the metric font when
// FreeType finds no fonts (said in *why).
std::unique_ptr<OpenBackend> openBackend(int width, int height, Choice choice, bool fullscreen,
                                         std::string* why, bool hostFonts = false);

// What a program that fell back to headless says when it has no picture to write (it then
// exits non-zero instead of running where nobody sees it).
const char* headlessHint();

}  // namespace backend
