// The common dialogs: answered at the API level (the flag checks, the caller's buffer, the
// current directory) and driven through their own controls.
#include "win16/commdlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dosapi/dos.h"
#include "platform/commdlg/ids.h"
#include "platform/testing/harness.h"
#include "win16/kernel.h"
#include "win16/user.h"

using namespace w16;

namespace {

constexpr char kFilter[] = "Text files (*.TXT)\0*.TXT\0All files (*.*)\0*.*\0";

struct FileDialogs : ::testing::Test {
  plat::testing::Harness h{{.drives = {{'C', "hard"}, {'D', "network"}}}};
  char buffer[80] = "start.txt";
  OPENFILENAME ofn;
  void SetUp() override {
    ASSERT_TRUE(h.write_file("C:\\DOCS\\REPORT.TXT", "report"));
    ASSERT_TRUE(h.write_file("C:\\DOCS\\NOTES.DOC", "notes"));
    ASSERT_TRUE(h.write_file("C:\\DOCS\\OLD\\X.TXT", "x"));
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrInitialDir = "C:\\DOCS";
  }
  std::string currentDirectory() {
    return std::string(1, char('A' + dos::currentDrive())) + ":\\" + *dos::currentDirectory(0);
  }
};

TEST_F(FileDialogs, OpenReturnsADosPathAndTheRequestCarriesFiltersAndDirectory) {
  commdlg::OpenFileRequest seen;
  h.on_open_file([&](const commdlg::OpenFileRequest& r) {
    seen = r;
    return std::optional<std::string>("report.txt");
  });
  char title[16] = {};
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST;
  std::string before = currentDirectory();
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "C:\\DOCS\\REPORT.TXT");
  EXPECT_EQ(ofn.nFileOffset, 8);
  EXPECT_EQ(ofn.nFileExtension, 15);
  EXPECT_STREQ(title, "REPORT.TXT");
  EXPECT_EQ(currentDirectory(), before);  // OFN_NOCHANGEDIR
  EXPECT_FALSE(seen.save);
  EXPECT_EQ(seen.title, "Open");
  EXPECT_EQ(seen.initialDirectory, "C:\\DOCS");
  EXPECT_EQ(seen.file, "start.txt");
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[1], (std::pair<std::string, std::string>{"All files (*.*)", "*.*"}));

  ofn.Flags = OFN_HIDEREADONLY;  // without OFN_NOCHANGEDIR the directory becomes current
  h.on_open_file([](const commdlg::OpenFileRequest&) { return std::optional<std::string>("d:x.txt"); });
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "D:\\X.TXT");
  EXPECT_EQ(currentDirectory(), "D:\\");
}

TEST_F(FileDialogs, CancelLeavesTheBufferAlone) {
  h.on_open_file([](const commdlg::OpenFileRequest&) { return std::nullopt; });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "start.txt");
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogs, ChecksAskAgainUntilANameIsAccepted) {
  std::vector<std::string> answers{"missing.txt", "report.txt"};
  h.on_open_file([&](const commdlg::OpenFileRequest&) {
    std::string next = answers.front();
    answers.erase(answers.begin());
    return std::optional<std::string>(next);
  });
  std::vector<std::string> boxes;
  h.on_message_box([&](const std::string& text, const std::string&, UINT) {
    boxes.push_back(text);
    return IDOK;
  });
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "C:\\DOCS\\REPORT.TXT");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].substr(0, 27), "MISSING.TXT\nFile not found.");

  answers = {"c:\\nodir\\a.txt", "report"};  // then the default extension makes REPORT.TXT
  boxes.clear();
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  ofn.lpstrDefExt = "TXT";
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "C:\\DOCS\\REPORT.TXT");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Path does not exist"), std::string::npos);
}

TEST_F(FileDialogs, SaveAsksBeforeOverwriting) {
  std::vector<std::string> answers{"report.txt", "new.txt"};
  h.on_open_file([&](const commdlg::OpenFileRequest& r) {
    EXPECT_TRUE(r.save);
    std::string next = answers.front();
    answers.erase(answers.begin());
    return std::optional<std::string>(next);
  });
  int asked = 0;
  h.on_message_box([&](const std::string& text, const std::string&, UINT flags) {
    ++asked;
    EXPECT_EQ(text, "C:\\DOCS\\REPORT.TXT already exists.\nDo you want to replace it?");
    EXPECT_EQ(flags & 0x0F, UINT(MB_YESNO));
    return IDNO;
  });
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(asked, 1);
  EXPECT_STREQ(buffer, "C:\\DOCS\\NEW.TXT");

  answers = {"report.txt"};
  h.on_message_box([&](const std::string&, const std::string&, UINT) { return IDYES; });
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_STREQ(buffer, "C:\\DOCS\\REPORT.TXT");
}

TEST_F(FileDialogs, ABufferTooSmallIsReported) {
  h.on_open_file([](const commdlg::OpenFileRequest&) { return std::optional<std::string>("report.txt"); });
  ofn.nMaxFile = 10;
  ofn.Flags = OFN_NOCHANGEDIR;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(uint8_t(buffer[0]), 19);  // the size needed, with the NUL
  OPENFILENAME old;
  old.lStructSize = 20;
  EXPECT_FALSE(GetOpenFileName(&old));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST(ChooseFont, TheChosenFontCreatesAFont) {
  plat::testing::Harness h;
  LOGFONT font;
  std::strcpy(font.lfFaceName, "Arial");
  font.lfHeight = -13;
  CHOOSEFONT cf;
  cf.lpLogFont = &font;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
  cf.rgbColors = RGB(255, 0, 0);

  // Through the dialog's own controls: Courier New, bold, 12 points, underlined.
  h.on_dialog("COMMDLG_FONT", [](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.items(ID_FONT_FACES).size(), 7u);
    d.select(ID_FONT_FACES, "Courier New");
    d.select(ID_FONT_STYLES, "Bold");
    d.select(ID_FONT_SIZES, "12");
    d.check(ID_FONT_UNDERLINE, true);
    d.select(ID_FONT_COLOURS, "Blue");
    d.click(IDOK);
  });
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_STREQ(font.lfFaceName, "Courier New");
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfUnderline, 1);
  EXPECT_EQ(cf.iPointSize, 120);
  EXPECT_EQ(cf.rgbColors, RGB(0, 0, 255));
  HFONT made = CreateFontIndirect(&font);
  EXPECT_TRUE(made);
  DeleteObject(made);

  h.on_dialog("COMMDLG_FONT", [](plat::testing::DialogDriver& d) { d.click(IDCANCEL); });
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_STREQ(font.lfFaceName, "Courier New");  // untouched

  h.on_choose_font([](const LOGFONT& initial) {
    LOGFONT f = initial;
    f.lfItalic = 1;
    return std::optional<LOGFONT>(f);
  });
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_STREQ(font.lfFaceName, "Courier New");
}

TEST(ChooseColor, BasicCustomAndDefinedColours) {
  plat::testing::Harness h;
  COLORREF custom[16] = {};
  CHOOSECOLOR cc;
  cc.lpCustColors = custom;
  cc.rgbResult = RGB(1, 2, 3);
  cc.Flags = CC_RGBINIT;
  EXPECT_EQ(commdlg::basicColours().size(), 48u);

  // A click on the second basic colour.
  h.on_dialog("COMMDLG_COLOUR", [&](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.text(ID_COLOUR_RED), "1");
    EXPECT_FALSE(IsWindowVisible(d.item(ID_COLOUR_RED)));  // not fully open
    RECT r;
    GetClientRect(d.item(ID_COLOUR_BASIC), &r);
    h.click(d.item(ID_COLOUR_BASIC), {int16_t(r.right / 8 + r.right / 16), int16_t(r.bottom / 12)});
    d.pump();
    d.click(IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, commdlg::basicColours()[1]);

  // A colour defined in the fields and added to the custom colours.
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  h.on_dialog("COMMDLG_COLOUR", [](plat::testing::DialogDriver& d) {
    d.set_text(ID_COLOUR_RED, "10");
    d.set_text(ID_COLOUR_GREEN, "20");
    d.set_text(ID_COLOUR_BLUE, "300");  // clamped to 255
    d.click(ID_COLOUR_ADD);
    d.click(IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 255));
  EXPECT_EQ(custom[0], RGB(10, 20, 255));

  h.on_dialog("COMMDLG_COLOUR", [](plat::testing::DialogDriver& d) { d.click(IDCANCEL); });
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(10, 20, 255));
}

TEST(PrintDialog, CopiesAndTheBlocksTheCallerFrees) {
  plat::testing::Harness h;
  PRINTDLG pd;
  pd.Flags = 0x0010010C;  // as printing passes it
  h.on_dialog("COMMDLG_PRINT", [](plat::testing::DialogDriver& d) {
    EXPECT_FALSE(IsWindowVisible(d.item(ID_PRINT_TOFILE)));
    d.set_text(ID_PRINT_COPIES, "3");
    d.click(IDOK);
  });
  ASSERT_TRUE(PrintDlg(&pd));
  EXPECT_EQ(pd.nCopies, 3);
  EXPECT_FALSE(pd.hDC);
  ASSERT_TRUE(pd.hDevNames);
  ASSERT_TRUE(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  GlobalFree(pd.hDevMode);
  h.on_print_dialog([](const PRINTDLG&) { return false; });
  EXPECT_FALSE(PrintDlg(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// The open dialog driven through its own controls: drives, directories, the filter, a name.
TEST_F(FileDialogs, OpenDialogThroughItsControls) {
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  h.on_dialog("COMMDLG_FILE", [](plat::testing::DialogDriver& d) {
    EXPECT_EQ(d.text(ID_FILE_DIR), "c:\\docs");
    EXPECT_EQ(d.items(ID_FILE_DRIVES), (std::vector<std::string>{"c:", "d:"}));
    EXPECT_EQ(d.items(ID_FILE_DIRS), (std::vector<std::string>{"..", "old"}));
    EXPECT_EQ(d.items(ID_FILE_LIST), (std::vector<std::string>{"report.txt"}));  // *.TXT
    EXPECT_FALSE(IsWindowVisible(d.item(ID_FILE_READONLY)));
    d.select(ID_FILE_TYPES, "All files (*.*)");
    EXPECT_EQ(d.items(ID_FILE_LIST), (std::vector<std::string>{"notes.doc", "report.txt"}));
    d.set_text(ID_FILE_NAME, "old");  // a directory: entered, not chosen
    d.press_enter();
    EXPECT_EQ(d.text(ID_FILE_DIR), "c:\\docs\\old");
    d.set_text(ID_FILE_NAME, "x.txt");
    d.click(IDOK);
  });
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "C:\\DOCS\\OLD\\X.TXT");
  EXPECT_EQ(ofn.nFilterIndex, 2u);

  h.on_dialog("COMMDLG_FILE", [](plat::testing::DialogDriver& d) { d.click(IDCANCEL); });
  std::strcpy(buffer, "keep.txt");
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_STREQ(buffer, "keep.txt");
}

// Each dialog as a person sees it, with the host's fonts (checked once by eye).
TEST(CommonDialogPictures, EachDialogWithRealFonts) {
  plat::testing::Harness h({.screen = {640, 480}, .fonts = host::FontMode::Host, .drives = {{'C', "hard"}}});
  if (!h.host_fonts()) GTEST_SKIP() << "no host fonts";
  ASSERT_TRUE(h.write_file("C:\\DOCS\\REPORT.TXT", "report"));
  auto picture = [&](const char* templateName, const char* golden) {
    h.on_dialog(templateName, [&, golden](plat::testing::DialogDriver& d) {
      d.pump();
      EXPECT_EQ(plat::testing::Harness::compare_golden(h.capture(d.hwnd(), false),
                                                       std::string(CORVANE_TEST_DATA) + "/" + golden),
                0)
          << golden;
      d.click(IDCANCEL);
    });
  };
  char file[80] = "";
  OPENFILENAME ofn;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = "C:\\DOCS";
  picture("COMMDLG_FILE", "open.png");
  EXPECT_FALSE(GetOpenFileName(&ofn));
  LOGFONT font;
  CHOOSEFONT cf;
  cf.lpLogFont = &font;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
  picture("COMMDLG_FONT", "font.png");
  EXPECT_FALSE(ChooseFont(&cf));
  COLORREF custom[16] = {};
  CHOOSECOLOR cc;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN;
  picture("COMMDLG_COLOUR", "colour.png");
  EXPECT_FALSE(ChooseColor(&cc));
  PRINTDLG pd;
  picture("COMMDLG_PRINT", "print.png");
  EXPECT_FALSE(PrintDlg(&pd));
}

}  // namespace
