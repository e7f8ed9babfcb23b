// The SDL2 back end: window and texture, event translation, cursors and clipboard.
#include "platform/backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/codepage.h"

namespace backend::sdl {

KeyCode mapKey(int32_t sym, int sc) {
  KeyCode k;
  // Scan codes of the PC keyboard, set 1, by physical key.
  struct ScanRow {
    int sdl;
    uint8_t scan;
    bool ext;
  };
  static const ScanRow scans[] = {
      {SDL_SCANCODE_ESCAPE, 0x01, false},
      {SDL_SCANCODE_1, 0x02, false},
      {SDL_SCANCODE_2, 0x03, false},
      {SDL_SCANCODE_3, 0x04, false},
      {SDL_SCANCODE_4, 0x05, false},
      {SDL_SCANCODE_5, 0x06, false},
      {SDL_SCANCODE_6, 0x07, false},
      {SDL_SCANCODE_7, 0x08, false},
      {SDL_SCANCODE_8, 0x09, false},
      {SDL_SCANCODE_9, 0x0A, false},
      {SDL_SCANCODE_0, 0x0B, false},
      {SDL_SCANCODE_MINUS, 0x0C, false},
      {SDL_SCANCODE_EQUALS, 0x0D, false},
      {SDL_SCANCODE_BACKSPACE, 0x0E, false},
      {SDL_SCANCODE_TAB, 0x0F, false},
      {SDL_SCANCODE_Q, 0x10, false},
      {SDL_SCANCODE_W, 0x11, false},
      {SDL_SCANCODE_E, 0x12, false},
      {SDL_SCANCODE_R, 0x13, false},
      {SDL_SCANCODE_T, 0x14, false},
      {SDL_SCANCODE_Y, 0x15, false},
      {SDL_SCANCODE_U, 0x16, false},
      {SDL_SCANCODE_I, 0x17, false},
      {SDL_SCANCODE_O, 0x18, false},
      {SDL_SCANCODE_P, 0x19, false},
      {SDL_SCANCODE_LEFTBRACKET, 0x1A, false},
      {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false},
      {SDL_SCANCODE_RETURN, 0x1C, false},
      {SDL_SCANCODE_LCTRL, 0x1D, false},
      {SDL_SCANCODE_A, 0x1E, false},
      {SDL_SCANCODE_S, 0x1F, false},
      {SDL_SCANCODE_D, 0x20, false},
      {SDL_SCANCODE_F, 0x21, false},
      {SDL_SCANCODE_G, 0x22, false},
      {SDL_SCANCODE_H, 0x23, false},
      {SDL_SCANCODE_J, 0x24, false},
      {SDL_SCANCODE_K, 0x25, false},
      {SDL_SCANCODE_L, 0x26, false},
      {SDL_SCANCODE_SEMICOLON, 0x27, false},
      {SDL_SCANCODE_APOSTROPHE, 0x28, false},
      {SDL_SCANCODE_GRAVE, 0x29, false},
      {SDL_SCANCODE_LSHIFT, 0x2A, false},
      {SDL_SCANCODE_BACKSLASH, 0x2B, false},
      {SDL_SCANCODE_Z, 0x2C, false},
      {SDL_SCANCODE_X, 0x2D, false},
      {SDL_SCANCODE_C, 0x2E, false},
      {SDL_SCANCODE_V, 0x2F, false},
      {SDL_SCANCODE_B, 0x30, false},
      {SDL_SCANCODE_N, 0x31, false},
      {SDL_SCANCODE_M, 0x32, false},
      {SDL_SCANCODE_COMMA, 0x33, false},
      {SDL_SCANCODE_PERIOD, 0x34, false},
      {SDL_SCANCODE_SLASH, 0x35, false},
      {SDL_SCANCODE_RSHIFT, 0x36, false},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37, false},
      {SDL_SCANCODE_LALT, 0x38, false},
      {SDL_SCANCODE_SPACE, 0x39, false},
      {SDL_SCANCODE_CAPSLOCK, 0x3A, false},
      {SDL_SCANCODE_F1, 0x3B, false},
      {SDL_SCANCODE_F2, 0x3C, false},
      {SDL_SCANCODE_F3, 0x3D, false},
      {SDL_SCANCODE_F4, 0x3E, false},
      {SDL_SCANCODE_F5, 0x3F, false},
      {SDL_SCANCODE_F6, 0x40, false},
      {SDL_SCANCODE_F7, 0x41, false},
      {SDL_SCANCODE_F8, 0x42, false},
      {SDL_SCANCODE_F9, 0x43, false},
      {SDL_SCANCODE_F10, 0x44, false},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false},
      {SDL_SCANCODE_SCROLLLOCK, 0x46, false},
      {SDL_SCANCODE_KP_7, 0x47, false},
      {SDL_SCANCODE_KP_8, 0x48, false},
      {SDL_SCANCODE_KP_9, 0x49, false},
      {SDL_SCANCODE_KP_MINUS, 0x4A, false},
      {SDL_SCANCODE_KP_4, 0x4B, false},
      {SDL_SCANCODE_KP_5, 0x4C, false},
      {SDL_SCANCODE_KP_6, 0x4D, false},
      {SDL_SCANCODE_KP_PLUS, 0x4E, false},
      {SDL_SCANCODE_KP_1, 0x4F, false},
      {SDL_SCANCODE_KP_2, 0x50, false},
      {SDL_SCANCODE_KP_3, 0x51, false},
      {SDL_SCANCODE_KP_0, 0x52, false},
      {SDL_SCANCODE_KP_PERIOD, 0x53, false},
      {SDL_SCANCODE_F11, 0x57, false},
      {SDL_SCANCODE_F12, 0x58, false},
      {SDL_SCANCODE_KP_ENTER, 0x1C, true},
      {SDL_SCANCODE_RCTRL, 0x1D, true},
      {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
      {SDL_SCANCODE_RALT, 0x38, true},
      {SDL_SCANCODE_HOME, 0x47, true},
      {SDL_SCANCODE_UP, 0x48, true},
      {SDL_SCANCODE_PAGEUP, 0x49, true},
      {SDL_SCANCODE_LEFT, 0x4B, true},
      {SDL_SCANCODE_RIGHT, 0x4D, true},
      {SDL_SCANCODE_END, 0x4F, true},
      {SDL_SCANCODE_DOWN, 0x50, true},
      {SDL_SCANCODE_PAGEDOWN, 0x51, true},
      {SDL_SCANCODE_INSERT, 0x52, true},
      {SDL_SCANCODE_DELETE, 0x53, true},
      {SDL_SCANCODE_PRINTSCREEN, 0x37, true},
  };
  for (const ScanRow& r : scans)
    if (r.sdl == sc) {
      k.scan = r.scan;
      k.extended = r.ext;
      break;
    }
  // Virtual keys by keycode, so letters follow the layout.
  if (sym >= 'a' && sym <= 'z')
    k.vk = uint8_t(sym - 32);
  else if (sym >= '0' && sym <= '9')
    k.vk = uint8_t(sym);
  else if (sym >= SDLK_F1 && sym <= SDLK_F12)
    k.vk = uint8_t(0x70 + (sym - SDLK_F1));
  else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    k.vk = uint8_t(0x61 + (sym - SDLK_KP_1));
  else {
    struct VkRow {
      int32_t sym;
      uint8_t vk;
    };
    static const VkRow vks[] = {
        {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},          {SDLK_RETURN, 0x0D},
        {SDLK_KP_ENTER, 0x0D},     {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},
        {SDLK_LCTRL, 0x11},        {SDLK_RCTRL, 0x11},        {SDLK_LALT, 0x12},
        {SDLK_RALT, 0x12},         {SDLK_PAUSE, 0x13},        {SDLK_CAPSLOCK, 0x14},
        {SDLK_ESCAPE, 0x1B},       {SDLK_SPACE, 0x20},        {SDLK_PAGEUP, 0x21},
        {SDLK_PAGEDOWN, 0x22},     {SDLK_END, 0x23},          {SDLK_HOME, 0x24},
        {SDLK_LEFT, 0x25},         {SDLK_UP, 0x26},           {SDLK_RIGHT, 0x27},
        {SDLK_DOWN, 0x28},         {SDLK_PRINTSCREEN, 0x2C},  {SDLK_INSERT, 0x2D},
        {SDLK_DELETE, 0x2E},       {SDLK_KP_0, 0x60},         {SDLK_KP_MULTIPLY, 0x6A},
        {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},     {SDLK_KP_PERIOD, 0x6E},
        {SDLK_KP_DIVIDE, 0x6F},    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
        {SDLK_SEMICOLON, 0xBA},    {SDLK_EQUALS, 0xBB},       {SDLK_COMMA, 0xBC},
        {SDLK_MINUS, 0xBD},        {SDLK_PERIOD, 0xBE},       {SDLK_SLASH, 0xBF},
        {SDLK_BACKQUOTE, 0xC0},    {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},
        {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
    };
    for (const VkRow& r : vks)
      if (r.sym == sym) {
        k.vk = r.vk;
        break;
      }
  }
  return k;
}

uint8_t firstCp1252(const char* s) {
  if (!s || !*s) return 0;
  auto u = reinterpret_cast<const unsigned char*>(s);
  char32_t cp;
  if (u[0] < 0x80)
    cp = u[0];
  else if ((u[0] & 0xE0) == 0xC0 && u[1])
    cp = char32_t((u[0] & 0x1F) << 6 | (u[1] & 0x3F));
  else if ((u[0] & 0xF0) == 0xE0 && u[1] && u[2])
    cp = char32_t((u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F));
  else
    return 0;
  return base::unicodeToCp1252(cp).value_or(0);
}

bool isDisplayDriver(const char* current, const char* requested) {
  if (!current) return false;
  if (strcasecmp(current, "offscreen") != 0 && strcasecmp(current, "dummy") != 0) return true;
  std::string asked = requested ? requested : "";
  size_t start = 0;
  while (start <= asked.size()) {
    size_t end = asked.find(',', start);
    if (end == std::string::npos) end = asked.size();
    if (strcasecmp(asked.substr(start, end - start).c_str(), current) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::unique_ptr<SdlBackend> SdlBackend::open(int width, int height, bool fullscreen, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL picks its offscreen driver by itself: a window there is seen by
  // nobody, and a program would wait on it for ever.
  if (const char* driver = SDL_GetCurrentVideoDriver();
      !isDisplayDriver(driver, std::getenv("SDL_VIDEODRIVER"))) {
    if (error)
      *error = std::string("SDL has only its ") + (driver ? driver : "unknown") +
               " video driver, which shows nothing (set SDL_VIDEODRIVER to use it anyway)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  std::unique_ptr<SdlBackend> b(new SdlBackend);
  b->width_ = width;
  b->height_ = height;
  Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  b->window_ =
      SDL_CreateWindow("Corvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (b->window_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, 0);
  if (b->window_ && !b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
  if (b->renderer_) {
    SDL_RenderSetLogicalSize(b->renderer_, width, height);  // scales the host screen and the mouse
    SDL_RenderSetIntegerScale(b->renderer_, SDL_TRUE);      // by whole multiples: no uneven pixels
    b->texture_ =
        SDL_CreateTexture(b->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  }
  if (!b->texture_) {
    if (error) *error = SDL_GetError();
    return nullptr;  // the destructor releases what was made
  }
  b->wakeEvent_ = SDL_RegisterEvents(1);
  SDL_StartTextInput();
  return b;
}

SdlBackend::~SdlBackend() {
  if (bellDevice_) {
    SDL_CloseAudioDevice(bellDevice_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (cursor_) SDL_FreeCursor(cursor_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Backend SdlBackend::backend() {
  return backendOf(this);
}

void SdlBackend::ring(unsigned type) {
  (void)type;  // every kind of beep sounds alike, as on a machine without a sound driver
  constexpr int kRate = 22050;
  if (!bellTried_) {
    bellTried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = kRate;
      want.format = AUDIO_U8;
      want.channels = 1;
      want.samples = 512;
      bellDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // queued, no callback
      if (bellDevice_)
        SDL_PauseAudioDevice(bellDevice_, 0);
      else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  if (!bellDevice_) {
    if (window_) SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
    return;
  }
  if (SDL_GetQueuedAudioSize(bellDevice_) > 0) return;  // the last beep still sounds
  // A tenth of a second of an 880 Hz square wave: the old speaker's beep.
  std::vector<uint8_t> tone(kRate / 10);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i * 880 * 2 / kRate) % 2 ? 0xA0 : 0x60;
  SDL_QueueAudio(bellDevice_, tone.data(), uint32_t(tone.size()));
}

float SdlBackend::scale() const {
  float x = 0, y = 0;
  SDL_RenderGetScale(renderer_, &x, &y);
  return x;
}

void SdlBackend::present(const uint32_t* pixels, std::span<const Rect> dirty) {
  for (const Rect& r : dirty) {
    Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width_), std::min(r.bottom, height_)};
    if (c.right <= c.left || c.bottom <= c.top) continue;
    SDL_Rect sr{c.left, c.top, c.right - c.left, c.bottom - c.top};
    SDL_UpdateTexture(texture_, &sr, pixels + size_t(c.top) * size_t(width_) + size_t(c.left), width_ * 4);
  }
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlBackend::setCursor(int width, int height, std::span<const uint32_t> argb, int hotX, int hotY) {
  SDL_Cursor* next = nullptr;
  if (width > 0 && height > 0 && argb.size() >= size_t(width) * size_t(height)) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
      next = SDL_CreateColorCursor(s, hotX, hotY);
      SDL_FreeSurface(s);
    }
  }
  if (!next) next = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  SDL_SetCursor(next);
  if (cursor_) SDL_FreeCursor(cursor_);
  cursor_ = next;
}

void SdlBackend::showCursor(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::warpPointer(int x, int y) {
  // Logical to window coordinates.
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ww > 0 && wh > 0) SDL_WarpMouseInWindow(window_, x * ww / width_, y * wh / height_);
}

bool SdlBackend::translate(const void* raw, InputEvent& out) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(raw);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyCode k = mapKey(e.key.keysym.sym, e.key.keysym.scancode);
      if (!k.vk) return false;
      out.kind = EventKind::Key;
      out.vk = k.vk;
      out.scan = k.scan;
      out.extended = k.extended;
      out.down = e.type == SDL_KEYDOWN;
      out.repeat = e.key.repeat != 0;
      if (out.down) {    // the layout's character comes as a text event right behind the key
        SDL_Event next;  // only there: a later key's text must not go to a key without one (Shift)
        SDL_PumpEvents();
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT &&
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
          out.ch = firstCp1252(next.text.text);
      }
      return true;
    }
    case SDL_MOUSEMOTION:
      out.kind = EventKind::MouseMove;
      out.x = e.motion.x;
      out.y = e.motion.y;
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out.kind = EventKind::MouseButton;
      out.x = e.button.x;
      out.y = e.button.y;
      out.down = e.type == SDL_MOUSEBUTTONDOWN;
      out.button = e.button.button == SDL_BUTTON_LEFT    ? MouseButton::Left
                   : e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                                                         : MouseButton::Middle;
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        out.kind = EventKind::FocusLost;
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        SDL_RenderClear(renderer_);  // show the last picture again, scaled to the new size
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
      }
      return false;
    case SDL_DROPFILE:
      out.kind = EventKind::DropFiles;
      SDL_GetMouseState(&out.x, &out.y);
      out.files.emplace_back(e.drop.file);
      SDL_free(e.drop.file);
      return true;
    case SDL_QUIT:
      out.kind = EventKind::Quit;
      return true;
    default:
      return false;
  }
}

InputEvent SdlBackend::wait(std::optional<uint32_t> deadlineMs) {
  InputEvent out;
  SDL_Event e;
  for (;;) {
    int got;
    if (deadlineMs) {
      int32_t left = int32_t(*deadlineMs - base::tickCount());
      got = left <= 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, left);
    } else {
      got = SDL_WaitEvent(&e);
    }
    if (!got) {  // SDL's timeout runs on its own clock: wait on until the tick passes the deadline
      if (!deadlineMs || int32_t(*deadlineMs - base::tickCount()) <= 0) return out;
      continue;
    }
    if (e.type == wakeEvent_) return out;
    if (translate(&e, out)) return out;
    if (!deadlineMs && !SDL_PollEvent(nullptr)) continue;
    if (deadlineMs && int32_t(*deadlineMs - base::tickCount()) <= 0) return out;
  }
}

bool SdlBackend::pending() {
  SDL_PumpEvents();
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void SdlBackend::grabKeyboard(bool on) {
  if (window_) SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::requestQuit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void SdlBackend::wake() {
  SDL_Event e{};
  e.type = wakeEvent_;
  SDL_PushEvent(&e);
}

std::optional<std::string> SdlBackend::text() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* utf8 = SDL_GetClipboardText();
  std::string out;
  for (const char* p = utf8; p && *p;) {
    auto u = static_cast<unsigned char>(*p);
    int len = u < 0x80 ? 1 : (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : 4;
    len = int(strnlen(p, size_t(len)));  // a sequence cut short by the end of the text
    std::string one(p, size_t(len));
    uint8_t c = firstCp1252(one.c_str());
    out.push_back(char(c ? c : '?'));
    for (int i = 0; i < len && *p; ++i) ++p;
  }
  SDL_free(utf8);
  return out;
}

void SdlBackend::setText(const std::string& cp1252) {
  std::string utf8;
  for (unsigned char c : cp1252) {
    char32_t cp = base::cp1252ToUnicode(c).value_or(U'?');
    if (cp < 0x80)
      utf8.push_back(char(cp));
    else if (cp < 0x800)
      utf8 += {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
    else
      utf8 += {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
  }
  SDL_SetClipboardText(utf8.c_str());
}

bool SdlBackend::readBack(std::vector<uint32_t>& pixels) {
  pixels.assign(size_t(width_) * size_t(height_), 0);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width_ * 4) == 0;
}

}  // namespace backend::sdl
