// The resource compiler's reader: tokens, "#include"/"#define", constant expressions over
// the surface's constants (win16/constants.def), and the statements STRINGTABLE, DIALOG with
// its controls, MENU, ICON, CURSOR and BITMAP. Stops at the first error, naming file and line.
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "base/codepage.h"
#include "platform/res/rcc/rcc.h"

namespace rcc {
namespace {

using res::ResType;

const std::map<std::string, uint32_t>& surfaceConstants() {
  static const std::map<std::string, uint32_t> table = [] {
    std::map<std::string, uint32_t> m;
#define W16_CONST(type, name, value) m[#name] = static_cast<uint32_t>(value);
#include "win16/constants.def"
#undef W16_CONST
    return m;
  }();
  return table;
}

enum class Tok { Ident, Number, String, Punct, End };
struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (as written), string bytes (CP1252), punctuation
  uint32_t number = 0;
  int line = 0;
};

struct Failure {
  int line;
  std::string message;
};

std::string dirOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string joinPath(const std::string& base, const std::string& rel) {
  if (!rel.empty() && rel[0] == '/') return rel;
  return dirOf(base) + rel;
}

std::string upper(const std::string& s) {
  return res::upperName(s);
}

class Compiler {
 public:
  Compiler(const std::string& file, const FileReader& read) : file_(file), read_(read) {}

  base::ErrorOr<CompileResult> run(const std::string& source) {
    try {
      tokenize(source, file_, true, 0);
      tokens_.push_back(Token{Tok::End, "", 0, lastLine_});
      while (peek().kind != Tok::End) statement();
    } catch (const Failure& f) {
      return base::makeError(f.line, file_ + "(" + std::to_string(f.line) + "): " + f.message);
    }
    return std::move(result_);
  }

 private:
  // ---- tokens and directives --------------------------------------------------------
  [[noreturn]] void fail(int line, const std::string& what) { throw Failure{line, what}; }
  [[noreturn]] void failAt(const Token& t, const std::string& what) { fail(t.line, what); }

  // UTF-8 source text to CP1252 bytes; escapes were already turned into bytes.
  void appendUtf8(std::string& out, const std::string& src, size_t& i, int line) {
    unsigned char c = static_cast<unsigned char>(src[i]);
    char32_t cp;
    size_t extra;
    if (c < 0x80) {
      out += char(c);
      ++i;
      return;
    }
    if ((c & 0xE0) == 0xC0)
      cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0)
      cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0)
      cp = c & 0x07, extra = 3;
    else
      fail(line, "the text is not valid UTF-8");
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= src.size()) fail(line, "the text is not valid UTF-8");
      unsigned char d = static_cast<unsigned char>(src[i + k]);
      if ((d & 0xC0) != 0x80) fail(line, "the text is not valid UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    auto b = base::unicodeToCp1252(cp);
    if (!b) fail(line, "a character of the text has no CP1252 form");
    out += char(*b);
    i += extra + 1;
  }

  void tokenize(const std::string& src, const std::string& file, bool main, int depth) {
    int line = 1;
    size_t i = 0;
    bool lineStart = true;
    while (i < src.size()) {
      char c = src[i];
      if (c == '\n') {
        ++line;
        ++i;
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
        ++i;
        continue;
      }
      if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
        while (i < src.size() && src[i] != '\n') ++i;
        continue;
      }
      if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
        size_t end = src.find("*/", i + 2);
        if (end == std::string::npos) fail(line, "a comment is not closed");
        for (size_t k = i; k < end; ++k) line += src[k] == '\n';
        i = end + 2;
        continue;
      }
      if (c == '#' && lineStart) {
        size_t end = src.find('\n', i);
        if (end == std::string::npos) end = src.size();
        directive(src.substr(i, end - i), file, line, main, depth);
        i = end;
        continue;
      }
      lineStart = false;
      if (!main) {  // headers: only directives count
        while (i < src.size() && src[i] != '\n') ++i;
        continue;
      }
      Token t;
      t.line = line;
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t s = i;
        while (i < src.size() && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_')) ++i;
        t.kind = Tok::Ident;
        t.text = src.substr(s, i - s);
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        t.kind = Tok::Number;
        t.number = number(src, i, line);
      } else if (c == '"') {
        t.kind = Tok::String;
        t.text = stringLiteral(src, i, line);
      } else if (std::strchr(",|()-+~{}", c)) {
        t.kind = Tok::Punct;
        t.text = std::string(1, c);
        ++i;
      } else {
        fail(line, std::string("unexpected character '") + c + "'");
      }
      tokens_.push_back(std::move(t));
    }
    if (main) lastLine_ = line;
  }

  uint32_t number(const std::string& src, size_t& i, int line) {
    uint64_t v = 0;
    if (src[i] == '0' && i + 1 < src.size() && (src[i + 1] == 'x' || src[i + 1] == 'X')) {
      i += 2;
      size_t s = i;
      while (i < src.size() && std::isxdigit(static_cast<unsigned char>(src[i]))) {
        v = v * 16 + uint64_t(std::isdigit(static_cast<unsigned char>(src[i]))
                                  ? src[i] - '0'
                                  : std::tolower(src[i]) - 'a' + 10);
        if (v > 0xFFFFFFFFull) fail(line, "a number is too large");
        ++i;
      }
      if (i == s) fail(line, "a hexadecimal number has no digits");
    } else {
      while (i < src.size() && std::isdigit(static_cast<unsigned char>(src[i]))) {
        v = v * 10 + uint64_t(src[i] - '0');
        if (v > 0xFFFFFFFFull) fail(line, "a number is too large");
        ++i;
      }
    }
    if (i < src.size() && (src[i] == 'L' || src[i] == 'l' || src[i] == 'U' || src[i] == 'u')) ++i;
    if (i < src.size() && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_'))
      fail(line, "a number runs into a name");
    return uint32_t(v);
  }

  std::string stringLiteral(const std::string& src, size_t& i, int line) {
    std::string out;
    ++i;  // opening quote
    while (true) {
      if (i >= src.size() || src[i] == '\n') fail(line, "a string is not closed");
      char c = src[i];
      if (c == '"') {
        if (i + 1 < src.size() && src[i + 1] == '"') {  // "" is a quote
          out += '"';
          i += 2;
          continue;
        }
        ++i;
        return out;
      }
      if (c == '\\') {
        if (i + 1 >= src.size()) fail(line, "a string is not closed");
        char e = src[i + 1];
        i += 2;
        switch (e) {
          case 't':
            out += '\t';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case '\\':
            out += '\\';
            break;
          case '"':
            out += '"';
            break;
          case 'x': {
            int v = 0, n = 0;
            while (n < 2 && i < src.size() && std::isxdigit(static_cast<unsigned char>(src[i]))) {
              v = v * 16 + (std::isdigit(static_cast<unsigned char>(src[i]))
                                ? src[i] - '0'
                                : std::tolower(src[i]) - 'a' + 10);
              ++i;
              ++n;
            }
            if (n == 0) fail(line, "\\x needs hexadecimal digits");
            out += char(v);
            break;
          }
          default:
            fail(line, std::string("unknown escape \\") + e);
        }
        continue;
      }
      appendUtf8(out, src, i, line);
    }
  }

  void directive(const std::string& text, const std::string& file, int line, bool main, int depth) {
    std::string body = text.substr(1);
    size_t p = body.find_first_not_of(" \t");
    body = p == std::string::npos ? "" : body.substr(p);
    auto word = [&](std::string& rest) {
      size_t e = rest.find_first_of(" \t\r");
      std::string w = rest.substr(0, e);
      rest = e == std::string::npos ? "" : rest.substr(e);
      size_t s = rest.find_first_not_of(" \t\r");
      rest = s == std::string::npos ? "" : rest.substr(s);
      return w;
    };
    std::string rest = body;
    std::string name = word(rest);
    if (name == "include") {
      if (rest.size() < 2 || rest[0] != '"' || rest.find('"', 1) == std::string::npos)
        fail(line, "#include needs a file name in quotes");
      std::string rel = rest.substr(1, rest.find('"', 1) - 1);
      if (depth >= 8) fail(line, "#include nests too deep");
      std::string path = joinPath(file, rel);
      auto content = read_(path);
      if (!content) fail(line, "cannot read \"" + rel + "\"");
      result_.dependencies.push_back(path);
      try {
        tokenize(*content, path, false, depth + 1);
      } catch (const Failure& f) {
        fail(line, rel + "(" + std::to_string(f.line) + "): " + f.message);
      }
      return;
    }
    if (name == "define") {
      std::string id = word(rest);
      if (id.empty() || !(std::isalpha(static_cast<unsigned char>(id[0])) || id[0] == '_'))
        fail(line, "#define needs a name");
      // Strip a trailing comment, then read a number, a parenthesised number or a known name.
      size_t cmt = rest.find("//");
      if (cmt != std::string::npos) rest = rest.substr(0, cmt);
      while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
      std::string v = rest;
      if (v.size() >= 2 && v.front() == '(' && v.back() == ')') v = v.substr(1, v.size() - 2);
      if (v.empty()) {
        if (main) fail(line, "#define " + id + " has no value");
        return;  // headers may define guards and macros; only numbers matter
      }
      // The value is a constant expression over numbers, earlier names and surface constants
      // ("(WM_USER + 5)"); a header's other macros are passed over.
      std::optional<uint32_t> value = evaluate(v, line);
      if (value)
        defines_[id] = *value;
      else if (main)
        fail(line, "#define " + id + " is not a number");
      return;
    }
    if (main) fail(line, "only #include and #define are read");
  }

  // A #define's text as an expression, or nullopt when it is not one.
  std::optional<uint32_t> evaluate(const std::string& text, int line) {
    std::vector<Token> saved;
    std::swap(saved, tokens_);
    size_t savedPos = pos_;
    int savedLast = lastLine_;
    std::optional<uint32_t> result;
    try {
      tokenize(text, file_, true, 99);
      for (Token& t : tokens_) t.line = line;
      tokens_.push_back(Token{Tok::End, "", 0, line});
      pos_ = 0;
      uint32_t v = expr(0);
      if (peek().kind == Tok::End) result = v;
    } catch (const Failure&) {
    }
    std::swap(saved, tokens_);
    pos_ = savedPos;
    lastLine_ = savedLast;
    return result;
  }

  // ---- token stream -----------------------------------------------------------------
  const Token& peek() const { return tokens_[pos_]; }
  Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool isWord(const Token& t, const char* w) const { return t.kind == Tok::Ident && upper(t.text) == w; }
  bool isPunct(const Token& t, char c) const { return t.kind == Tok::Punct && t.text[0] == c; }
  bool acceptPunct(char c) {
    if (isPunct(peek(), c)) {
      ++pos_;
      return true;
    }
    return false;
  }
  void expectComma() {
    if (!acceptPunct(',')) failAt(peek(), "a comma is missing");
  }
  std::string expectString(const char* what) {
    if (peek().kind != Tok::String) failAt(peek(), std::string(what) + " must be a string in quotes");
    return next().text;
  }
  void expectBegin() {
    if (isWord(peek(), "BEGIN") || isPunct(peek(), '{')) {
      ++pos_;
      return;
    }
    failAt(peek(), "BEGIN is missing");
  }
  bool acceptEnd() {
    if (isWord(peek(), "END") || isPunct(peek(), '}')) {
      ++pos_;
      return true;
    }
    if (peek().kind == Tok::End) failAt(peek(), "END is missing");
    return false;
  }

  // ---- expressions ------------------------------------------------------------------
  uint32_t nameValue(const Token& t) {
    auto d = defines_.find(t.text);
    if (d != defines_.end()) return d->second;
    auto c = surfaceConstants().find(t.text);
    if (c != surfaceConstants().end()) return c->second;
    failAt(t, "undefined name \"" + t.text + "\"");
  }

  // atom := number | name | '(' expr ')' | '-' atom | '~' atom
  uint32_t atom() {
    Token t = next();
    if (t.kind == Tok::Number) return t.number;
    if (t.kind == Tok::Ident && !isWord(t, "NOT")) return nameValue(t);
    // The reader recurses per '(', '-' and '~': a limit keeps a hostile source off the stack's end.
    constexpr int kMaxNesting = 256;
    struct Nest {
      int& depth;
      explicit Nest(int& d) : depth(++d) {}
      ~Nest() { --depth; }
    } nest(nesting_);
    if (nesting_ > kMaxNesting) failAt(t, "an expression nests too deep");
    if (isPunct(t, '(')) {
      uint32_t v = expr(0);
      if (!acceptPunct(')')) failAt(peek(), "a ')' is missing");
      return v;
    }
    if (isPunct(t, '-')) return uint32_t(-int64_t(atom()));
    if (isPunct(t, '~')) return ~atom();
    failAt(t, t.kind == Tok::End ? "a value is missing at the end" : "a number or a name is expected");
  }

  // expr := term { ('|' | '+') term };  term := [NOT] atom   (NOT clears the bits from the result)
  uint32_t expr(uint32_t base) {
    uint32_t v = base;
    bool first = true;
    while (true) {
      bool negate = false;
      if (isWord(peek(), "NOT")) {
        ++pos_;
        negate = true;
      }
      uint32_t a = atom();
      if (negate)
        v &= ~a;
      else if (first && base == 0)
        v = a;
      else
        v |= a;
      first = false;
      if (acceptPunct('|')) continue;
      if (!isPunct(peek(), '+')) return v;
      while (acceptPunct('+')) v += atom();  // '+' adds (no NOT allowed after it)
      if (!acceptPunct('|')) return v;
    }
  }

  int16_t coordinate(const char* what) {
    const Token& at = peek();
    int64_t v = int32_t(expr(0));
    if (v < -32768 || v > 32767) failAt(at, std::string(what) + " is out of range");
    return int16_t(v);
  }

  uint16_t idValue() {
    const Token& at = peek();
    int64_t v = int32_t(expr(0));
    if (v < -32768 || v > 65535) failAt(at, "an id is out of range");
    return uint16_t(v);
  }

  // A resource name: a number or #define name is an id; other names are text (upper case).
  res::ResKey resourceName(ResType type) {
    Token t = next();
    res::ResKey key;
    key.type = type;
    if (t.kind == Tok::Number) {
      if (t.number > 0xFFFF) failAt(t, "an id is out of range");
      key.id = uint16_t(t.number);
    } else if (t.kind == Tok::Ident) {
      auto d = defines_.find(t.text);
      if (d != defines_.end()) {
        key.id = uint16_t(d->second);
      } else {
        key.numeric = false;
        key.name = upper(t.text);
      }
    } else if (t.kind == Tok::String) {
      key.numeric = false;
      key.name = upper(t.text);
      if (key.name.empty()) failAt(t, "a resource name is empty");
    } else {
      failAt(t, "a resource name is expected");
    }
    return key;
  }

  void add(const res::ResKey& key, std::vector<std::byte> data, int line) {
    auto text = key.text();
    if (!seen_.insert(text).second) fail(line, text + " is defined twice");
    result_.items.push_back(res::BundleItem{key, std::move(data)});
  }

  void skipMemoryOptions() {
    static const char* const options[] = {"DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
                                          "IMPURE",      "PRELOAD",  "LOADONCALL"};
    while (peek().kind == Tok::Ident) {
      bool skipped = false;
      for (const char* o : options)
        if (isWord(peek(), o)) skipped = true;
      if (!skipped) return;
      ++pos_;
    }
  }

  // ---- statements -------------------------------------------------------------------
  void statement() {
    const Token& t = peek();
    if (isWord(t, "STRINGTABLE")) {
      ++pos_;
      stringTable();
      return;
    }
    if (t.kind != Tok::Ident && t.kind != Tok::Number && t.kind != Tok::String)
      failAt(t, "a statement is expected");
    size_t save = pos_;
    ++pos_;
    const Token& kind = peek();
    ResType type;
    if (isWord(kind, "DIALOG"))
      type = ResType::Dialog;
    else if (isWord(kind, "MENU"))
      type = ResType::Menu;
    else if (isWord(kind, "ICON"))
      type = ResType::Icon;
    else if (isWord(kind, "CURSOR"))
      type = ResType::Cursor;
    else if (isWord(kind, "BITMAP"))
      type = ResType::Bitmap;
    else
      failAt(t, "unknown statement \"" + (t.kind == Tok::Number ? std::to_string(t.number) : t.text) + " " +
                    kind.text + "\"");
    pos_ = save;
    int line = t.line;
    res::ResKey key = resourceName(type);
    ++pos_;  // the kind word
    skipMemoryOptions();
    switch (type) {
      case ResType::Dialog:
        add(key, res::encodeDialog(dialog(line)), line);
        break;
      case ResType::Menu:
        add(key, res::encodeMenu(menu()), line);
        break;
      default:
        add(key, res::encodeImage(imageFile(type)), line);
        break;
    }
  }

  // STRINGTABLE [options] BEGIN { id [,] "text" } END
  void stringTable() {
    skipMemoryOptions();
    expectBegin();
    while (!acceptEnd()) {
      int line = peek().line;
      uint16_t id = idValue();
      acceptPunct(',');
      std::string text = expectString("a string-table text");
      res::ResKey key;
      key.id = id;
      add(key,
          std::vector<std::byte>(reinterpret_cast<const std::byte*>(text.data()),
                                 reinterpret_cast<const std::byte*>(text.data()) + text.size()),
          line);
    }
  }

  // name DIALOG x, y, cx, cy {STYLE | EXSTYLE | CAPTION | FONT | MENU | CLASS} BEGIN controls END
  res::DialogTemplate dialog(int line) {
    res::DialogTemplate d;
    d.x = coordinate("x");
    expectComma();
    d.y = coordinate("y");
    expectComma();
    d.cx = coordinate("the width");
    expectComma();
    d.cy = coordinate("the height");
    if (d.cx < 0 || d.cy < 0) fail(line, "a dialog's size is negative");
    uint32_t defaultStyle = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU, until STYLE says otherwise
    bool haveStyle = false, haveCaption = false;
    while (true) {
      const Token& t = peek();
      if (isWord(t, "STYLE")) {
        ++pos_;
        d.style = expr(0);
        haveStyle = true;
      } else if (isWord(t, "EXSTYLE")) {
        ++pos_;
        d.exStyle = expr(0);
      } else if (isWord(t, "CAPTION")) {
        ++pos_;
        d.caption = expectString("CAPTION");
        haveCaption = true;
      } else if (isWord(t, "FONT")) {
        ++pos_;
        uint16_t size = idValue();
        expectComma();
        d.fontSize = size;
        d.fontFace = expectString("the FONT face");
        if (size == 0) failAt(t, "a FONT size of 0");
      } else if (isWord(t, "MENU")) {
        ++pos_;
        res::ResKey m = resourceName(ResType::Menu);
        d.menu = m.numeric ? "#" + std::to_string(m.id) : m.name;
      } else if (isWord(t, "CLASS")) {
        ++pos_;
        Token c = next();
        if (c.kind != Tok::String && c.kind != Tok::Ident) failAt(c, "CLASS needs a name");
        d.className = c.text;
      } else {
        break;
      }
    }
    if (!haveStyle) d.style = defaultStyle;
    if (haveCaption) d.style |= 0x00C00000;  // CAPTION brings WS_CAPTION
    if (d.fontSize) d.style |= 0x40;         // FONT brings DS_SETFONT
    expectBegin();
    std::set<uint16_t> ids;
    while (!acceptEnd()) {
      int cline = peek().line;
      res::DialogControl c = control();
      // A combo box's height includes its dropped list, which may reach past the dialog's
      // bottom: only its top must lie inside.
      int bottom = upper(c.className) == "COMBOBOX" ? c.y + 1 : c.y + c.cy;
      if (c.x < 0 || c.y < 0 || int(c.x) + c.cx > d.cx || bottom > d.cy)
        fail(cline, "control " + std::to_string(int16_t(c.id)) + " lies outside its dialog");
      if (c.id != 0xFFFF && c.id != 0 && !ids.insert(c.id).second)
        fail(cline, "control id " + std::to_string(c.id) + " is used twice in the dialog");
      d.controls.push_back(std::move(c));
    }
    return d;
  }

  struct ControlKind {
    const char* keyword;
    const char* className;
    uint32_t style;  // added to WS_CHILD | WS_VISIBLE
    enum Shape { Text, NoText, Icon, Generic } shape;
  };

  res::DialogControl control() {
    static const ControlKind kinds[] = {
        {"PUSHBUTTON", "BUTTON", 0x00010000 | 0x00, ControlKind::Text},
        {"DEFPUSHBUTTON", "BUTTON", 0x00010000 | 0x01, ControlKind::Text},
        {"CHECKBOX", "BUTTON", 0x00010000 | 0x02, ControlKind::Text},
        {"AUTOCHECKBOX", "BUTTON", 0x00010000 | 0x03, ControlKind::Text},
        {"RADIOBUTTON", "BUTTON", 0x04, ControlKind::Text},
        {"AUTORADIOBUTTON", "BUTTON", 0x09, ControlKind::Text},
        {"GROUPBOX", "BUTTON", 0x07, ControlKind::Text},
        {"LTEXT", "STATIC", 0x00020000 | 0x00, ControlKind::Text},
        {"CTEXT", "STATIC", 0x00020000 | 0x01, ControlKind::Text},
        {"RTEXT", "STATIC", 0x00020000 | 0x02, ControlKind::Text},
        {"EDITTEXT", "EDIT", 0x00800000 | 0x00010000, ControlKind::NoText},
        {"LISTBOX", "LISTBOX", 0x00800000 | 0x00200000 | 0x01, ControlKind::NoText},
        {"COMBOBOX", "COMBOBOX", 0x00010000 | 0x01, ControlKind::NoText},
        {"SCROLLBAR", "SCROLLBAR", 0x00, ControlKind::NoText},
        {"ICON", "STATIC", 0x03, ControlKind::Icon},
        {"CONTROL", "", 0, ControlKind::Generic},
    };
    const Token t = next();
    const ControlKind* kind = nullptr;
    for (const ControlKind& k : kinds)
      if (isWord(t, k.keyword)) kind = &k;
    if (!kind) failAt(t, "unknown control \"" + t.text + "\"");
    constexpr uint32_t kChildVisible = 0x40000000 | 0x10000000;
    res::DialogControl c;
    c.className = kind->className;
    uint32_t base = kChildVisible | kind->style;
    switch (kind->shape) {
      case ControlKind::Text:
        c.text = expectString("a control's text");
        expectComma();
        break;
      case ControlKind::Icon: {
        Token n = next();
        if (n.kind == Tok::String || n.kind == Tok::Ident)
          c.text = n.text;
        else if (n.kind == Tok::Number)
          c.text = "#" + std::to_string(n.number);
        else
          failAt(n, "ICON needs an icon name");
        expectComma();
        break;
      }
      case ControlKind::Generic:
        c.text = expectString("a control's text");
        expectComma();
        break;
      case ControlKind::NoText:
        break;
    }
    c.id = idValue();
    expectComma();
    if (kind->shape == ControlKind::Generic) {
      Token cls = next();
      if (cls.kind != Tok::String && cls.kind != Tok::Ident) failAt(cls, "CONTROL needs a class name");
      c.className = cls.kind == Tok::Ident ? upper(cls.text) : cls.text;
      expectComma();
      c.style = expr(kChildVisible);
      expectComma();
    }
    c.x = coordinate("x");
    expectComma();
    c.y = coordinate("y");
    bool sized = true;
    if (kind->shape == ControlKind::Icon)
      sized = acceptPunct(',');
    else
      expectComma();
    if (sized) {
      c.cx = coordinate("the width");
      expectComma();
      c.cy = coordinate("the height");
    }
    if (c.cx < 0 || c.cy < 0) failAt(t, "a control's size is negative");
    if (kind->shape != ControlKind::Generic) {
      c.style = base;
      if (acceptPunct(',')) c.style = expr(base);
    }
    if (acceptPunct(',')) c.exStyle = expr(0);
    return c;
  }

  // MENU BEGIN { MENUITEM "text", id [flags] | MENUITEM SEPARATOR | POPUP "text" [flags] BEGIN ... END } END
  res::MenuTemplate menu() {
    res::MenuTemplate m;
    expectBegin();
    menuItems(m.items, 0);
    if (m.items.empty()) failAt(peek(), "a menu has no items");
    return m;
  }

  uint16_t menuFlags() {
    uint16_t flags = 0;
    while (true) {
      size_t save = pos_;
      acceptPunct(',');
      const Token& t = peek();
      if (isWord(t, "GRAYED"))
        flags |= 0x0001;
      else if (isWord(t, "INACTIVE"))
        flags |= 0x0002;
      else if (isWord(t, "CHECKED"))
        flags |= 0x0008;
      else if (isWord(t, "MENUBARBREAK"))
        flags |= 0x0020;
      else if (isWord(t, "MENUBREAK"))
        flags |= 0x0040;
      else {
        pos_ = save;
        return flags;
      }
      ++pos_;
    }
  }

  void menuItems(std::vector<res::MenuItem>& items, int depth) {
    if (depth > 8) failAt(peek(), "popups nest too deep");
    while (!acceptEnd()) {
      Token t = next();
      res::MenuItem item;
      if (isWord(t, "MENUITEM")) {
        if (isWord(peek(), "SEPARATOR")) {
          ++pos_;
          item.flags = 0x0800;
        } else {
          item.text = expectString("a menu item's text");
          expectComma();
          item.id = idValue();
          item.flags = menuFlags();
        }
      } else if (isWord(t, "POPUP")) {
        item.text = expectString("a popup's text");
        item.flags = uint16_t(menuFlags() | 0x0010);
        expectBegin();
        menuItems(item.children, depth + 1);
      } else {
        failAt(t, "MENUITEM or POPUP is expected");
      }
      items.push_back(std::move(item));
    }
  }

  // name ICON|CURSOR|BITMAP "file"
  res::ImageData imageFile(ResType type) {
    Token t = next();
    if (t.kind != Tok::String) failAt(t, "an image file name in quotes is expected");
    std::string path = joinPath(file_, t.text);
    auto content = read_(path);
    if (!content) failAt(t, "cannot read \"" + t.text + "\"");
    result_.dependencies.push_back(path);
    size_t dot = t.text.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : upper(t.text.substr(dot));
    base::ConstBytes bytes = base::asBytes(content->data(), content->size());
    auto image = ext == ".PXA"   ? parsePxa(*content, t.text)
                 : ext == ".BMP" ? readBmpFile(bytes, t.text)
                 : ext == ".ICO" || ext == ".CUR"
                     ? readIconFile(bytes, t.text)
                     : base::ErrorOr<res::ImageData>(
                           base::makeError(1, "\"" + t.text + "\" is not a .pxa, .bmp, .ico or .cur image"));
    if (!image) failAt(t, image.error().message);
    if (image->kind != type)
      failAt(t, "\"" + t.text + "\" is a " + res::resTypeName(image->kind) + ", not a " +
                    res::resTypeName(type));
    if (type != ResType::Bitmap && (image->width != 32 || image->height != 32))
      failAt(t, "icons and cursors are 32 x 32");
    return std::move(image.value());
  }

  std::string file_;
  const FileReader& read_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int lastLine_ = 1;
  int nesting_ = 0;  // atoms being read inside one another
  std::map<std::string, uint32_t> defines_;
  std::set<std::string> seen_;
  CompileResult result_;
};

}  // namespace

base::ErrorOr<CompileResult> compile(const std::string& source, const std::string& fileName,
                                     const FileReader& read) {
  Compiler c(fileName, read);
  return c.run(source);
}

}  // namespace rcc
