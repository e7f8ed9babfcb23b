// The font mapper (LOGFONT -> request: face aliases, pitch and family bits, height rules)
// and the metric font: a synthetic family whose metrics are a fixed function of the em
// height, weight and pitch, with box glyphs, so every layout test is stable across machines.
#include "platform/gdi/fonts.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace w16;

namespace gdi {
namespace {

std::string lower(const char* s) {
  std::string r;
  for (; s && *s; ++s) r += char(std::tolower(static_cast<unsigned char>(*s)));
  return r;
}

struct Alias {
  const char* face;
  backend::FontFamily family;
};
// Old face names and the family that stands for them.
constexpr Alias kAliases[] = {
    {"ms sans serif", backend::FontFamily::Sans},    {"helv", backend::FontFamily::Sans},
    {"helvetica", backend::FontFamily::Sans},        {"arial", backend::FontFamily::Sans},
    {"system", backend::FontFamily::Sans},           {"small fonts", backend::FontFamily::Sans},
    {"times new roman", backend::FontFamily::Serif}, {"tms rmn", backend::FontFamily::Serif},
    {"times", backend::FontFamily::Serif},           {"ms serif", backend::FontFamily::Serif},
    {"courier", backend::FontFamily::Mono},          {"courier new", backend::FontFamily::Mono},
    {"terminal", backend::FontFamily::Mono},         {"fixedsys", backend::FontFamily::Mono},
};

std::map<std::string, backend::FontFamily>& hostAliases() {
  static std::map<std::string, backend::FontFamily> aliases;
  return aliases;
}

backend::FontProvider* g_provider = nullptr;
unsigned g_generation = 1;

class MetricFace : public backend::FontFace {
 public:
  explicit MetricFace(const backend::FontRequest& request) : request_(request) {
    int em = request.pixelHeight < 1 ? 1 : request.pixelHeight;
    metrics_.internalLeading = metricInternalLeading(em);
    metrics_.height = em + metrics_.internalLeading;
    metrics_.ascent = (metrics_.height * 8 + 5) / 10;
    metrics_.descent = metrics_.height - metrics_.ascent;
    metrics_.externalLeading = 0;
    metrics_.fixedPitch = request.family == backend::FontFamily::Mono;
    if (request.oem)
      average_ = (em * 8) / 10;
    else if (metrics_.fixedPitch)
      average_ = (em * 6 + 5) / 10;
    else
      average_ = (em * 55 + 50) / 100;
    if (average_ < 2) average_ = 2;
    metrics_.aveCharWidth = average_;
    metrics_.maxCharWidth = metrics_.fixedPitch ? average_ : (average_ * 3) / 2;
    metrics_.face = request.face;
  }
  const backend::FontMetrics& metrics() const override { return metrics_; }
  int advance(uint8_t ch) override {
    if (ch < 32 && !request_.oem) return 0;  // the OEM set has symbols there (tmFirstChar 1)
    if (metrics_.fixedPitch) return average_;
    // Width classes: narrow and wide letters balance, so the 52 letters average exactly.
    if (std::strchr("ijlI.,:;'!|", ch)) return (average_ + 1) / 2;
    if (std::strchr("mwMW@", ch)) return (average_ * 3) / 2;
    return average_;
  }
  const backend::Glyph& glyph(uint8_t ch) override {
    if (cache_[ch]) return *cache_[ch];
    backend::Glyph g;
    g.advance = advance(ch);
    // Blanks: the space, and the no-break space of each code page (0xA0 in CP1252, 0xFF in CP437).
    bool blank = request_.oem ? (ch == 0 || ch == 32 || ch == 0xFF) : (ch <= 32 || ch == 0xA0);
    if (!blank) {  // a filled box from the top of the character to the baseline
      g.width = g.advance > 1 ? g.advance - 1 : 1;
      g.top = metrics_.ascent - metrics_.internalLeading;
      g.height = g.top;
      g.left = 0;
      g.coverage.assign(size_t(g.width) * size_t(g.height), 255);
    }
    cache_[ch] = std::make_unique<backend::Glyph>(std::move(g));
    return *cache_[ch];
  }

 private:
  backend::FontRequest request_;
  backend::FontMetrics metrics_;
  int average_ = 0;
  std::unique_ptr<backend::Glyph> cache_[256];
};

class MetricProvider : public backend::FontProvider {
 public:
  std::unique_ptr<backend::FontFace> open(const backend::FontRequest& request) override {
    return std::make_unique<MetricFace>(request);
  }
  const char* name() const override { return "metric"; }
};

}  // namespace

int metricInternalLeading(int emHeight) {
  return emHeight / 5;
}

int metricEmForCellHeight(int cellHeight) {
  int em = 1;
  while (em + 1 + metricInternalLeading(em + 1) <= cellHeight) ++em;
  return em;
}

backend::FontRequest mapLogFont(const LOGFONT& font) {
  backend::FontRequest r;
  r.face = font.lfFaceName;
  std::string face = lower(font.lfFaceName);
  bool known = false;
  for (const Alias& a : kAliases)
    if (face == a.face) {
      r.family = a.family;
      known = true;
    }
  if (auto it = hostAliases().find(face); it != hostAliases().end()) {
    r.family = it->second;
    known = true;
  }
  if (!known) {
    if ((font.lfPitchAndFamily & 3) == FIXED_PITCH || (font.lfPitchAndFamily & 0xF0) == FF_MODERN)
      r.family = backend::FontFamily::Mono;
    else if ((font.lfPitchAndFamily & 0xF0) == FF_ROMAN)
      r.family = backend::FontFamily::Serif;
    else
      r.family = backend::FontFamily::Sans;
  }
  bool system = face == "system";
  r.oem = font.lfCharSet == OEM_CHARSET || face == "terminal";
  if (r.oem) r.family = backend::FontFamily::Mono;
  if (font.lfHeight < 0)
    r.pixelHeight = -font.lfHeight;
  else if (font.lfHeight > 0)
    r.pixelHeight = metricEmForCellHeight(font.lfHeight);
  else
    r.pixelHeight = system ? metricEmForCellHeight(16) : 11;
  // Glyph images grow with the square of the height: beyond a screen's height nothing is gained.
  constexpr int kMaxPixelHeight = 1024;
  if (r.pixelHeight > kMaxPixelHeight) r.pixelHeight = kMaxPixelHeight;
  r.weight = font.lfWeight >= 600 || (system && font.lfWeight == 0) ? 700 : 400;
  r.italic = font.lfItalic != 0;
  return r;
}

void setFaceAlias(const std::string& face, backend::FontFamily family) {
  hostAliases()[lower(face.c_str())] = family;
}
void clearFaceAliases() {
  hostAliases().clear();
}

std::string setFaceAliases(const std::vector<std::pair<std::string, std::string>>& aliases) {
  std::map<std::string, backend::FontFamily> parsed;
  for (const auto& [face, value] : aliases) {
    // A family kind, or a host family name (the host file's form: "Liberation Sans"),
    // which names the kind it belongs to.
    std::string v = lower(value.c_str());
    auto has = [&](const char* word) { return v.find(word) != std::string::npos; };
    if (v == "sans")
      parsed[lower(face.c_str())] = backend::FontFamily::Sans;
    else if (v == "serif")
      parsed[lower(face.c_str())] = backend::FontFamily::Serif;
    else if (v == "mono" || has("mono") || has("courier"))
      parsed[lower(face.c_str())] = backend::FontFamily::Mono;
    else if (has("serif") && !has("sans"))
      parsed[lower(face.c_str())] = backend::FontFamily::Serif;
    else if (has("sans"))
      parsed[lower(face.c_str())] = backend::FontFamily::Sans;
    else
      return "font alias " + face + " names '" + value + "', not sans, serif, mono or a family of those";
  }
  hostAliases() = std::move(parsed);
  return "";
}

void setFontProvider(backend::FontProvider* provider) {
  g_provider = provider;
  ++g_generation;
}

unsigned fontProviderGeneration() {
  return g_generation;
}

backend::FontProvider& metricFontProvider() {
  static MetricProvider provider;
  return provider;
}

backend::FontProvider& fontProvider() {
  return g_provider ? *g_provider : metricFontProvider();
}

}  // namespace gdi
