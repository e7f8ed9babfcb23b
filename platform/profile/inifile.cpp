// Profile-file text: line classification, lookups and the in-place edits.
#include "platform/profile/inifile.h"

#include "base/codepage.h"

namespace profile {

std::string trimBlanks(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (base::cp1252Upper(static_cast<uint8_t>(a[i])) != base::cp1252Upper(static_cast<uint8_t>(b[i])))
      return false;
  return true;
}

IniText::IniText(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t newline = text.find('\n', at);
    size_t lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view whole = text.substr(at, lineEnd - at);
    at = lineEnd;
    // The ending is the trailing "\n" or "\r\n" of the line, if any.
    size_t eolLength = whole.empty() || whole.back() != '\n'                  ? 0
                       : whole.size() >= 2 && whole[whole.size() - 2] == '\r' ? 2
                                                                              : 1;
    std::string_view content = whole.substr(0, whole.size() - eolLength);
    IniLine line;
    line.eol.assign(whole.substr(content.size()));
    line.text.assign(content);
    std::string trimmed = trimBlanks(content);
    if (trimmed.empty()) {
      line.kind = IniLine::Kind::Blank;
    } else if (trimmed[0] == ';') {
      line.kind = IniLine::Kind::Comment;
    } else if (trimmed[0] == '[') {
      line.kind = IniLine::Kind::Section;
      size_t close = trimmed.find(']');
      line.name = trimBlanks(
          std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else {
      line.kind = IniLine::Kind::Key;
      size_t equals = trimmed.find('=');
      line.name = trimBlanks(std::string_view(trimmed).substr(0, equals));
      if (equals != std::string::npos) line.value = trimBlanks(std::string_view(trimmed).substr(equals + 1));
    }
    lines_.push_back(std::move(line));
  }
}

std::string IniText::str() const {
  std::string out;
  for (const IniLine& line : lines_) out += line.text + line.eol;
  return out;
}

size_t IniText::findSection(std::string_view section, size_t from) const {
  for (size_t i = from; i < lines_.size(); ++i)
    if (lines_[i].kind == IniLine::Kind::Section && sameName(lines_[i].name, section)) return i;
  return std::string::npos;
}

size_t IniText::sectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != IniLine::Kind::Section) ++i;
  return i;
}

std::string IniText::defaultEol() const {
  for (const IniLine& line : lines_)
    if (!line.eol.empty()) return line.eol;
  return "\r\n";
}

void IniText::endLine(size_t index) {
  IniLine& line = lines_[index];
  if (!line.eol.empty()) return;
  line.eol = defaultEol();
  // A CR that ends the text would join a bare LF into a CR LF ending and drop out of the
  // line when the file is read back; a full CR LF after it keeps it.
  if (line.eol == "\n" && !line.text.empty() && line.text.back() == '\r') line.eol = "\r\n";
}

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  size_t header = findSection(section);
  if (header == std::string::npos) return std::nullopt;
  for (size_t i = header + 1, end = sectionEnd(header); i < end; ++i)
    if (lines_[i].kind == IniLine::Kind::Key && sameName(lines_[i].name, key)) return lines_[i].value;
  return std::nullopt;
}

std::optional<std::vector<std::string>> IniText::keys(std::string_view section) const {
  size_t header = findSection(section);
  if (header == std::string::npos) return std::nullopt;
  std::vector<std::string> names;
  for (size_t i = header + 1, end = sectionEnd(header); i < end; ++i)
    if (lines_[i].kind == IniLine::Kind::Key) names.push_back(lines_[i].name);
  return names;
}

bool IniText::setValue(std::string_view section, std::string_view key, std::string_view value) {
  std::string text = std::string(key) + "=" + std::string(value);
  size_t header = findSection(section);
  if (header != std::string::npos) {
    size_t end = sectionEnd(header);
    size_t lastKey = header;
    for (size_t i = header + 1; i < end; ++i) {
      if (lines_[i].kind != IniLine::Kind::Key) continue;
      if (sameName(lines_[i].name, key)) {
        if (lines_[i].text == text) return false;
        lines_[i].text = text;
        lines_[i].name = std::string(key);
        lines_[i].value = std::string(value);
        return true;
      }
      lastKey = i;
    }
    // The new line takes over the ending of the line it follows, which gets a full one,
    // so a file without a final line ending keeps that shape.
    IniLine line{IniLine::Kind::Key, text, lines_[lastKey].eol, std::string(key), std::string(value)};
    endLine(lastKey);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastKey) + 1, std::move(line));
    return true;
  }
  std::string eol = defaultEol();
  if (!lines_.empty()) {
    endLine(lines_.size() - 1);
    if (lines_.back().kind != IniLine::Kind::Blank)
      lines_.push_back(IniLine{IniLine::Kind::Blank, "", eol, "", ""});
  }
  lines_.push_back(
      IniLine{IniLine::Kind::Section, "[" + std::string(section) + "]", eol, std::string(section), ""});
  lines_.push_back(IniLine{IniLine::Kind::Key, text, eol, std::string(key), std::string(value)});
  return true;
}

bool IniText::deleteKey(std::string_view section, std::string_view key) {
  bool changed = false;
  for (size_t header = findSection(section); header != std::string::npos;
       header = findSection(section, header + 1)) {
    for (size_t i = header + 1; i < sectionEnd(header);) {
      if (lines_[i].kind == IniLine::Kind::Key && sameName(lines_[i].name, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
  }
  return changed;
}

bool IniText::deleteSection(std::string_view section) {
  bool changed = false;
  for (size_t header = findSection(section); header != std::string::npos;
       header = findSection(section, header)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(header)));
    changed = true;
  }
  return changed;
}

}  // namespace profile
