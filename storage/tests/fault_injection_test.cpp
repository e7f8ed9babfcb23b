// Every writing operation of every stored file kind with one DOS call failing: each write,
// seek, lock, commit and close of the change in turn, failing once or failing from then
// on (a writer that died there). After each run the files are reopened: the checkers
// must pass and every step of the change (one operation each) must be made whole or not
// at all, or the open must report the file as left mid-change (a work area mends it).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "storage/lock.h"
#include "storage/pagecache.h"
#include "storage/tests/crash_scenarios.h"
#include "testsupport/faults.h"

namespace {

using crashtest::Scenario;
using crashtest::Seen;
using crashtest::Steps;
using testsupport::FaultCall;
using testsupport::FaultInjector;
using testsupport::FaultMode;

const char* callName(FaultCall call) {
  switch (call) {
    case FaultCall::Write:
      return "write";
    case FaultCall::Seek:
      return "seek";
    case FaultCall::Lock:
      return "lock";
    case FaultCall::Commit:
      return "commit";
    case FaultCall::Close:
      return "close";
  }
  return "?";
}

class FaultInjection : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    // A small cache, so that changes of several pages also write pages early.
    (void)storage::initIndexPaging(6);
    // A dead writer's lock calls fail for good: waits give up soon instead of after 30 s.
    oldWait_ = storage::lockWaitLimit();
    storage::setLockWaitLimit(std::chrono::milliseconds(5));
    templateDir_ = drive_.root() + "-template";
    std::filesystem::create_directory(templateDir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(templateDir_);
    (void)storage::initIndexPaging(storage::kDefaultPageBuffers);
    storage::setLockWaitLimit(oldWait_);
  }

  testsupport::TempDrive drive_;
  std::string templateDir_;
  std::chrono::milliseconds oldWait_{};
};

TEST_P(FaultInjection, EveryFailingCallLeavesOldOrNewContent) {
  const Scenario& scenario = crashtest::scenarios()[GetParam()];
  SCOPED_TRACE(scenario.name);
  scenario.setup(drive_);
  crashtest::restoreFiles(drive_.root(), templateDir_);

  // The states a reader may find: each step made or not.
  std::set<std::string> valid;
  for (uint32_t mask = 0; mask < (1u << scenario.steps); ++mask) {
    crashtest::restoreFiles(templateDir_, drive_.root());
    Steps some(mask);
    scenario.change(drive_, some);
    const Seen seen = scenario.see(drive_);
    ASSERT_EQ(seen.fault, "") << "steps " << mask << " without a fault";
    ASSERT_FALSE(seen.detected) << "steps " << mask << " without a fault";
    valid.insert(seen.state);
  }
  ASSERT_GE(valid.size(), 2u) << "the change changes nothing";

  std::array<int, testsupport::kFaultCallKinds> calls{};
  {
    crashtest::restoreFiles(templateDir_, drive_.root());
    FaultInjector counter;
    counter.arm(FaultCall::Write, 0);
    Steps all;
    scenario.change(drive_, all);
    for (int kind = 0; kind < testsupport::kFaultCallKinds; ++kind)
      calls[size_t(kind)] = counter.count(FaultCall(kind));
  }
  ASSERT_GT(calls[size_t(FaultCall::Write)], 0);

  int runs = 0, detected = 0;
  for (FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
    for (int kind = 0; kind < testsupport::kFaultCallKinds; ++kind) {
      for (int n = 1; n <= calls[size_t(kind)]; ++n) {
        crashtest::restoreFiles(templateDir_, drive_.root());
        {
          FaultInjector faults;
          faults.arm(FaultCall(kind), n, mode);
          Steps all;
          scenario.change(drive_, all);
        }
        const Seen seen = scenario.see(drive_);
        const std::string where = std::string(callName(FaultCall(kind))) + " " + std::to_string(n) +
                                  (mode == FaultMode::Once ? " failing once" : " failing from then on");
        ++runs;
        ASSERT_EQ(seen.fault, "") << where;
        if (seen.detected) {
          ASSERT_TRUE(scenario.mayDetect) << where << ": reported mid-change";
          ++detected;
        }
        if (!seen.state.empty() || !seen.detected) {
          ASSERT_TRUE(valid.count(seen.state)) << where << ": neither old nor new content:\n" << seen.state;
        }
      }
    }
  }
  RecordProperty("runs", runs);
  RecordProperty("detected", detected);
  EXPECT_GT(runs, 0);
}

std::string scenarioName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name = crashtest::scenarios()[info.param].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FaultInjection,
                         ::testing::Range<size_t>(0, crashtest::scenarios().size()), scenarioName);

}  // namespace
