// GdiRecorder: records the drawing calls of the DCs of watched windows (window, paint and
// memory DCs made from them) with their resolved objects, in front of rasterising, so a test
// can assert on calls and pixels. Several recorders may be active; each sees every call.
#pragma once

#include <string>
#include <vector>

#include "win16/gdi.h"

namespace gdi {

struct RecordedCall {
  std::string op;  // "LineTo", "FillRect", "TextOut", "BitBlt", "DrawIcon", ...
  w16::HDC dc;
  std::vector<int> args;  // coordinates and numbers in the call's order (logical units)
  std::string text;       // text calls: the text drawn
  // Resolved state at the time of the call.
  w16::COLORREF penColor = 0;
  int penWidth = 0;
  int penStyle = 0;
  std::string
      brush;  // "solid C0C0C0", "pattern BACKGRNDBRUSH" (its bitmap resource), "null", "" when not used
  std::string fontFace;
  int fontHeight = 0;
  int fontWeight = 0;
  int fontEscapement = 0;
  w16::COLORREF textColor = 0;
  w16::COLORREF bkColor = 0;
  int bkMode = 0;
  int rop2 = 0;
  std::string line() const;  // one stable text line: op, args, text and the state that matters for op
};

class GdiRecorder {
 public:
  GdiRecorder();
  ~GdiRecorder();
  GdiRecorder(const GdiRecorder&) = delete;
  GdiRecorder& operator=(const GdiRecorder&) = delete;

  void watch(w16::HWND window);  // DCs whose owner is this window
  void watchDC(w16::HDC dc);     // one DC (memory DCs of tests)
  void watchAll();
  void clear() { calls_.clear(); }

  const std::vector<RecordedCall>& calls() const { return calls_; }
  std::vector<RecordedCall> lines() const;   // MoveTo/LineTo/Polyline segments, Rectangle outlines
  std::vector<RecordedCall> fills() const;   // FillRect, PatBlt, Rectangle, Ellipse, Polygon, InvertRect
  std::vector<RecordedCall> texts() const;   // TextOut, ExtTextOut, DrawText, TabbedTextOut
  std::vector<RecordedCall> blits() const;   // BitBlt, StretchBlt
  std::vector<RecordedCall> icons() const;   // DrawIcon
  std::vector<RecordedCall> images() const;  // calls recorded by other modules (recordExternal)
  std::string dump() const;                  // every call's line(), one per line

  // Internal: called by the DC layer.
  bool wants(w16::HDC dc, w16::HWND owner) const;
  void add(const RecordedCall& call) { calls_.push_back(call); }

 private:
  std::vector<w16::HWND> windows_;
  std::vector<w16::HDC> dcs_;
  bool all_ = false;
  std::vector<RecordedCall> calls_;
};

// For modules that draw through their own routine and want it recorded as one call
// (the imaging library's DISPLAYIMAGE): op is kept as given, e.g. "DisplayImage".
void recordExternal(w16::HDC dc, const std::string& op, const std::vector<int>& args,
                    const std::string& text = {});

}  // namespace gdi
