// The .pxa pixel-art format: a header (kind, size, hot spot), a palette of up to 16 colours
// plus "transparent" and "invert" (icons and cursors only), then one line per row.
//
//   // comment
//   pxa 1
//   kind cursor            (icon | cursor | bitmap)
//   size 32 32
//   hotspot 0 0            (optional)
//   palette
//   . transparent
//   X black                (a name of the 16 VGA colours, or #RRGGBB)
//   pixels
//   X...............
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "platform/res/rcc/rcc.h"

namespace rcc {
namespace {

struct Colour {
  bool transparent = false;
  bool invert = false;
  uint32_t rgb = 0;  // 0x00RRGGBB
};

const std::map<std::string, uint32_t>& namedColours() {
  static const std::map<std::string, uint32_t> m = {
      {"black", 0x000000},  {"maroon", 0x800000}, {"green", 0x008000},   {"olive", 0x808000},
      {"navy", 0x000080},   {"purple", 0x800080}, {"teal", 0x008080},    {"silver", 0xC0C0C0},
      {"gray", 0x808080},   {"grey", 0x808080},   {"red", 0xFF0000},     {"lime", 0x00FF00},
      {"yellow", 0xFFFF00}, {"blue", 0x0000FF},   {"fuchsia", 0xFF00FF}, {"aqua", 0x00FFFF},
      {"white", 0xFFFFFF},
  };
  return m;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

bool parseInt(const std::string& s, int& out) {
  if (s.empty() || s.size() > 5) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

base::ErrorOr<res::ImageData> parsePxa(const std::string& text, const std::string& fileName) {
  std::vector<std::string> lines;
  {
    std::string cur;
    for (char c : text) {
      if (c == '\n') {
        if (!cur.empty() && cur.back() == '\r') cur.pop_back();
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) lines.push_back(cur);
  }
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    return base::makeError(lineNo, fileName + "(" + std::to_string(lineNo) + "): " + what);
  };
  res::ImageData image;
  bool haveKind = false, haveSize = false, sawMagic = false;
  std::map<char, Colour> palette;
  int colours = 0;
  enum class Section { Header, Palette, Pixels } section = Section::Header;
  int row = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    lineNo = int(i) + 1;
    const std::string& line = lines[i];
    if (section != Section::Pixels) {
      std::vector<std::string> w = words(line);
      if (w.empty() || w[0].rfind("//", 0) == 0) continue;
      if (section == Section::Palette && w[0] == "pixels" && w.size() == 1) {
        section = Section::Pixels;
        continue;
      }
      if (section == Section::Palette) {
        if (w[0].size() != 1 || w.size() != 2) return fail("a palette line is a character and a colour");
        char key = w[0][0];
        if (palette.count(key)) return fail(std::string("palette character '") + key + "' is defined twice");
        Colour c;
        std::string v = w[1];
        for (char& ch : v) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (v == "transparent")
          c.transparent = true;
        else if (v == "invert")
          c.invert = true;
        else if (v.size() == 7 && v[0] == '#') {
          for (size_t k = 1; k < 7; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(v[k]))) return fail("bad colour \"" + w[1] + "\"");
          c.rgb = uint32_t(std::stoul(v.substr(1), nullptr, 16));
        } else if (namedColours().count(v)) {
          c.rgb = namedColours().at(v);
        } else {
          return fail("unknown colour \"" + w[1] + "\"");
        }
        if ((c.transparent || c.invert) && image.kind == res::ResType::Bitmap)
          return fail("a bitmap has no transparent or inverting pixels");
        if (!c.transparent && !c.invert && ++colours > 16) return fail("more than 16 colours");
        palette[key] = c;
        continue;
      }
      if (w[0] == "pxa") {
        if (w.size() != 2 || w[1] != "1") return fail("unknown pxa version");
        sawMagic = true;
      } else if (!sawMagic) {
        return fail("the file does not start with \"pxa 1\"");
      } else if (w[0] == "kind" && w.size() == 2) {
        if (w[1] == "icon")
          image.kind = res::ResType::Icon;
        else if (w[1] == "cursor")
          image.kind = res::ResType::Cursor;
        else if (w[1] == "bitmap")
          image.kind = res::ResType::Bitmap;
        else
          return fail("unknown kind \"" + w[1] + "\"");
        haveKind = true;
      } else if (w[0] == "size" && w.size() == 3) {
        if (!parseInt(w[1], image.width) || !parseInt(w[2], image.height) || image.width < 1 ||
            image.height < 1 || size_t(image.width) > res::kMaxImageSide ||
            size_t(image.height) > res::kMaxImageSide)
          return fail("bad size");
        haveSize = true;
      } else if (w[0] == "hotspot" && w.size() == 3) {
        if (!parseInt(w[1], image.hotX) || !parseInt(w[2], image.hotY)) return fail("bad hot spot");
      } else if (w[0] == "palette" && w.size() == 1) {
        if (!haveKind || !haveSize) return fail("kind and size come before the palette");
        section = Section::Palette;
      } else if (w[0] == "pixels" && w.size() == 1) {
        return fail("pixels come after the palette");
      } else {
        return fail("unknown line \"" + line + "\"");
      }
      continue;
    }
    // Pixel rows.
    if (row >= image.height) {
      if (words(line).empty()) continue;
      return fail("more rows than the size says");
    }
    if (int(line.size()) != image.width)
      return fail("row " + std::to_string(row + 1) + " has " + std::to_string(line.size()) + " pixels, not " +
                  std::to_string(image.width));
    for (int x = 0; x < image.width; ++x) {
      auto it = palette.find(line[size_t(x)]);
      if (it == palette.end())
        return fail(std::string("character '") + line[size_t(x)] + "' is not in the palette");
      const Colour& c = it->second;
      image.pixels.push_back(c.transparent ? 0 : c.invert ? 0xFFFFFF : c.rgb);
      if (image.kind != res::ResType::Bitmap) image.andMask.push_back(c.transparent || c.invert ? 1 : 0);
    }
    ++row;
    continue;
  }
  if (section != Section::Pixels) {
    lineNo = int(lines.size());
    if (section == Section::Palette) return fail("no pixels");
    return fail(haveKind && haveSize ? "no palette" : "kind and size are missing");
  }
  if (row < image.height) {
    lineNo = int(lines.size());
    return fail("only " + std::to_string(row) + " of " + std::to_string(image.height) + " rows");
  }
  if (image.hotX >= image.width || image.hotY >= image.height) {
    lineNo = 1;
    return fail("the hot spot lies outside the image");
  }
  // Image files keep 16 colours (4 bits), the only icons the icon cache takes at the display's
  // 16 colours; an icon's transparent pixels are black in its colour image, inverting ones white.
  std::set<uint32_t> used(image.pixels.begin(), image.pixels.end());
  if (used.size() > 16) {
    lineNo = 1;
    return fail(
        "the image uses more than 16 colours (transparent pixels count as black, inverting ones as white)");
  }
  return image;
}

}  // namespace rcc
