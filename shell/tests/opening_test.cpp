// The opening screen: its waits run on the virtual clock, the first-run question is asked
// from it, refusing that question ends it with 0, and accepting it installs the stand-in
// programs into the Windows directory.
#include "shell/opening.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace w16;

class OwnerAdmin : public RecordingAdmin {
 public:
  using RecordingAdmin::RecordingAdmin;
  int SYSCONFIG(HWND owner) override {
    owner_ = owner;
    ownerVisible = IsWindowVisible(owner) != 0;
    return RecordingAdmin::SYSCONFIG(owner);
  }
  HWND owner_;
  bool ownerVisible = false;
};

using Opening = ShellFixture;

TEST_F(Opening, WaitsOnTheVirtualClockAndAsksTheFirstRunQuestion) {
  OwnerAdmin asking{calls};
  services().admin = &asking;
  struct Case {
    int firstRun, sysconfig, result;
    uint32_t elapsed;
    size_t questions;
  };
  // First run: 1 s after painting, 6 s before the question, then 50 steps of 10 ms. Only the
  // last case sets the machine up.
  for (const Case& c : {Case{1, 0, 0, 7000, 1}, Case{0, 0, 1, 500, 0}, Case{1, 1, 1, 7500, 1}}) {
    calls.clear();
    flags().firstRun = static_cast<uint8_t>(c.firstRun);
    asking.sysconfigResult = c.sysconfig;
    asking.owner_ = HWND();
    const uint32_t start = h.now();
    EXPECT_EQ(RunOpeningDlg(), c.result) << c.firstRun << c.sysconfig;
    EXPECT_EQ(h.now() - start, c.elapsed) << c.firstRun << c.sysconfig;
    EXPECT_EQ(calls.size(), c.questions);
    EXPECT_EQ(h.read_file("C:\\WINDOWS\\NOTEPAD.EXE").has_value(), c.sysconfig == 1);
    EXPECT_EQ(h.read_file("C:\\WINDOWS\\DOSPRMPT.PIF").has_value(), c.sysconfig == 1);
    if (c.questions) {
      EXPECT_TRUE(asking.ownerVisible);       // owned by the opening screen, shown
      EXPECT_FALSE(IsWindow(asking.owner_));  // and gone once it ended
    }
  }
}

}  // namespace
}  // namespace shell::testing
