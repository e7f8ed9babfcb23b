// The resource compiler: a grammar table (source -> compiled dump, or error and line), the
// .pxa error table, the golden dump of a small bundle, and the bundle reader's checks.
#include "platform/res/rcc/rcc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "testsupport/testsupport.h"

namespace {

std::string readData(const std::string& name) {
  return testsupport::hostText(std::string(CORVANE_TEST_DATA) + "/" + name);
}

// Files the compiler may read in the table cases.
const std::map<std::string, std::string>& files() {
  static const std::map<std::string, std::string> f = {
      {"ids.h",
       "#pragma once\n#define ID_A 7\n#define ID_B (ID_A)\n#define NOT_A_NUMBER foo(x)\nint code = 1;\n"
       "#define ID_C (ID_A + 0x10) // seven past sixteen\n#define ID_D -2\n#define ID_E (WS_CHILD | 1)\n"},
      {"loop.h", "#include \"loop.h\"\n"},
      {"bad.h", "#include \"missing.h\"\n"},
      {"i.pxa", "pxa 1\nkind icon\nsize 32 32\npalette\n. transparent\npixels\n" +
                    [] {
                      std::string s;
                      for (int i = 0; i < 32; ++i) s += std::string(32, '.') + "\n";
                      return s;
                    }()},
      {"small.pxa", "pxa 1\nkind icon\nsize 2 1\npalette\n. white\npixels\n..\n"},
      {"b.pxa", "pxa 1\nkind bitmap\nsize 2 1\npalette\n. white\n# black\npixels\n.#\n"},
  };
  return f;
}

std::optional<std::string> reader(const std::string& path) {
  auto it = files().find(path);
  if (it == files().end()) return std::nullopt;
  return it->second;
}

// The compiled bundle as a dump, or the error message.
std::string compileToText(const std::string& source) {
  auto r = rcc::compile(source, "t.rc", reader);
  if (!r) return "error " + r.error().message;
  auto bytes = res::writeBundle(std::move(r->items));
  auto view = res::BundleView::open(bytes);
  return view ? view->dump() : "unreadable " + view.error().message;
}

TEST(RccGrammar, StatementsCompileToTheirItems) {
  struct Case {
    const char* source;
    const char* dump;
  };
  const Case cases[] = {
      {"STRINGTABLE BEGIN 1 \"a\" 2, \"b\" END", "STRING 1 \"a\"\nSTRING 2 \"b\"\n"},
      {"STRINGTABLE DISCARDABLE { 10, \"x\"\"y\\\\z\" }", "STRING 10 \"x\\\"y\\\\z\"\n"},
      {"#include \"ids.h\"\nSTRINGTABLE BEGIN ID_B, \"seven\" END", "STRING 7 \"seven\"\n"},
      {"#include \"ids.h\"\nSTRINGTABLE BEGIN ID_C, \"c\" ID_D \"d\" END",
       "STRING 23 \"c\"\nSTRING 65534 \"d\"\n"},
      {"#define MINE 0x10\nSTRINGTABLE BEGIN MINE \"hex\" END", "STRING 16 \"hex\"\n"},
      {"#define PRIVATE (WM_USER + 109)\nSTRINGTABLE BEGIN PRIVATE \"1133\" END", "STRING 1133 \"1133\"\n"},
      {"STRINGTABLE BEGIN WM_USER + 100 + 9, \"sum\" 2 + 3 | 8 \"mixed\" END",
       "STRING 13 \"mixed\"\nSTRING 1133 \"sum\"\n"},
      {"/* block\ncomment */ STRINGTABLE BEGIN 1 \"\\xE9\" END // tail", "STRING 1 \"\\xE9\"\n"},
      {"STRINGTABLE BEGIN 1 \"caf\xC3\xA9\" END", "STRING 1 \"caf\\xE9\"\n"},
      {"m MENU BEGIN MENUITEM \"A\", 5 MENUITEM SEPARATOR POPUP \"P\", GRAYED BEGIN MENUITEM \"B\", 6, "
       "MENUBARBREAK END END",
       "MENU M\n  item \"A\" id=5 flags=0\n  item \"\" id=0 flags=2048\n  item \"P\" id=0 flags=17\n"
       "    item \"B\" id=6 flags=32\n"},
      {"d DIALOG 0, 0, 100, 50 BEGIN END",
       "DIALOG D 0,0,100,50 style=80880000 ex=00000000 font=0,\"\" caption=\"\" menu=\"\" class=\"\"\n"},
      {"d DIALOG 1, 2, 100, 50 STYLE WS_POPUP | WS_VISIBLE EXSTYLE WS_EX_TOPMOST CAPTION \"T\" MENU 12 CLASS "
       "\"K\" "
       "BEGIN END",
       "DIALOG D 1,2,100,50 style=90C00000 ex=00000008 font=0,\"\" caption=\"T\" menu=\"#12\" class=\"K\"\n"},
      {"d DIALOG 0, 0, 100, 50 BEGIN CHECKBOX \"c\", 3, 0, 0, 10, 10, BS_LEFTTEXT | NOT WS_TABSTOP "
       "LISTBOX 4, 10, 10, 20, 20, LBS_SORT, WS_EX_ACCEPTFILES SCROLLBAR 5, 0, 40, 100, 10, SBS_VERT END",
       "DIALOG D 0,0,100,50 style=80880000 ex=00000000 font=0,\"\" caption=\"\" menu=\"\" class=\"\"\n"
       "  control \"BUTTON\" \"c\" id=3 style=50000022 ex=00000000 0,0,10,10\n"
       "  control \"LISTBOX\" \"\" id=4 style=50A00003 ex=00000010 10,10,20,20\n"
       "  control \"SCROLLBAR\" \"\" id=5 style=50000001 ex=00000000 0,40,100,10\n"},
      // A combo box's height is that of its dropped list, which may reach past the dialog (RUN_DLG).
      {"d DIALOG 0, 0, 219, 55 BEGIN COMBOBOX 310, 6, 27, 207, 120 CONTROL \"\", 311, \"ComboBox\", 0, 6, "
       "40, 9, 90 END",
       "DIALOG D 0,0,219,55 style=80880000 ex=00000000 font=0,\"\" caption=\"\" menu=\"\" class=\"\"\n"
       "  control \"COMBOBOX\" \"\" id=310 style=50010001 ex=00000000 6,27,207,120\n"
       "  control \"ComboBox\" \"\" id=311 style=50000000 ex=00000000 6,40,9,90\n"},
      {"d DIALOG 0, 0, 100, 50 BEGIN CONTROL \"x\", 9, button, BS_OWNERDRAW, 0, 0, 5, 5, 1 END",
       "DIALOG D 0,0,100,50 style=80880000 ex=00000000 font=0,\"\" caption=\"\" menu=\"\" class=\"\"\n"
       "  control \"BUTTON\" \"x\" id=9 style=5000000B ex=00000001 0,0,5,5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(compileToText(c.source), c.dump) << c.source;
}

TEST(RccGrammar, ImageStatementsCarryThePixelsAndMasks) {
  auto r = rcc::compile("Ic ICON \"i.pxa\"\n7 BITMAP MOVEABLE \"b.pxa\"", "t.rc", reader);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->dependencies, (std::vector<std::string>{"i.pxa", "b.pxa"}));
  ASSERT_EQ(r->items.size(), 2u);
  EXPECT_EQ(r->items[0].key.text(), "ICON IC");
  auto icon = res::decodeImage(r->items[0].data);
  ASSERT_TRUE(icon.ok());
  EXPECT_EQ(icon->andMask, std::vector<uint8_t>(32 * 32, 1));  // all transparent
  EXPECT_EQ(r->items[1].key.text(), "BITMAP 7");
  auto bitmap = res::decodeImage(r->items[1].data);
  ASSERT_TRUE(bitmap.ok());
  EXPECT_EQ(bitmap->pixels, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
  EXPECT_TRUE(bitmap->andMask.empty());
}

TEST(RccGrammar, ErrorsNameFileAndLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"FOO BAR", "t.rc(1): unknown statement \"FOO BAR\""},
      {"\n\nSTRINGTABLE BEGIN 1 \"a\"", "t.rc(3): END is missing"},
      {"STRINGTABLE BEGIN\n1 \"a\"\n1 \"b\" END", "t.rc(3): STRING 1 is defined twice"},
      {"STRINGTABLE BEGIN UNDEFINED_ID \"a\" END", "t.rc(1): undefined name \"UNDEFINED_ID\""},
      {"STRINGTABLE BEGIN 1 \"open", "t.rc(1): a string is not closed"},
      {"STRINGTABLE BEGIN 1 \"\\q\" END", "t.rc(1): unknown escape \\q"},
      {"STRINGTABLE BEGIN 1 \"\xE2\x82\xAC\xE2\x98\x83\" END",
       "t.rc(1): a character of the text has no CP1252 form"},
      {"STRINGTABLE BEGIN 1 \"\xC3\" END", "t.rc(1): the text is not valid UTF-8"},
      {"STRINGTABLE BEGIN 99999 \"a\" END", "t.rc(1): an id is out of range"},
      {"#ifdef X\n", "t.rc(1): only #include and #define are read"},
      {"#include \"nothere.h\"", "t.rc(1): cannot read \"nothere.h\""},
      {"#include \"bad.h\"", "t.rc(1): bad.h(1): cannot read \"missing.h\""},
      {"#include \"loop.h\"",
       "t.rc(1): loop.h(1): loop.h(1): loop.h(1): loop.h(1): loop.h(1): loop.h(1): loop.h(1): "
       "loop.h(1): #include nests too deep"},
      {"#define X\n", "t.rc(1): #define X has no value"},
      {"#define X 1 +\n", "t.rc(1): #define X is not a number"},
      {"#include \"ids.h\"\nSTRINGTABLE BEGIN NOT_A_NUMBER \"a\" END",
       "t.rc(2): undefined name \"NOT_A_NUMBER\""},
      {"d DIALOG 0, 0, 100, 50\nBEGIN\n PUSHBUTTON \"OK\", 1, 90, 0, 20, 10\nEND",
       "t.rc(3): control 1 lies outside its dialog"},
      {"d DIALOG 0, 0, 100, 50\nBEGIN\n LTEXT \"a\", 4, 0, 0, 5, 5\n LTEXT \"b\", 4, 0, 10, 5, 5\nEND",
       "t.rc(4): control id 4 is used twice in the dialog"},
      {"d DIALOG 0, 0, 100 BEGIN END", "t.rc(1): a comma is missing"},
      {"d DIALOG 0, 0, 100, 50 BEGIN COMBOBOX 310, 0, 50, 100, 90 END",
       "t.rc(1): control 310 lies outside its dialog"},
      {"d DIALOG 0, 0, 100, 50 BEGIN WIDGET 1 END", "t.rc(1): unknown control \"WIDGET\""},
      {"m MENU BEGIN END", "t.rc(1): a menu has no items"},
      {"m MENU BEGIN ITEM \"a\", 1 END", "t.rc(1): MENUITEM or POPUP is expected"},
      {"x ICON \"missing.pxa\"", "t.rc(1): cannot read \"missing.pxa\""},
      {"x ICON \"b.pxa\"", "t.rc(1): \"b.pxa\" is a BITMAP, not a ICON"},
      {"x ICON \"small.pxa\"", "t.rc(1): icons and cursors are 32 x 32"},
      {"x ICON \"ids.h\"", "t.rc(1): \"ids.h\" is not a .pxa, .bmp, .ico or .cur image"},
      {"a ICON \"i.pxa\"\nA ICON \"i.pxa\"", "t.rc(2): ICON A is defined twice"},
      {"STRINGTABLE BEGIN 1 \"a\" END $", "t.rc(1): unexpected character '$'"},
      {"STRINGTABLE BEGIN 12abc \"a\" END", "t.rc(1): a number runs into a name"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compileToText(c.source), std::string("error ") + c.message) << c.source;
  // Nesting deep enough to exhaust the stack of a recursive reader ends in an error, not a crash.
  for (const char* open : {"(", "-", "~"}) {
    std::string deep = "STRINGTABLE BEGIN ";
    for (int i = 0; i < 200000; ++i) deep += open;
    EXPECT_EQ(compileToText(deep + "1 \"a\" END"), "error t.rc(1): an expression nests too deep") << open;
  }
}

TEST(RccPxa, ErrorsNameTheLine) {
  const std::string head = "pxa 1\nkind cursor\nsize 2 2\n";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"kind icon\n", "p.pxa(1): the file does not start with \"pxa 1\""},
      {"pxa 2\n", "p.pxa(1): unknown pxa version"},
      {"pxa 1\nkind sprite\n", "p.pxa(2): unknown kind \"sprite\""},
      {"pxa 1\nkind icon\nsize 0 4\n", "p.pxa(3): bad size"},
      {"pxa 1\npalette\n", "p.pxa(2): kind and size come before the palette"},
      {head + "palette\n. chartreuse\n", "p.pxa(5): unknown colour \"chartreuse\""},
      {head + "palette\n. white\n. black\n", "p.pxa(6): palette character '.' is defined twice"},
      {head + "palette\n.. white\n", "p.pxa(5): a palette line is a character and a colour"},
      {head + "palette\n. white\npixels\n..\n.x\n", "p.pxa(8): character 'x' is not in the palette"},
      {head + "palette\n. white\npixels\n...\n", "p.pxa(7): row 1 has 3 pixels, not 2"},
      {head + "palette\n. white\npixels\n..\n", "p.pxa(7): only 1 of 2 rows"},
      {head + "palette\n. white\npixels\n..\n..\n..\n", "p.pxa(9): more rows than the size says"},
      {head + "hotspot 2 0\npalette\n. white\npixels\n..\n..\n",
       "p.pxa(1): the hot spot lies outside the image"},
      {head + "palette\n. white\n", "p.pxa(5): no pixels"},
      {"pxa 1\nkind bitmap\nsize 1 1\npalette\n. transparent\n",
       "p.pxa(5): a bitmap has no transparent or inverting pixels"},
      {"pxa 1\nkind bitmap\nsize 1 1\npalette\na #000001\nb #000002\nc #000003\nd #000004\ne #000005\nf "
       "#000006\n"
       "g #000007\nh #000008\ni #000009\nj #00000A\nk #00000B\nl #00000C\nm #00000D\nn #00000E\no #00000F\n"
       "p #000010\nq #000011\n",
       "p.pxa(21): more than 16 colours"},
      // An icon's transparent pixels are black in its colour image and inverting ones white: with
      // 16 other colours in use it would need 18, and the icon cache reads only 16-colour icons.
      {[] {
         std::string s = "pxa 1\nkind icon\nsize 18 1\npalette\n. transparent\n~ invert\n";
         std::string row = ".~";
         for (int i = 0; i < 16; ++i) {
           char key = char('a' + i), hex[8];
           std::snprintf(hex, sizeof hex, "#%02X0000", 0x10 + i);
           s += std::string(1, key) + " " + hex + "\n";
           row += key;
         }
         return s + "pixels\n" + row + "\n";
       }(),
       "p.pxa(1): the image uses more than 16 colours (transparent pixels count as black, inverting ones as "
       "white)"},
  };
  for (const Case& c : cases) {
    auto r = rcc::parsePxa(c.text, "p.pxa");
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().message, c.message) << c.text;
  }
  auto ok = rcc::parsePxa(head + "hotspot 1 0\npalette\n. transparent\n~ invert\n# #102030\npixels\n.~\n#.\n",
                          "p.pxa");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->hotX, 1);
  EXPECT_EQ(ok->pixels, (std::vector<uint32_t>{0, 0xFFFFFF, 0x102030, 0}));
  EXPECT_EQ(ok->andMask, (std::vector<uint8_t>{1, 1, 0, 1}));
}

TEST(RccGolden, SampleBundleDump) {
  auto read = [](const std::string& path) -> std::optional<std::string> {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::string source = readData("sample.rc");
  auto r = rcc::compile(source, std::string(CORVANE_TEST_DATA) + "/sample.rc", read);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->dependencies.size(), 4u);  // ids.h and the three images
  auto bytes = res::writeBundle(std::move(r->items));
  auto view = res::BundleView::open(bytes);
  ASSERT_TRUE(view.ok());
  EXPECT_EQ(view->dump(), readData("sample.dump"));
}

TEST(BundleReader, DamagedBundlesAreRefusedWithAReason) {
  auto r = rcc::compile("STRINGTABLE BEGIN 1 \"a\" 2 \"bb\" END\nx MENU BEGIN MENUITEM \"m\", 1 END", "t.rc",
                        reader);
  ASSERT_TRUE(r.ok());
  const std::vector<std::byte> good = res::writeBundle(std::move(r->items));
  ASSERT_TRUE(res::BundleView::open(good).ok());
  struct Case {
    const char* name;
    size_t offset;  // byte to change, or the new length when truncating
    int value;      // -1: truncate at offset
    const char* reason;
  };
  const Case cases[] = {
      {"magic", 0, 'X', "no bundle header"},
      {"version", 4, 9, "unknown version"},
      {"truncated", 20, -1, "the size does not match"},
      {"count", 6, 200, "the entry table runs past the end"},
      {"type", 16, 77, "entry 0 has an unknown type"},
      {"data offset", 16 + 8 + 1, 0x7F, "entry 0 data runs past the end"},
      {"order", 16 + 32 + 2, 0, "entries are not sorted or repeat"},
  };
  for (const Case& c : cases) {
    std::vector<std::byte> bad = good;
    if (c.value < 0)
      bad.resize(c.offset);
    else
      bad[c.offset] = std::byte(c.value);
    auto v = res::BundleView::open(bad);
    ASSERT_FALSE(v.ok()) << c.name;
    EXPECT_NE(v.error().message.find(c.reason), std::string::npos) << c.name << ": " << v.error().message;
  }
  // Items are checked when decoded: a menu whose count overruns its bytes.
  std::vector<std::byte> menu = res::encodeMenu(res::MenuTemplate{{res::MenuItem{"a", 1, 0, {}}}});
  menu[0] = std::byte(50);
  EXPECT_FALSE(res::decodeMenu(menu).ok());
  menu.resize(3);
  EXPECT_FALSE(res::decodeMenu(menu).ok());
  res::ImageData im;
  im.kind = res::ResType::Icon;
  im.width = im.height = 2;
  im.pixels.assign(4, 0);
  im.andMask.assign(4, 1);
  std::vector<std::byte> image = res::encodeImage(im);
  ASSERT_TRUE(res::decodeImage(image).ok());
  image.pop_back();
  EXPECT_FALSE(res::decodeImage(image).ok());
  res::DialogTemplate d;
  d.controls.resize(2);
  std::vector<std::byte> dialog = res::encodeDialog(d);
  ASSERT_TRUE(res::decodeDialog(dialog).ok());
  dialog.resize(dialog.size() - 5);
  EXPECT_FALSE(res::decodeDialog(dialog).ok());
}

}  // namespace
