// corv-rcc: the resource compiler. Parses the RC-like source format (string tables, dialogs,
// menus, icons, cursors, bitmaps, #include of "#define NAME number" headers) and the .pxa
// pixel-art images into bundle items. Errors name the file and line: "file.rc(12): text".
//
//   file      := { directive | STRINGTABLE [opts] BEGIN { id [","] string } END
//                | name DIALOG [opts] x "," y "," cx "," cy { STYLE e | EXSTYLE e | CAPTION s
//                  | FONT n "," s | MENU name | CLASS s } BEGIN { control } END
//                | name MENU [opts] BEGIN items END | name (ICON | CURSOR | BITMAP) [opts] s }
//   directive := "#include" s | "#define" NAME e            (headers: only #define lines count)
//   items     := { MENUITEM s "," id { [","] flag } | MENUITEM SEPARATOR
//                | POPUP s { [","] flag } BEGIN items END }     flag := GRAYED | INACTIVE | CHECKED
//                                                                     | MENUBARBREAK | MENUBREAK
//   control   := CONTROL s "," id "," class "," e "," x "," y "," cx "," cy [ "," e ]
//              | (PUSHBUTTON | DEFPUSHBUTTON | LTEXT | CTEXT | RTEXT | GROUPBOX | CHECKBOX
//                | AUTOCHECKBOX | RADIOBUTTON | AUTORADIOBUTTON) s "," id "," x "," y "," cx "," cy
//                [ "," e [ "," e ] ]
//              | (EDITTEXT | LISTBOX | COMBOBOX | SCROLLBAR) id "," x "," y "," cx "," cy [ "," e [ "," e ] ]
//              | ICON name "," id "," x "," y [ "," cx "," cy [ "," e [ "," e ] ] ]
//   e         := term { ("|" | "+") term };  term := [NOT] atom (NOT clears bits of the default)
//   atom      := number | NAME (#define or a surface constant) | "(" e ")" | "-" atom | "~" atom
// Names are stored upper case; a #define'd name is its number. BEGIN/END may be { }. Control
// styles start from their kind's default plus WS_CHILD | WS_VISIBLE; CAPTION adds WS_CAPTION
// and FONT adds DS_SETFONT to the dialog style. Icons and cursors are 32 x 32.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/res/format/format.h"

namespace rcc {

// Reads a file by the path the compiler resolved (relative paths joined to the including
// file's folder); nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

struct CompileResult {
  std::vector<res::BundleItem> items;
  std::vector<std::string> dependencies;  // every file read besides the source
};

// On failure the error's code is the line and its message "file(line): what was wrong".
base::ErrorOr<CompileResult> compile(const std::string& source, const std::string& fileName,
                                     const FileReader& read);

// A .pxa image (text pixel art); errors as above.
base::ErrorOr<res::ImageData> parsePxa(const std::string& text, const std::string& fileName);

// The generated C++ file: the bundle bytes, an accessor `function` and a registration under
// `module`.
std::string generateCpp(const std::vector<std::byte>& bundle, const std::string& module,
                        const std::string& function);

// Readers of our own .bmp, .ico and .cur files; errors name the file.
base::ErrorOr<res::ImageData> readBmpFile(base::ConstBytes bytes, const std::string& fileName);
base::ErrorOr<res::ImageData> readIconFile(base::ConstBytes bytes, const std::string& fileName);

// Image files for the distribution tree (--emit-file): .ico and .cur with AND and XOR masks,
// and .bmp; 4 bits with a 16-colour palette when the image has no more colours (8 or 24 otherwise).
std::vector<std::byte> writeIconFile(const res::ImageData& image);
std::vector<std::byte> writeBmpFile(const res::ImageData& image);

}  // namespace rcc
