// The font provider: turns a mapped font request into metrics and glyph images. The drawing
// module owns the mapping of LOGFONTs and face aliases; a provider only renders. Two exist:
// the deterministic metric font inside gdi (tests) and FreeType with fontconfig (backend/freetype).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace backend {

enum class FontFamily : uint8_t { Sans, Serif, Mono };

// What the font mapper asks for: the family decided from the face name and pitch bits,
// the pixel height of the character (without internal leading), weight and style.
struct FontRequest {
  std::string face;  // the face name as the caller gave it (for GetTextFace)
  FontFamily family = FontFamily::Sans;
  int pixelHeight = 13;  // em height in pixels (the ascent plus descent of the cell minus leading)
  int weight = 400;
  bool italic = false;
  bool oem = false;  // OEM character set: bytes map through CP437, else CP1252
};

struct FontMetrics {
  int height = 0;  // cell height = ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  bool fixedPitch = false;
  std::string face;  // the face the provider used
};

// One glyph as an 8-bit coverage mask (0 = none, 255 = full). left/top place the mask
// relative to the pen position on the baseline: x = pen + left, y = baseline - top.
struct Glyph {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<uint8_t> coverage;
};

class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual const FontMetrics& metrics() const = 0;
  virtual int advance(uint8_t ch) = 0;         // pixels, for a character code of the font's code page
  virtual const Glyph& glyph(uint8_t ch) = 0;  // cached by the face
};

class FontProvider {
 public:
  virtual ~FontProvider() = default;
  virtual std::unique_ptr<FontFace> open(const FontRequest& request) = 0;  // null: the caller falls back
  virtual const char* name() const = 0;
};

}  // namespace backend
