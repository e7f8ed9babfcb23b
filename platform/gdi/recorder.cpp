// The recording DC: active recorders, the record() hook every drawing call passes through
// before it rasterises, and the recorder's views and stable text dump.
#include "platform/gdi/recorder.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/gdi_internal.h"

using namespace w16;

namespace gdi {
namespace {

std::vector<GdiRecorder*>& recorders() {
  static std::vector<GdiRecorder*> list;
  return list;
}

std::string brushText(HBRUSH handle) {
  BrushObject* b = brushObject(handle);
  if (!b) return "none";
  char buf[40];
  switch (b->kind) {
    case BrushKind::Null:
      return "null";
    case BrushKind::Pattern:
      return b->patternName.empty() ? "pattern" : "pattern " + b->patternName;
    case BrushKind::Solid:
      std::snprintf(buf, sizeof buf, "solid %06X", unsigned(b->color));
      return buf;
  }
  return "none";
}

bool isOneOf(const std::string& op, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (op == n) return true;
  return false;
}

}  // namespace

GdiRecorder::GdiRecorder() {
  recorders().push_back(this);
}

GdiRecorder::~GdiRecorder() {
  auto& list = recorders();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void GdiRecorder::watch(HWND window) {
  windows_.push_back(window);
}
void GdiRecorder::watchDC(HDC dc) {
  dcs_.push_back(dc);
}
void GdiRecorder::watchAll() {
  all_ = true;
}

bool GdiRecorder::wants(HDC dc, HWND owner) const {
  if (all_) return true;
  if (std::find(dcs_.begin(), dcs_.end(), dc) != dcs_.end()) return true;
  return owner && std::find(windows_.begin(), windows_.end(), owner) != windows_.end();
}

std::vector<RecordedCall> filterCalls(const std::vector<RecordedCall>& calls,
                                      std::initializer_list<const char*> ops) {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls)
    if (isOneOf(c.op, ops)) out.push_back(c);
  return out;
}

std::vector<RecordedCall> GdiRecorder::lines() const {
  return filterCalls(calls_, {"LineTo", "Polyline"});
}
std::vector<RecordedCall> GdiRecorder::fills() const {
  return filterCalls(calls_,
                     {"FillRect", "FrameRect", "PatBlt", "Rectangle", "Ellipse", "Polygon", "InvertRect"});
}
std::vector<RecordedCall> GdiRecorder::texts() const {
  return filterCalls(calls_, {"TextOut", "ExtTextOut", "DrawText", "TabbedTextOut"});
}
std::vector<RecordedCall> GdiRecorder::blits() const {
  return filterCalls(calls_, {"BitBlt", "StretchBlt"});
}
std::vector<RecordedCall> GdiRecorder::icons() const {
  return filterCalls(calls_, {"DrawIcon"});
}
std::vector<RecordedCall> GdiRecorder::images() const {
  std::vector<RecordedCall> out;
  static const char* const own[] = {"MoveTo",        "LineTo",   "Polyline",   "Polygon",    "Rectangle",
                                    "Ellipse",       "FillRect", "FrameRect",  "InvertRect", "DrawFocusRect",
                                    "PatBlt",        "SetPixel", "TextOut",    "ExtTextOut", "DrawText",
                                    "TabbedTextOut", "BitBlt",   "StretchBlt", "DrawIcon"};
  for (const RecordedCall& c : calls_)
    if (std::none_of(std::begin(own), std::end(own), [&](const char* n) { return c.op == n; }))
      out.push_back(c);
  return out;
}

std::string RecordedCall::line() const {
  std::string s = op;
  for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : " ") + std::to_string(args[i]);
  char buf[96];
  if (op == "LineTo" || op == "Polyline" || op == "Rectangle" || op == "Ellipse" || op == "Polygon") {
    std::snprintf(buf, sizeof buf, " pen=%06X/%d", unsigned(penColor), penWidth);
    s += buf;
  }
  if (!brush.empty()) s += " brush=" + brush;
  if (!text.empty() || isOneOf(op, {"TextOut", "ExtTextOut", "DrawText", "TabbedTextOut"})) {
    std::snprintf(buf, sizeof buf, " font=%s/%d/%d/%d fg=%06X bg=%06X mode=%d", fontFace.c_str(), fontHeight,
                  fontWeight, fontEscapement, unsigned(textColor), unsigned(bkColor), bkMode);
    s += " \"" + text + "\"" + buf;
  }
  return s;
}

std::string GdiRecorder::dump() const {
  std::string s;
  for (const RecordedCall& c : calls_) s += c.line() + "\n";
  return s;
}

bool recording(DcObject& dc, HDC handle) {
  for (GdiRecorder* r : recorders())
    if (r->wants(handle, dc.owner)) return true;
  return false;
}

void record(DcObject& dc, HDC handle, const char* op, std::vector<int> args, const std::string& text,
            bool usesBrush) {
  if (recorders().empty() || !recording(dc, handle)) return;
  RecordedCall c;
  c.op = op;
  c.dc = handle;
  c.args = std::move(args);
  c.text = text;
  if (PenObject* p = penObject(dc.state.pen)) {
    c.penColor = p->color;
    c.penWidth = p->style == PS_NULL ? 0 : p->width;
    c.penStyle = p->style;
  }
  if (usesBrush) c.brush = brushText(dc.state.brush);
  FontObject& f = selectedFont(dc);
  c.fontFace = f.request.face;
  c.fontHeight = f.logfont.lfHeight;
  c.fontWeight = f.request.weight;
  c.fontEscapement = f.logfont.lfEscapement;
  c.textColor = dc.state.textColor;
  c.bkColor = dc.state.bkColor;
  c.bkMode = dc.state.bkMode;
  c.rop2 = dc.state.rop2;
  for (GdiRecorder* r : recorders())
    if (r->wants(handle, dc.owner)) r->add(c);
}

void recordExternal(HDC handle, const std::string& op, const std::vector<int>& args,
                    const std::string& text) {
  DcObject* dc = dcObject(handle);
  if (!dc) return;
  record(*dc, handle, op.c_str(), args, text);
}

}  // namespace gdi
