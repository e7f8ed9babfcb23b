// The headless back end: an in-memory display that counts presents, an input queue the
// test facade fills, virtual time (an empty wait with a deadline jumps the clock to it),
// an in-memory clipboard, a recorded session end and recorded bell rings. PNG output of a
// framebuffer.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/backend/api/backend.h"

namespace backend::headless {

class Headless final : public Display,
                       public InputSource,
                       public Wake,
                       public Clipboard,
                       public Session,
                       public Bell {
 public:
  // clock may be null (then waits never move time).
  Headless(int width, int height, base::VirtualClock* clock);

  Backend backend();  // pointers to this object's interfaces, ready for install()

  // Display
  int width() const override { return width_; }
  int height() const override { return height_; }
  void present(const uint32_t* pixels, std::span<const Rect> dirty) override;
  void setCursor(int width, int height, std::span<const uint32_t> argb, int hotX, int hotY) override;
  void showCursor(bool visible) override { cursorVisible_ = visible; }

  // InputSource
  InputEvent wait(std::optional<uint32_t> deadlineMs) override;
  bool pending() override;
  bool canBlock() const override { return false; }
  void requestQuit() override;
  void inject(const InputEvent& ev);  // any thread

  // Wake, Clipboard, Session
  void wake() override { woken_ = true; }
  std::optional<std::string> text() override { return clip_; }
  void setText(const std::string& cp1252) override { clip_ = cp1252; }
  void end(bool restart) override { sessionEnds_.push_back(restart); }
  void ring(unsigned type) override { rings_.push_back(type); }

  size_t presents() const { return presents_; }
  const std::vector<Rect>& lastDirty() const { return lastDirty_; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorWidth() const { return cursorW_; }
  bool woken() const { return woken_; }
  const std::vector<bool>& sessionEnds() const { return sessionEnds_; }
  const std::vector<unsigned>& rings() const { return rings_; }  // each MessageBeep's type

 private:
  int width_, height_;
  base::VirtualClock* clock_;
  std::mutex lock_;
  std::deque<InputEvent> queue_;
  size_t presents_ = 0;
  std::vector<Rect> lastDirty_;
  bool cursorVisible_ = true;
  int cursorW_ = 0;
  std::atomic<bool> woken_ = false;  // set from any thread
  std::optional<std::string> clip_;
  std::vector<bool> sessionEnds_;
  std::vector<unsigned> rings_;
};

// Writes 0x00RRGGBB pixels (rows of width, no padding) as an 8-bit RGB PNG.
bool savePng(const uint32_t* pixels, int width, int height, const std::string& path);
// Reads a PNG written by savePng (any 8-bit RGB or RGBA PNG); false on a bad file.
bool loadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);

// PC set-1 scan code of a virtual key on the US layout (0 when there is none).
uint8_t scanCodeForVk(uint8_t vk);

}  // namespace backend::headless
