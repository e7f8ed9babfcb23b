// FreeType + fontconfig font provider: a private fontconfig configuration over the given
// font folders picks a file per family and style; FreeType sizes it to the requested em
// height and renders monochrome glyphs. Character codes are CP1252 (CP437 for OEM fonts).
#include "platform/backend/freetype/freetype_provider.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>

#include "base/codepage.h"

namespace backend {
namespace {

const char* const kSans[] = {"Liberation Sans", "DejaVu Sans"};
const char* const kSerif[] = {"Liberation Serif", "DejaVu Serif"};
const char* const kMono[] = {"Liberation Mono", "DejaVu Sans Mono"};

class FreeTypeProvider;

// The library is shared by the provider and its faces: a font keeps its face until its next
// use after a provider change, which may come after the provider is gone.
using SharedLibrary = std::shared_ptr<FT_LibraryRec_>;

class FreeTypeFace : public FontFace {
 public:
  FreeTypeFace(SharedLibrary library, FT_Face face, const FontRequest& request)
      : library_(std::move(library)), face_(face), request_(request) {
    int em = request.pixelHeight < 1 ? 1 : request.pixelHeight;
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(em));
    const FT_Size_Metrics& sm = face_->size->metrics;
    metrics_.ascent = int((sm.ascender + 63) >> 6);
    metrics_.descent = int((-sm.descender + 63) >> 6);
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = metrics_.height > em ? metrics_.height - em : 0;
    int lineGap = int(sm.height >> 6) - metrics_.height;
    metrics_.externalLeading = lineGap > 0 ? lineGap : 0;
    metrics_.fixedPitch = FT_IS_FIXED_WIDTH(face_) != 0;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 && face_->units_per_EM)
      metrics_.aveCharWidth =
          int((long(os2->xAvgCharWidth) * em + face_->units_per_EM / 2) / face_->units_per_EM);
    if (metrics_.aveCharWidth <= 0) metrics_.aveCharWidth = advance('x');
    metrics_.maxCharWidth = int(sm.max_advance >> 6);
    metrics_.face = request.face;
  }
  ~FreeTypeFace() override { FT_Done_Face(face_); }  // before library_ lets go of the library

  const FontMetrics& metrics() const override { return metrics_; }

  int advance(uint8_t ch) override { return glyph(ch).advance; }

  const Glyph& glyph(uint8_t ch) override {
    if (cache_[ch]) return *cache_[ch];
    Glyph g;
    char32_t cp = request_.oem ? base::cp437ToUnicode(ch) : base::cp1252ToUnicode(ch).value_or(U'?');
    if (ch >= 32 || request_.oem) {
      FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(cp));
      if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        g.advance = int((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bm = slot->bitmap;
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
        for (int y = 0; y < g.height; ++y)
          for (int x = 0; x < g.width; ++x) {
            const unsigned char* row = bm.buffer + y * bm.pitch;
            bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - (x & 7))) & 1 : row[x] >= 128;
            g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = on ? 255 : 0;
          }
      }
    }
    cache_[ch] = std::make_unique<Glyph>(std::move(g));
    return *cache_[ch];
  }

 private:
  SharedLibrary library_;
  FT_Face face_;
  FontRequest request_;
  FontMetrics metrics_;
  std::unique_ptr<Glyph> cache_[256];
};

class FreeTypeProvider : public FontProvider {
 public:
  bool start(const std::vector<std::string>& dirs) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    library_.reset(library, [](FT_Library l) { FT_Done_FreeType(l); });
    config_ = FcConfigCreate();
    if (!config_) return false;
    // The system's font cache only (Debian keeps it current); no user or home configuration.
    FcConfigParseAndLoadFromMemory(
        config_,
        reinterpret_cast<const FcChar8*>(
            "<?xml version=\"1.0\"?><fontconfig><cachedir>/var/cache/fontconfig</cachedir></fontconfig>"),
        FcFalse);
    for (const std::string& d : dirs)
      FcConfigAppFontAddDir(config_, reinterpret_cast<const FcChar8*>(d.c_str()));
    return !fileFor(FontFamily::Sans, false, false).empty();
  }
  ~FreeTypeProvider() override {
    if (config_) FcConfigDestroy(config_);
  }

  std::unique_ptr<FontFace> open(const FontRequest& request) override {
    std::string file = fileFor(request.family, request.weight >= 600, request.italic);
    if (file.empty()) file = fileFor(FontFamily::Sans, false, false);
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(library_.get(), file.c_str(), 0, &face) != 0) return nullptr;
    return std::make_unique<FreeTypeFace>(library_, face, request);
  }
  const char* name() const override { return "freetype"; }

  // The first candidate family that the folders hold, in the wanted style.
  std::string fileFor(FontFamily family, bool bold, bool italic) {
    auto key = std::make_tuple(family, bold, italic);
    auto it = files_.find(key);
    if (it != files_.end()) return it->second;
    const char* const* names = family == FontFamily::Serif  ? kSerif
                               : family == FontFamily::Mono ? kMono
                                                            : kSans;
    std::string found;
    for (int i = 0; i < 2 && found.empty(); ++i) {
      FcPattern* p = FcPatternCreate();
      FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(names[i]));
      FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
      FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
      FcDefaultSubstitute(p);
      FcResult result;
      FcPattern* match = FcFontMatch(config_, p, &result);
      FcChar8* matchedFamily = nullptr;
      FcChar8* path = nullptr;
      if (match && FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
          FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(names[i])) == 0 &&
          FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        found = reinterpret_cast<const char*>(path);
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(p);
    }
    files_[key] = found;
    return found;
  }

 private:
  SharedLibrary library_;
  FcConfig* config_ = nullptr;
  std::map<std::tuple<FontFamily, bool, bool>, std::string> files_;
};

}  // namespace

std::unique_ptr<FontProvider> createFreeTypeProvider(const std::vector<std::string>& fontDirs) {
  auto p = std::make_unique<FreeTypeProvider>();
  if (!p->start(fontDirs)) return nullptr;
  return p;
}

std::string freeTypeFontFile(FontProvider& provider, FontFamily family, bool bold, bool italic) {
  auto* ft = dynamic_cast<FreeTypeProvider*>(&provider);
  return ft ? ft->fileFor(family, bold, italic) : std::string();
}

}  // namespace backend
