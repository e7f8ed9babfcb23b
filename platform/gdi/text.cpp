// Text: TextOut, ExtTextOut (opaque and clipped), extents and TEXTMETRIC, rotated text
// (escapement 900 and 2700), TabbedTextOut and its extent, and DrawText with its flags
// (alignment, single line, word break, tabs, prefixes, calc rectangle, no clip).
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_internal.h"

using namespace w16;

namespace gdi {

backend::FontFace& fontFace(FontObject& font) {
  if (!font.face || font.providerGeneration != fontProviderGeneration()) {
    font.face = fontProvider().open(font.request);
    if (!font.face) font.face = metricFontProvider().open(font.request);  // a face the provider cannot open
    font.providerGeneration = fontProviderGeneration();
  }
  return *font.face;
}

namespace {

// One run of characters at given x offsets (pixels along the baseline from the reference).
struct Run {
  std::string chars;
  std::vector<int> offsets;     // start of each character
  std::vector<bool> underline;  // per character (prefix underlines)
  int width = 0;
};

// Maps (u along the text, v down from the cell top) to device coordinates for an escapement.
struct Orientation {
  int escapement = 0;
  int x = 0, y = 0;  // device position of (0, 0)
  void map(int u, int v, int& dx, int& dy) const {
    switch (escapement) {
      case 900:
        dx = x + v;
        dy = y - u - 1;
        break;
      case 2700:
        dx = x - v - 1;
        dy = y + u;
        break;
      case 1800:
        dx = x - u - 1;
        dy = y - v - 1;
        break;
      default:
        dx = x + u;
        dy = y + v;
        break;
    }
  }
};

int normalEscapement(int e) {
  e %= 3600;
  if (e < 0) e += 3600;
  if (e == 900 || e == 1800 || e == 2700) return e;
  return 0;
}

// Writes text pixels clipped to the DC and to an optional extra device rectangle; when the
// run's box lies inside one clip rectangle (the common case) no pixel is tested.
class TextPixels {
 public:
  TextPixels(DcObject& dc, Surface& s, const Rect* extra, Rect box)
      : clip_(deviceClip(dc)), s_(s), extra_(extra), box_(extra ? box.intersect(*extra) : box) {
    for (const Rect& r : clip_.rects())
      if (!box_.empty() && r.intersect(box_) == box_) inside_ = true;
  }
  void put(int x, int y, Pixel p) {
    if (!(inside_ && box_.contains(x, y)) && ((extra_ && !extra_->contains(x, y)) || !clip_.contains(x, y)))
      return;
    s_.pixels[size_t(y) * size_t(s_.width) + size_t(x)] = p;
  }

 private:
  const Region& clip_;
  Surface& s_;
  const Rect* extra_;
  Rect box_;
  bool inside_ = false;
};

// Draws a run with its cell's top-left (or rotated equivalent) at logical (x, y).
void drawRun(DcObject& dc, int x, int y, const Run& run, const Rect* extraClip, bool opaque) {
  Surface* s = targetSurface(dc);
  if (!s) return;
  FontObject& font = selectedFont(dc);
  backend::FontFace& face = fontFace(font);
  const backend::FontMetrics& m = face.metrics();
  Orientation o{normalEscapement(font.logfont.lfEscapement), x + deviceOriginX(dc), y + deviceOriginY(dc)};
  Pixel fg = pixelFromColor(dc.state.textColor);
  Pixel bg = pixelFromColor(dc.state.bkColor);
  int dx, dy;
  // The run's device box (the cells with a margin for overhanging glyphs): inside it and one
  // clip rectangle, pixels need no test.
  int x0, y0, x1, y1;
  o.map(-m.height, -m.height, x0, y0);
  o.map(run.width + m.height, 2 * m.height, x1, y1);
  TextPixels out(dc, *s, extraClip,
                 Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1});
  if (opaque)
    for (int v = 0; v < m.height; ++v)
      for (int u = 0; u < run.width; ++u) {
        o.map(u, v, dx, dy);
        out.put(dx, dy, bg);
      }
  bool underlineAll = font.logfont.lfUnderline != 0;
  for (size_t i = 0; i < run.chars.size(); ++i) {
    uint8_t ch = uint8_t(run.chars[i]);
    const backend::Glyph& g = face.glyph(ch);
    int u0 = run.offsets[i] + g.left;
    int v0 = m.ascent - g.top;
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        if (g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)] < 128) continue;  // monochrome rendering
        o.map(u0 + gx, v0 + gy, dx, dy);
        out.put(dx, dy, fg);
      }
    // Underline (the font's, or a prefix's) and strike-out across the character's cell.
    auto rule = [&](int v) {
      int end = i + 1 < run.offsets.size() ? run.offsets[i + 1] : run.width;
      for (int u = run.offsets[i]; u < end; ++u) {
        o.map(u, v, dx, dy);
        out.put(dx, dy, fg);
      }
    };
    if (underlineAll || (i < run.underline.size() && run.underline[i]))
      rule(std::min(m.ascent + 1, m.height - 1));
    if (font.logfont.lfStrikeOut) rule(m.ascent - (m.ascent - m.internalLeading) / 3);
  }
}

Run simpleRun(backend::FontFace& face, const char* text, int count, const int16_t* dx) {
  Run r;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    r.chars += text[i];
    r.offsets.push_back(x);
    x += dx ? dx[i] : face.advance(uint8_t(text[i]));
  }
  r.width = x;
  return r;
}

// Reference point adjusted for the text alignment: the run's cell top-left in logical units.
void alignOrigin(DcObject& dc, backend::FontFace& face, int width, int& x, int& y) {
  UINT a = dc.state.textAlign;
  if ((a & TA_CENTER) == TA_CENTER)
    x -= width / 2;
  else if (a & TA_RIGHT)
    x -= width;
  if ((a & TA_BASELINE) == TA_BASELINE)
    y -= face.metrics().ascent;
  else if (a & TA_BOTTOM)
    y -= face.metrics().height;
}

bool textOut(HDC handle, DcObject& dc, int x, int y, UINT options, const RECT* rect, const char* text,
             int count, const int16_t* dx, const char* op) {
  if (count < 0) return false;
  std::vector<int> args{x, y};
  if (std::strcmp(op, "ExtTextOut") == 0) {
    args.push_back(int(options));
    if (rect) args.insert(args.end(), {rect->left, rect->top, rect->right, rect->bottom});
  }
  record(dc, handle, op, args, std::string(text ? text : "", text ? size_t(count) : 0));
  backend::FontFace& face = fontFace(selectedFont(dc));
  Run run = simpleRun(face, text ? text : "", text ? count : 0, dx);
  bool updateCp = dc.state.textAlign & TA_UPDATECP;
  if (updateCp) {
    x = dc.state.position.x;
    y = dc.state.position.y;
  }
  int ax = x, ay = y;
  alignOrigin(dc, face, run.width, ax, ay);
  Rect device;
  bool haveRect = rect != nullptr;
  if (haveRect) device = Rect::from(*rect).offset(deviceOriginX(dc), deviceOriginY(dc));
  if (haveRect && (options & ETO_OPAQUE)) {
    BrushObject solid;
    solid.kind = BrushKind::Solid;
    solid.color = dc.state.bkColor;
    fillDeviceRect(dc, device, &solid, 0xF0);
  }
  bool clipped = haveRect && (options & ETO_CLIPPED);
  drawRun(dc, ax, ay, run, clipped ? &device : nullptr, dc.state.bkMode == OPAQUE);
  if (updateCp) dc.state.position.x = int16_t(x + run.width);
  return true;
}

// ---- tabs -------------------------------------------------------------------------
struct TabStops {
  int count = 0;
  const int16_t* stops = nullptr;
  int defaultWidth = 0;
  int origin = 0;  // pixels: stops are measured from here
  // The x of the next stop after x (both relative to the run start at runStart).
  int next(int runStart, int x) const {
    int abs = runStart + x - origin;
    int target;
    if (count <= 1) {
      int w = count == 1 && stops[0] > 0 ? stops[0] : defaultWidth;
      if (w <= 0) return x;
      target = (abs / w + 1) * w;
    } else {
      target = -1;
      for (int i = 0; i < count; ++i)
        if (stops[i] > abs) {
          target = stops[i];
          break;
        }
      if (target < 0) return x + defaultWidth / 8;  // past the last stop: one blank's worth
    }
    return target + origin - runStart;
  }
};

Run tabbedRun(backend::FontFace& face, const std::string& text, const std::vector<bool>& underline,
              const TabStops& tabs, int runStart, bool expandTabs) {
  Run r;
  int x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t ch = uint8_t(text[i]);
    if (ch == '\t' && expandTabs) {
      x = tabs.next(runStart, x);
      continue;
    }
    r.chars += char(ch);
    r.offsets.push_back(x);
    r.underline.push_back(i < underline.size() && underline[i]);
    x += face.advance(ch);
  }
  r.width = x;
  return r;
}

}  // namespace
}  // namespace gdi

namespace w16 {
using namespace gdi;

BOOL TextOut(HDC handle, int x, int y, const char* text, int count) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  return textOut(handle, *dc, x, y, 0, nullptr, text, count, nullptr, "TextOut") ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int16_t* dx) {
  DcObject* dc = dcObject(handle);
  if (!dc) return FALSE;
  return textOut(handle, *dc, x, y, options, rect, text, int(count), dx, "ExtTextOut") ? TRUE : FALSE;
}

DWORD GetTextExtent(HDC handle, const char* text, int count) {
  SIZE size;
  if (!GetTextExtentPoint(handle, text, count, &size)) return 0;
  return DWORD(MAKELONG(WORD(size.cx), WORD(size.cy)));
}

BOOL GetTextExtentPoint(HDC handle, const char* text, int count, SIZE* size) {
  DcObject* dc = dcObject(handle);
  if (!dc || !size || count < 0 || (!text && count > 0)) return FALSE;
  backend::FontFace& face = fontFace(selectedFont(*dc));
  int w = 0;
  for (int i = 0; i < count; ++i) w += face.advance(uint8_t(text[i]));
  size->cx = int16_t(w);
  size->cy = int16_t(face.metrics().height);
  return TRUE;
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* tm) {
  DcObject* dc = dcObject(handle);
  if (!dc || !tm) return FALSE;
  FontObject& font = selectedFont(*dc);
  const backend::FontMetrics& m = fontFace(font).metrics();
  *tm = TEXTMETRIC{};
  tm->tmHeight = int16_t(m.height);
  tm->tmAscent = int16_t(m.ascent);
  tm->tmDescent = int16_t(m.descent);
  tm->tmInternalLeading = int16_t(m.internalLeading);
  tm->tmExternalLeading = int16_t(m.externalLeading);
  tm->tmAveCharWidth = int16_t(m.aveCharWidth);
  tm->tmMaxCharWidth = int16_t(m.maxCharWidth);
  tm->tmWeight = int16_t(font.request.weight);
  tm->tmItalic = font.logfont.lfItalic ? 1 : 0;
  tm->tmUnderlined = font.logfont.lfUnderline ? 1 : 0;
  tm->tmStruckOut = font.logfont.lfStrikeOut ? 1 : 0;
  tm->tmFirstChar = font.request.oem ? 1 : 32;
  tm->tmLastChar = 255;
  tm->tmDefaultChar = '?';
  tm->tmBreakChar = ' ';
  BYTE family = font.request.family == backend::FontFamily::Mono    ? FF_MODERN
                : font.request.family == backend::FontFamily::Serif ? FF_ROMAN
                                                                    : FF_SWISS;
  tm->tmPitchAndFamily = BYTE((m.fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE | family);
  tm->tmCharSet = font.request.oem ? OEM_CHARSET : ANSI_CHARSET;
  return TRUE;
}

int GetTextFace(HDC handle, int size, char* face) {
  DcObject* dc = dcObject(handle);
  if (!dc || !face || size <= 0) return 0;
  const std::string& name = selectedFont(*dc).request.face;
  int n = std::min<int>(size - 1, int(name.size()));
  std::memcpy(face, name.data(), size_t(n));
  face[n] = 0;
  return n;
}

BOOL GetCharWidth(HDC handle, UINT first, UINT last, int16_t* widths) {
  DcObject* dc = dcObject(handle);
  if (!dc || !widths || first > last || last > 255) return FALSE;
  backend::FontFace& face = fontFace(selectedFont(*dc));
  for (UINT c = first; c <= last; ++c) widths[c - first] = int16_t(face.advance(uint8_t(c)));
  return TRUE;
}

LONG TabbedTextOut(HDC handle, int x, int y, const char* text, int count, int tabCount, const int16_t* tabs,
                   int tabOrigin) {
  DcObject* dc = dcObject(handle);
  if (!dc || !text || count < 0) return 0;
  record(*dc, handle, "TabbedTextOut", {x, y, tabCount, tabOrigin}, std::string(text, size_t(count)));
  backend::FontFace& face = fontFace(selectedFont(*dc));
  TabStops stops{tabs ? tabCount : 0, tabs, 8 * face.metrics().aveCharWidth, tabOrigin};
  Run run = tabbedRun(face, std::string(text, size_t(count)), {}, stops, x, true);
  int ax = x, ay = y;
  alignOrigin(*dc, face, run.width, ax, ay);
  drawRun(*dc, ax, ay, run, nullptr, dc->state.bkMode == OPAQUE);
  return MAKELONG(WORD(run.width), WORD(face.metrics().height));
}

DWORD GetTabbedTextExtent(HDC handle, const char* text, int count, int tabCount, const int16_t* tabs) {
  DcObject* dc = dcObject(handle);
  if (!dc || !text || count < 0) return 0;
  backend::FontFace& face = fontFace(selectedFont(*dc));
  TabStops stops{tabs ? tabCount : 0, tabs, 8 * face.metrics().aveCharWidth, 0};
  Run run = tabbedRun(face, std::string(text, size_t(count)), {}, stops, 0, true);
  return DWORD(MAKELONG(WORD(run.width), WORD(face.metrics().height)));
}

// ---- DrawText ---------------------------------------------------------------------
namespace {

struct Line {
  std::string text;
  std::vector<bool> underline;
};

// Width of a line's text with tabs expanded from its start.
int lineWidth(backend::FontFace& face, const Line& line, const TabStops& tabs, bool expandTabs) {
  return tabbedRun(face, line.text, line.underline, tabs, 0, expandTabs).width;
}

// Breaks one paragraph into lines no wider than maxWidth at blanks; a word wider than the
// line stays whole (and is clipped when drawn).
void wrapParagraph(backend::FontFace& face, const Line& para, int maxWidth, const TabStops& tabs,
                   bool expandTabs, std::vector<Line>& out) {
  const std::string& t = para.text;
  size_t start = 0;
  if (t.empty()) {
    out.push_back(para);
    return;
  }
  while (start < t.size()) {
    size_t end = start, lastBreak = std::string::npos;
    int x = 0;
    bool broke = false;
    for (size_t j = start; j < t.size(); ++j) {
      uint8_t ch = uint8_t(t[j]);
      if (ch == ' ') lastBreak = j;
      int nx = (ch == '\t' && expandTabs) ? tabs.next(0, x) : x + face.advance(ch);
      if (nx > maxWidth && j > start) {
        if (ch == ' ')
          end = j;
        else if (lastBreak != std::string::npos && lastBreak > start)
          end = lastBreak;
        else {  // one word wider than the line: keep it whole up to the next blank
          end = j;
          while (end < t.size() && t[end] != ' ') ++end;
        }
        broke = true;
        break;
      }
      x = nx;
    }
    if (!broke) end = t.size();
    Line l;
    size_t trimmed = end;
    while (trimmed > start && t[trimmed - 1] == ' ') --trimmed;  // trailing blanks are dropped
    l.text = t.substr(start, trimmed - start);
    l.underline.assign(para.underline.begin() + long(start), para.underline.begin() + long(trimmed));
    out.push_back(std::move(l));
    start = end;
    while (start < t.size() && t[start] == ' ') ++start;  // and so are the blanks that start the next line
  }
}

}  // namespace

int DrawText(HDC handle, const char* text, int count, RECT* rect, UINT format) {
  DcObject* dc = dcObject(handle);
  if (!dc || !text || !rect) return 0;
  if (count < 0) count = int(std::strlen(text));
  int tabChars = 8;
  if (format & DT_TABSTOP) {  // bits 8-15 carry the tab size and mean no other high flags
    tabChars = (format >> 8) & 0xFF;
    format &= 0xFF;
  }
  record(*dc, handle, "DrawText", {rect->left, rect->top, rect->right, rect->bottom, int(format)},
         std::string(text, size_t(count)));
  backend::FontFace& face = fontFace(selectedFont(*dc));
  const backend::FontMetrics& m = face.metrics();
  int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
  bool expandTabs = format & DT_EXPANDTABS;
  TabStops tabs{1, nullptr, tabChars * m.aveCharWidth, 0};
  int16_t tabWidth = int16_t(tabChars * m.aveCharWidth);
  tabs.stops = &tabWidth;

  // Prefixes: "&x" underlines x, "&&" is "&".
  Line all;
  for (int i = 0; i < count; ++i) {
    char c = text[i];
    bool under = false;
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 >= count) break;
      c = text[++i];
      under = c != '&';
    }
    all.text += c;
    all.underline.push_back(under);
  }
  // Paragraphs at CR LF, LF or CR (single line: those characters are dropped).
  std::vector<Line> paragraphs(1);
  for (size_t i = 0; i < all.text.size(); ++i) {
    char c = all.text[i];
    if (c == '\r' || c == '\n') {
      if (format & DT_SINGLELINE) continue;
      if (c == '\r' && i + 1 < all.text.size() && all.text[i + 1] == '\n') ++i;
      paragraphs.emplace_back();
      continue;
    }
    paragraphs.back().text += c;
    paragraphs.back().underline.push_back(all.underline[i]);
  }
  int width = rect->right - rect->left;
  std::vector<Line> lines;
  bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
  for (const Line& p : paragraphs) {
    if (wrap)
      wrapParagraph(face, p, width, tabs, expandTabs, lines);
    else
      lines.push_back(p);
  }
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, lineWidth(face, l, tabs, expandTabs));
  int total = lineHeight * int(lines.size());

  if (format & DT_CALCRECT) {
    if (!wrap) rect->right = int16_t(rect->left + widest);
    rect->bottom = int16_t(rect->top + total);
    return total;
  }
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = rect->bottom - lineHeight;
  }
  Rect clip = Rect::from(*rect).offset(deviceOriginX(*dc), deviceOriginY(*dc));
  const Rect* extra = (format & DT_NOCLIP) ? nullptr : &clip;
  UINT savedAlign = dc->state.textAlign;
  dc->state.textAlign = 0;
  int y = top;
  for (const Line& l : lines) {
    Run run = tabbedRun(face, l.text, l.underline, tabs, 0, expandTabs);
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (width - run.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - run.width;
    drawRun(*dc, x, y, run, extra, dc->state.bkMode == OPAQUE);
    y += lineHeight;
  }
  dc->state.textAlign = savedAlign;
  return total;
}

}  // namespace w16
