// The loader: LoadString truncation and missing ids, lookups by name ignoring case and by
// "#id", templates for the dialog and menu code, the missing-resource handler, and the bundle
// the build compiled with corvane_resources().
#include <gtest/gtest.h>

#include <cstring>

#include "platform/res/rcc/rcc.h"
#include "platform/res/res.h"
#include "win16/constants.h"

base::ConstBytes res_bundle_SAMPLE();

namespace {

using namespace w16;

constexpr HINSTANCE kSample(0x155);

class Loader : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(res::bindModule(kSample, "sample").ok()); }
  void TearDown() override { res::unbindBundle(kSample); }
};

TEST_F(Loader, LoadStringTruncatesAndReportsMissingIds) {
  struct Case {
    UINT id;
    int size;
    int result;
    const char* text;
  };
  const Case cases[] = {
      {420, 100, 12, "MEMORY ERROR"},
      {420, 13, 12, "MEMORY ERROR"},  // exactly room for the NUL
      {420, 7, 6, "MEMORY"},          // size - 1 characters and a NUL
      {420, 1, 0, ""},
      {3500, 100, 9, "&File\t0\t\n"},
      {5, 10, 4, "Gr\xFC\xDF"},  // CP1252 bytes as written
      {6, 10, 5,
       "Gr\xFC\xDF"
       "e"},              // UTF-8 source text becomes CP1252
      {421, 100, 0, ""},  // missing id: 0 and an empty buffer
  };
  for (const Case& c : cases) {
    char buf[101];
    std::memset(buf, 'Z', sizeof buf);
    EXPECT_EQ(LoadString(kSample, c.id, buf, c.size), c.result) << c.id << "/" << c.size;
    EXPECT_STREQ(buf, c.text) << c.id << "/" << c.size;
    EXPECT_EQ(buf[c.size], 'Z') << "wrote past the buffer";
  }
  char buf[4] = "abc";
  EXPECT_EQ(LoadString(kSample, 420, buf, 0), 0);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(LoadString(HINSTANCE(0x7777), 420, buf, 4), 0);  // no bundle bound
  EXPECT_STREQ(buf, "");
}

TEST_F(Loader, MissingResourcesReachTheHandlerByName) {
  std::vector<std::string> missing;
  auto old = res::setMissingResourceHandler([&](const std::string& what) { missing.push_back(what); });
  char buf[8];
  LoadString(kSample, 999, buf, 8);
  EXPECT_FALSE(res::loadDialogTemplate(kSample, "NOSUCHDLG").has_value());
  EXPECT_TRUE(res::loadDialogTemplate(kSample, "msgdlg").has_value());
  res::setMissingResourceHandler(old);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0], "STRING #999 of instance 341");
  EXPECT_EQ(missing[1], "DIALOG NOSUCHDLG of instance 341");
}

TEST_F(Loader, TemplatesByNameIgnoringCase) {
  auto d = res::loadDialogTemplate(kSample, "MsgDlg");
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->style, 0x90C00040u);
  EXPECT_EQ(d->fontFace, "MS Sans Serif");
  ASSERT_EQ(d->controls.size(), 6u);
  EXPECT_EQ(d->controls[0].id, 268);
  EXPECT_EQ(d->controls[0].style & 0xFFFF, 0x844u);
  EXPECT_EQ(d->controls[3].id, 0xFFFF);
  auto m = res::loadMenuTemplate(kSample, "editor");
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->items.size(), 2u);
  EXPECT_EQ(m->items[0].text, "&File");
  ASSERT_EQ(m->items[0].children.size(), 4u);
  EXPECT_EQ(m->items[0].children[1].id, 1230);
  EXPECT_EQ(m->items[0].children[2].flags, MF_SEPARATOR);
  EXPECT_EQ(m->items[0].children[3].flags, MF_CHECKED | MF_MENUBREAK);
  auto icon = res::loadImage(kSample, res::ResType::Icon, "CORVANE");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32);
  EXPECT_FALSE(res::loadImage(kSample, res::ResType::Cursor, "CORVANE").has_value());  // wrong type
  EXPECT_TRUE(res::loadImage(kSample, res::ResType::Bitmap, "BkGrndBrush") == std::nullopt);
  EXPECT_TRUE(res::loadImage(kSample, res::ResType::Bitmap, "BACKGRNDBRUSH").has_value());
}

TEST(LoaderBinding, IdsByNumberAndHashTextAndThePlatformBundle) {
  auto r = rcc::compile("STRINGTABLE BEGIN 7 \"seven\" END\n12 MENU BEGIN MENUITEM \"x\", 1 END", "t.rc",
                        [](const std::string&) { return std::nullopt; });
  ASSERT_TRUE(r.ok());
  static std::vector<std::byte> bytes;
  bytes = res::writeBundle(std::move(r->items));
  HINSTANCE inst(0x166);
  ASSERT_TRUE(res::bindBundle(inst, bytes).ok());
  EXPECT_TRUE(res::loadMenuTemplate(inst, MAKEINTRESOURCE(12)).has_value());
  EXPECT_TRUE(res::loadMenuTemplate(inst, "#12").has_value());
  EXPECT_FALSE(res::loadMenuTemplate(inst, "#12x").has_value());
  res::unbindBundle(inst);
  EXPECT_FALSE(res::loadMenuTemplate(inst, "#12").has_value());
  EXPECT_FALSE(res::bindModule(inst, "NOSUCHMODULE").ok());
  std::vector<std::byte> junk(8);
  EXPECT_FALSE(res::bindBundle(inst, junk).ok());
  // Instance 0: the platform's cursors and icons.
  auto arrow = res::loadImage(HINSTANCE(), res::ResType::Cursor, IDC_ARROW);
  ASSERT_TRUE(arrow.has_value());
  EXPECT_EQ(arrow->width, 32);
  for (ResName n :
       {IDC_WAIT, IDC_IBEAM, IDC_CROSS, IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZE})
    EXPECT_TRUE(res::loadImage(HINSTANCE(), res::ResType::Cursor, n).has_value()) << n.id;
  for (ResName n : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK})
    EXPECT_TRUE(res::loadImage(HINSTANCE(), res::ResType::Icon, n).has_value()) << n.id;
  EXPECT_TRUE(res::loadImage(HINSTANCE(), res::ResType::Cursor, "dragcsr").has_value());
  // The accessor the build generated gives the same bytes bindModule found.
  auto sample = res::BundleView::open(res_bundle_SAMPLE());
  ASSERT_TRUE(sample.ok());
  EXPECT_EQ(sample->size(), 11u);  // six strings, a dialog, a menu and three images
}

}  // namespace
