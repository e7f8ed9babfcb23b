// The SDL2 back end: a real window (sized or full-screen desktop) that shows the host
// screen scaled to it through a streaming texture, SDL input mapped to the old virtual-key
// and PC set-1 scan codes with the layout's character attached, cursors, the clipboard,
// and quit requests. wake() and requestQuit() are safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/backend/api/backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;

namespace backend::sdl {

struct KeyCode {
  uint8_t vk = 0;
  uint8_t scan = 0;
  bool extended = false;
};
// The old codes of an SDL key (keycode for the virtual key, scancode for the scan code);
// vk 0 when the key has no counterpart.
KeyCode mapKey(int32_t sdlKeycode, int sdlScancode);
// CP1252 byte of the first character of UTF-8 text (0 when it has none).
uint8_t firstCp1252(const char* utf8);
// Whether SDL's video driver `current` shows a picture to someone. Its "offscreen" and
// "dummy" drivers do not, unless SDL_VIDEODRIVER (`requested`, a comma list, may be null)
// names them: a test or CI asked for exactly that.
bool isDisplayDriver(const char* current, const char* requested);

class SdlBackend final : public Display,
                         public InputSource,
                         public Wake,
                         public Clipboard,
                         public Session,
                         public Bell {
 public:
  // Null (with the reason in *error) when no video driver is available, or only one that
  // is no display (see isDisplayDriver).
  static std::unique_ptr<SdlBackend> open(int width, int height, bool fullscreen, std::string* error);
  ~SdlBackend() override;

  Backend backend();

  int width() const override { return width_; }
  int height() const override { return height_; }
  void present(const uint32_t* pixels, std::span<const Rect> dirty) override;
  void setCursor(int width, int height, std::span<const uint32_t> argb, int hotX, int hotY) override;
  void showCursor(bool visible) override;
  void warpPointer(int x, int y) override;

  InputEvent wait(std::optional<uint32_t> deadlineMs) override;
  bool pending() override;
  bool canBlock() const override { return true; }
  void requestQuit() override;
  void grabKeyboard(bool on) override;

  void wake() override;
  std::optional<std::string> text() override;
  void setText(const std::string& cp1252) override;
  void end(bool restart) override { ended_ = true, restart_ = restart; }
  // A short tone through SDL's audio; where no audio device opens, the window flashes.
  void ring(unsigned type) override;
  bool ended() const { return ended_; }

  // The pixels last shown (read back from the renderer), for the smoke test.
  bool readBack(std::vector<uint32_t>& pixels);
  // The factor the screen is shown at in the window: a whole number, so every host pixel
  // is a square of window pixels (the rest of the window stays black).
  float scale() const;
  SDL_Window* window() const { return window_; }

 private:
  SdlBackend() = default;
  bool translate(const void* sdlEvent, InputEvent& out);

  int width_ = 0, height_ = 0;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* cursor_ = nullptr;
  uint32_t wakeEvent_ = 0;
  uint32_t bellDevice_ = 0;  // SDL_AudioDeviceID of the bell, opened at the first ring
  bool bellTried_ = false;
  bool ended_ = false, restart_ = false;
};

}  // namespace backend::sdl
