// The clipboard: one set of global-memory blocks by format, owned by the clipboard once given
// to SetClipboardData and freed by EmptyClipboard. Text (CF_TEXT, CF_OEMTEXT) is mirrored to
// the back end's clipboard (the host's, on the real screen); text that another program put
// there since replaces the blocks when they are read. CF_TEXT and CF_OEMTEXT are made from
// each other on demand, as the old platform did.
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "platform/backend/api/backend.h"
#include "platform/controls/controls_internal.h"
#include "win16/ansi.h"
#include "win16/kernel.h"

using namespace w16;

namespace ctl {
namespace {

struct Clipboard {
  bool open = false;
  std::map<UINT, HGLOBAL> data;
  std::optional<std::string> mirrored;  // the text last given to or taken from the host
};

Clipboard& board() {
  static Clipboard c;
  return c;
}

void freeAll(Clipboard& c) {
  for (auto& [format, mem] : c.data) GlobalFree(mem);
  c.data.clear();
}

std::string textOf(HGLOBAL mem) {
  const char* p = static_cast<const char*>(GlobalLock(mem));
  if (!p) return "";
  DWORD size = GlobalSize(mem);
  std::string s(p, strnlen(p, size));
  GlobalUnlock(mem);
  return s;
}

HGLOBAL blockOf(const std::string& text) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, DWORD(text.size() + 1));
  char* p = static_cast<char*>(GlobalLock(mem));
  if (!p) {
    if (mem) GlobalFree(mem);
    return HGLOBAL();
  }
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = 0;
  GlobalUnlock(mem);
  return mem;
}

std::string converted(std::string text, bool toOem) {
  if (toOem)
    AnsiToOem(text.data(), text.data());
  else
    OemToAnsi(text.data(), text.data());
  return text;
}

// Text the host's clipboard got from elsewhere replaces what is held.
void takeHostText(Clipboard& c) {
  auto* host = backend::current().clipboard;
  if (!host) return;
  std::optional<std::string> text = host->text();
  if (!text || text == c.mirrored) return;
  freeAll(c);
  c.mirrored = text;
  if (HGLOBAL mem = blockOf(*text)) c.data[CF_TEXT] = mem;
}

void giveHostText(Clipboard& c, const std::string& ansi) {
  c.mirrored = ansi;
  if (auto* host = backend::current().clipboard) host->setText(ansi);
}

}  // namespace
}  // namespace ctl

using namespace ctl;

namespace w16 {

BOOL OpenClipboard(HWND) {  // nothing asks which window has it open or owns it
  Clipboard& c = board();
  if (c.open) return FALSE;
  c.open = true;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = board();
  if (!c.open) return FALSE;
  c.open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = board();
  if (!c.open) return FALSE;
  freeAll(c);
  return TRUE;
}

HGLOBAL SetClipboardData(UINT format, HGLOBAL mem) {
  Clipboard& c = board();
  if (!c.open || !mem) return HGLOBAL();
  auto it = c.data.find(format);
  if (it != c.data.end() && it->second != mem) GlobalFree(it->second);
  c.data[format] = mem;
  if (format == CF_TEXT) giveHostText(c, textOf(mem));
  if (format == CF_OEMTEXT && !c.data.count(CF_TEXT)) giveHostText(c, converted(textOf(mem), false));
  return mem;
}

HGLOBAL GetClipboardData(UINT format) {
  Clipboard& c = board();
  if (!c.open) return HGLOBAL();
  takeHostText(c);
  auto it = c.data.find(format);
  if (it != c.data.end()) return it->second;
  UINT other = format == CF_TEXT ? CF_OEMTEXT : format == CF_OEMTEXT ? CF_TEXT : 0;
  auto source = other ? c.data.find(other) : c.data.end();
  if (source == c.data.end()) return HGLOBAL();
  HGLOBAL made = blockOf(converted(textOf(source->second), format == CF_OEMTEXT));
  if (made) c.data[format] = made;
  return made;
}

}  // namespace w16

namespace w16x {

void ResetClipboard() {
  Clipboard& c = board();
  freeAll(c);
  c = Clipboard{};
}

}  // namespace w16x
