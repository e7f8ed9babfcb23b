// The text model of a profile file: its lines with their own endings, classified as
// section headers, keys, comments and blank lines, and the edits the profile functions
// make to it. Pure text in, text out; the file access lives in profile_io.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

struct IniLine {
  enum class Kind { Blank, Comment, Section, Key };
  Kind kind = Kind::Blank;
  std::string text;   // the line without its ending
  std::string eol;    // "\r\n", "\n" or "" (last line without an ending)
  std::string name;   // section name or key, blanks trimmed
  std::string value;  // key value, blanks trimmed
};

class IniText {
 public:
  explicit IniText(std::string_view text);
  std::string str() const;

  // First section of that name (case ignored); its value for `key`, or nullopt.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Keys of the first section of that name, in file order; nullopt when there is none.
  std::optional<std::vector<std::string>> keys(std::string_view section) const;

  // Edits; each returns true when the text changed.
  bool setValue(std::string_view section, std::string_view key, std::string_view value);
  bool deleteKey(std::string_view section, std::string_view key);
  bool deleteSection(std::string_view section);

 private:
  size_t findSection(std::string_view section, size_t from = 0) const;  // npos when absent
  size_t sectionEnd(size_t header) const;                               // index past its last line
  std::string defaultEol() const;
  void endLine(size_t index);  // gives a line without an ending the file's usual one

  std::vector<IniLine> lines_;
};

bool sameName(std::string_view a, std::string_view b);  // CP1252 case-insensitive
std::string trimBlanks(std::string_view text);

}  // namespace profile
